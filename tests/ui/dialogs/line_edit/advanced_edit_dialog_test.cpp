// The edit dialog of a statement line: the mode it reads from the line, the
// side and fields it fills from lines of each kind, the lists it offers and
// the map it gives back.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/db/records.h"
#include "core/json.h"
#include "ui/dialogs/line_edit/advanced_edit_dialog.h"

namespace varnek::ui::test {
namespace {

// Statement lines are made as records, an edit dialog is opened on each, and its widgets and the
// map from get_data() are compared with what is expected. No server or event loop is needed, and
// the dialogs are not shown. This helper fills in person, date, type and description where a test
// leaves them out, so a test names only the fields it is about. Checks elsewhere rely on those
// defaults, such as the day 14.03.2026 and the name in the group title.
db::Record line(Map fields) {
    if (!fields.contains("person_full_name")) fields.set("person_full_name", "Ayşe Kaya");
    if (!fields.contains("event_date")) fields.set("event_date", "2026-03-14T14:35:00");
    if (!fields.contains("event_type")) fields.set("event_type", "Satış");
    if (!fields.contains("description")) fields.set("description", "");
    return db::records::CustomerHistoryEvent().make(fields);
}

db::Record account(const std::string& id, const std::string& name) {
    return db::records::CashAccount().make({{"id", id}, {"name", name}});
}

// The product, ziynet and scrap lists share no name, so the content of the product combo tells
// which list was taken. "Merkez" is the first depot and is what lines without a depot are expected
// to get.
LineEditChoices choices() {
    LineEditChoices c;
    c.cash_accounts = {account("c1", "Ana Kasa")};
    c.card_accounts = {account("k1", "Banka")};
    c.depots = {"Merkez", "Vitrin"};
    c.products = {"Bilezik", "Yüzük"};
    c.ziynet = {"Çeyrek", "Yarım"};
    c.scrap = {"Hurda 22"};
    return c;
}

std::vector<std::string> items(const QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
    return out;
}

TEST(AdvancedEditDialog, PreFillsFromLinesOfEachKind) {
    // One line and what the dialog should make of it. The text fields serve both sides, and
    // cash_side decides which widget and which key they are compared with.
    struct Case {
        const char* name;
        Map fields;
        std::string mode;
        bool cash_side;
        std::string amount_or_qty;  // the text of cash_amount or qty_edit
        std::string currency_or_product;
        std::string depot;  // stock side only
        std::string description;
        // The product combo's full content. A name on the line that the list lacks is added at its
        // end, as with "Tam" and "usd".
        std::vector<std::string> products;
    };
    // Without main_desc the whole JSON text stays as the description, yet its mode and quantity
    // still count: the field shows 2,000 and not the 9.0 of the debt.
    const std::string no_main_desc = R"({"mode": "ProductOut", "main_product": "Bilezik", "main_qty": 2})";
    // Without a mode in the description, a credit gives an In mode and a debt an Out mode, while
    // the event type and currency choose the kind. USD with a credit of 75.0 is CashIn and reads
    // "75,00"; "usd" is taken as a product name, so 5.0 becomes ProductIn with "5,000". Where
    // main_product holds two names, " Yüzük , Bilezik", the first is used, trimmed. The missing
    // main_qty in that case falls back to the credit, giving "7,000".
    const std::vector<Case> cases = {
        // A stock posting's line carries its price's currency; the goods it
        // names put it on the stock side all the same.
        {"consideration scrap purchase",
         Map{{"currency", "TRY"},
             {"description", json::dump(Map{{"main_desc", "2.500 Hurda 22"}, {"mode", "ScrapPaidIn"},
                                            {"main_product", "Hurda 22"}, {"main_qty", 2.5}, {"main_depot", "Vitrin"}})},
             {"credit_original", 25000.0}, {"transaction_amount", 25000.0}},
         "ScrapPaidIn", false, "2,500", "Hurda 22", "Vitrin", "2.500 Hurda 22", {"Hurda 22"}},
        {"dollars received", Map{{"currency", "USD"}, {"credit_original", 75.0}, {"description", "Emanet"}}, "CashIn",
         true, "75,00", "USD", "", "Emanet", {"Bilezik", "Yüzük"}},
        {"dollars paid", Map{{"currency", "USD"}, {"debt_original", 12.5}}, "CashOut", true, "12,50", "USD", "", "",
         {"Bilezik", "Yüzük"}},
        {"ziynet in lower case", Map{{"event_type", "ziynet alış"}, {"currency", "Çeyrek"}, {"credit_original", 3.0}},
         "ZiynetIn", false, "3,000", "Çeyrek", "Merkez", "", {"Çeyrek", "Yarım"}},
        {"ZİYNET with its dot", Map{{"event_type", "ZİYNET SATIŞ"}, {"currency", "Tam"}, {"debt_original", 1.0}},
         "ZiynetOut", false, "1,000", "Tam", "Merkez", "", {"Çeyrek", "Yarım", "Tam"}},
        {"scrap in lower case", Map{{"event_type", "hurda"}, {"currency", "Hurda 22"}, {"debt_original", 4.0}},
         "ScrapOut", false, "4,000", "Hurda 22", "Merkez", "", {"Hurda 22"}},
        {"lower-case currency is no code", Map{{"currency", "usd"}, {"credit_original", 5.0}}, "ProductIn", false,
         "5,000", "usd", "Merkez", "", {"Bilezik", "Yüzük", "usd"}},
        {"older line with its depot in the text",
         Map{{"event_type", "ÜRÜN ÇIKIŞ"}, {"currency", "Bilezik"}, {"debt_original", 2.0},
             {"description", "Vitrin - eski satış"}},
         "ProductOut", false, "2,000", "Bilezik", "Vitrin", "Vitrin - eski satış", {"Bilezik", "Yüzük"}},
        {"JSON without main_desc", Map{{"currency", "Bilezik"}, {"description", no_main_desc}, {"debt_original", 9.0}},
         "ProductOut", false, "2,000", "Bilezik", "Merkez", no_main_desc, {"Bilezik", "Yüzük"}},
        {"two product names",
         Map{{"currency", "Bilezik"},
             {"description", json::dump(Map{{"main_desc", "x"}, {"mode", "ProductIn"},
                                            {"main_product", " Yüzük , Bilezik"}, {"main_depot", "Depo 9"}})},
             {"credit_original", 7.0}},
         "ProductIn", false, "7,000", "Yüzük", "Depo 9", "x", {"Bilezik", "Yüzük"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdvancedEditTransactionDialog d(line(c.fields), choices(), config::SafeLangDict());
        EXPECT_EQ(d.mode, c.mode);
        // Index 0 is the cash side and index 1 the stock side.
        EXPECT_EQ(d.type_combo->currentIndex(), c.cash_side ? 0 : 1);
        // isHidden() and not isVisible(): the dialog is not shown, so no child would count as
        // visible, whereas the hidden flag still tells the sides apart.
        EXPECT_EQ(d.cash_widget->isHidden(), !c.cash_side);
        EXPECT_EQ(d.prod_widget->isHidden(), c.cash_side);
        EXPECT_EQ(d.desc_edit->text().toStdString(), c.description);
        EXPECT_EQ(d.date_edit->date(), QDate(2026, 3, 14));
        EXPECT_EQ(items(d.prod_combo), c.products);
        const Map data = d.get_data();
        // The date goes back as day.month.year although the line stored it in ISO form.
        EXPECT_EQ(data.get("date").to_text(), "14.03.2026");
        if (c.cash_side) {
            EXPECT_EQ(d.cash_amount->text().toStdString(), c.amount_or_qty);
            EXPECT_EQ(data.get("currency").to_text(), c.currency_or_product);
            // The other side's key must be absent, not merely empty.
            EXPECT_FALSE(data.contains("product"));
        } else {
            EXPECT_EQ(d.qty_edit->text().toStdString(), c.amount_or_qty);
            EXPECT_EQ(data.get("product").to_text(), c.currency_or_product);
            EXPECT_EQ(data.get("depot").to_text(), c.depot);
            EXPECT_FALSE(data.contains("account_data"));
        }
        EXPECT_EQ(data.get("description").to_text(), c.description);
    }
}

TEST(AdvancedEditDialog, QuantityDecimalsFollowTheKind) {
    AdvancedEditTransactionDialog scrap(
        line({{"currency", "Hurda 22"}, {"event_type", "HURDA"}, {"credit_original", 1.0}}), choices(), {});
    AdvancedEditTransactionDialog gold(line({{"currency", "Bilezik"}, {"credit_original", 1.0}}), choices(), {});
    // validate() takes its arguments by non-const reference, so the text and the position have to
    // be variables.
    QString typed = "1,234";
    int pos = 0;
    EXPECT_EQ(scrap.qty_edit->validator()->validate(typed, pos), QValidator::Acceptable);
    // A third decimal is fine for scrap but not for a product. Whether the validator calls it
    // Invalid or Intermediate is left open.
    EXPECT_NE(gold.qty_edit->validator()->validate(typed, pos), QValidator::Acceptable);
}

TEST(AdvancedEditDialog, TheDateOfTheLineIsReadInEveryStoredForm) {
    // The time is dropped, with or without seconds. Text that is no date and a null value both
    // give today.
    const std::vector<std::pair<Value, QDate>> cases = {
        {Value("14.03.2026 14:35"), QDate(2026, 3, 14)},
        {Value("2026-03-14 14:35:00"), QDate(2026, 3, 14)},
        {Value("2026-03-14"), QDate(2026, 3, 14)},
        {Value("bozuk"), QDate::currentDate()},
        {Value(), QDate::currentDate()},
    };
    for (const auto& [stored, day] : cases) {
        AdvancedEditTransactionDialog d(line({{"event_date", stored}, {"currency", "TRY"}, {"credit_original", 1.0}}),
                                        choices(), {});
        EXPECT_EQ(d.date_edit->date(), day) << stored.to_text();
    }
}

TEST(AdvancedEditDialog, AccountsAreTheUsersOwnWithTheLinesPreselected) {
    LineEditChoices c = choices();
    // The kind and the id together name the account. It is a card account, so the second entry has
    // to be preselected and not the first.
    c.line_account = std::pair<std::string, std::string>{"card", "k1"};
    AdvancedEditTransactionDialog d(line({{"currency", "TRY"}, {"credit_original", 100.0}}), c, {});
    // Cash accounts come before card accounts, each with the prefix of its kind.
    EXPECT_EQ(items(d.account_combo), (std::vector<std::string>{"Kasa: Ana Kasa", "Banka/Kart: Banka"}));
    EXPECT_EQ(d.get_data().get("account_data"), Value(List{"card", "k1"}));

    LineEditChoices none = choices();
    none.cash_accounts.clear();
    none.card_accounts.clear();
    AdvancedEditTransactionDialog empty(line({{"currency", "TRY"}, {"credit_original", 100.0}}), none, {});
    // With no account at all the combo holds a placeholder. It must not come back as an account:
    // account_data is null while the amount is still given.
    EXPECT_EQ(items(empty.account_combo), std::vector<std::string>{"Hesap bulunamadı"});
    EXPECT_TRUE(empty.get_data().get("account_data").is_null());
    EXPECT_EQ(empty.get_data().get("amount"), Value(100.0));
}

TEST(AdvancedEditDialog, SwitchingSidesGivesThatSidesKeysOnly) {
    // The blanks around the "a" are there for the last check, which expects the description
    // trimmed.
    AdvancedEditTransactionDialog d(line({{"currency", "TRY"}, {"credit_original", 100.0}, {"description", " a "}}),
                                    choices(), {});
    d.type_combo->setCurrentIndex(1);
    EXPECT_TRUE(d.cash_widget->isHidden());
    EXPECT_FALSE(d.prod_widget->isHidden());
    // The line is a cash one and brings no quantity of goods, so the test types it in; "3" comes
    // back as the number 3.0.
    d.qty_edit->setText("3");
    const Map data = d.get_data();
    std::vector<std::string> keys;
    for (const auto& [k, v] : data) keys.push_back(k);
    // Sorted so that the check depends on which keys there are and not on the order the map keeps
    // them in.
    std::sort(keys.begin(), keys.end());
    // The exact set: amount, currency and account_data from the cash side the dialog opened on
    // must not remain.
    EXPECT_EQ(keys, (std::vector<std::string>{"date", "depot", "description", "product", "quantity", "type"}));
    EXPECT_EQ(data.get("type").to_text(), "Product");
    EXPECT_EQ(data.get("quantity"), Value(3.0));
    EXPECT_EQ(data.get("description").to_text(), "a");
}

TEST(AdvancedEditDialog, SaveAndCancel) {
    AdvancedEditTransactionDialog d(line({{"currency", "TRY"}, {"credit_original", 1.0}}), choices(), {});
    // No language entries are passed, so the dialog's built-in English texts appear.
    EXPECT_EQ(d.windowTitle().toStdString(), "Edit Transaction");
    EXPECT_EQ(d.main_group->title().toStdString(), "Ayşe Kaya - TRANSACTION");
    d.btn_cancel->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // A cancelled dialog also says "save", so action_type means something only together with an
    // Accepted result.
    EXPECT_EQ(d.action_type, "save");
    d.btn_save->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.action_type, "save");
    // Called directly, not through a button; it changes action_type from "save" to "payment".
    d.accept_payment();
    EXPECT_EQ(d.action_type, "payment");
}

TEST(AdvancedEditDialog, ReadsNumbersWithEitherMark) {
    // With both marks present the later one is the decimal mark, so "1.234,56" and "1,234.56" are
    // the same number. A single comma is a decimal mark: "12,5" is 12.5. Two commas without a dot
    // are not read as thousands, so "1,234,567" gives the fallback, as do empty text and letters.
    // A value that is already a number passes through.
    const std::vector<std::pair<Value, double>> cases = {
        {Value("1.234,56"), 1234.56}, {Value("1,234.56"), 1234.56}, {Value("12,5"), 12.5},
        {Value("1,234,567"), -1.0},   {Value(""), -1.0},            {Value("abc"), -1.0},
        {Value(7), 7.0},
    };
    // The fallback of -1.0 matches none of the readable inputs, so a failed reading cannot pass
    // for a good one.
    for (const auto& [typed, number] : cases)
        EXPECT_DOUBLE_EQ(AdvancedEditTransactionDialog::_safe_to_float(typed, -1.0), number) << typed.to_text();
}

}  // namespace
}  // namespace varnek::ui::test
