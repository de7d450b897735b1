// The money transaction and scheduled transaction edit dialogs: what they
// show for a record and the maps they hand back.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/config/constants.h"
#include "core/datetime.h"
#include "ui/dialogs/transactions/edit_scheduled_transaction_dialog.h"
#include "ui/dialogs/transactions/edit_transaction_dialog.h"

namespace varnek::ui {
namespace {

// Holds a small set of texts for these tests. A key without an entry shows as the key itself, as
// the test with an empty dictionary relies on for "income".
config::SafeLangDict turkish() {
    return config::SafeLangDict(Map{{"income", "Gelir"}, {"expense", "Gider"}, {"edit_transaction", "İşlemi Düzenle"},
                                    {"date", "Tarih"}, {"amount", "Tutar"}, {"due_date", "Vade"},
                                    {"edit_scheduled_transaction", "Planlı İşlemi Düzenle"}});
}

// The date is a Value because a record may hold it as text or as a Date; the cases below use both.
Map money_row(const Value& date, const std::string& type, double amount, const std::string& currency,
              const std::string& description) {
    return Map{{"transaction_date", date}, {"transaction_type", type}, {"original_amount", amount},
               {"currency", currency}, {"description", description}};
}

// The amount is shown with two decimals and handed back as that text, not as a number: 12.5 gives
// "12.50" and 1234.567 gives "1234.57". A Date comes back as day.month.year with leading zeros,
// while a date given as text, such as "1.1.2026", is not reformatted. Returning an untouched
// record can therefore change it: the Refund in CHF comes back as an Expense in TRY.
TEST(EditTransactionDialog, ShowsTheRecordAndReturnsItsValuesAsTexts) {
    const struct {
        Map record;
        const char* type_text;
        const char* amount_text;
        const char* currency;
        Map data;
    } cases[] = {
        {money_row("04.01.2026", "Income", 12.5, "USD", " kira "), "Gelir", "12.50", "USD",
         Map{{"transaction_date", "04.01.2026"}, {"transaction_type", "Income"}, {"original_amount", "12.50"},
             {"currency", "USD"}, {"description", " kira "}}},
        // Any type but "Income" shows the expense text; an unknown currency
        // leaves the first one current.
        {money_row(Value(Date{2026, 3, 9}), "Refund", 0, "CHF", ""), "Gider", "0.00", "TRY",
         Map{{"transaction_date", "09.03.2026"}, {"transaction_type", "Expense"}, {"original_amount", "0.00"},
             {"currency", "TRY"}, {"description", ""}}},
        {money_row("1.1.2026", "Expense", 1234.567, "EUR", "x"), "Gider", "1234.57", "EUR",
         Map{{"transaction_date", "1.1.2026"}, {"transaction_type", "Expense"}, {"original_amount", "1234.57"},
             {"currency", "EUR"}, {"description", "x"}}},
    };
    for (const auto& c : cases) {
        EditTransactionDialog d(c.record, turkish(), config::SUPPORTED_CURRENCIES());
        EXPECT_EQ(d.windowTitle(), "İşlemi Düzenle");
        EXPECT_EQ(d.transaction_type_combo->currentText(), c.type_text);
        EXPECT_EQ(d.amount_entry->text(), c.amount_text);
        EXPECT_EQ(d.currency_combo->currentText(), c.currency);
        EXPECT_EQ(d.get_data(), c.data);
        // Pins the order of the keys as well as their names.
        EXPECT_EQ(d.get_data().keys(), (std::vector<std::string>{"transaction_date", "transaction_type",
                                                                 "original_amount", "currency", "description"}));
    }
}

// The dialog neither parses nor checks what was typed: the comma amount and the impossible date
// 31.02.2026, spaces included, come back as they stand. Reading them is left to the caller.
TEST(EditTransactionDialog, ReturnsWhatWasTypedUnreadAndMapsTheTypeBackWithoutItsKey) {
    // No translation of "income": the item shows the key and still maps back.
    EditTransactionDialog d(money_row("04.01.2026", "Expense", 3, "TRY", "a"), config::SafeLangDict(),
                            config::SUPPORTED_CURRENCIES());
    EXPECT_EQ(d.transaction_type_combo->itemText(0), "income");
    // Item 0 shows "income" in lower case, yet the result is "Income", so the stored type does not
    // come from the shown text.
    d.transaction_type_combo->setCurrentIndex(0);
    d.amount_entry->setText("12,5");
    d.date_entry->setText(" 31.02.2026 ");
    const Map data = d.get_data();
    EXPECT_EQ(data.get("transaction_type"), Value("Income"));
    EXPECT_EQ(data.get("original_amount"), Value("12,5"));
    EXPECT_EQ(data.get("transaction_date"), Value(" 31.02.2026 "));
}

TEST(EditTransactionDialog, EnterInAFieldAcceptsAndCancelRejects) {
    for (const char* field : {"date", "amount", "description"}) {
        // A new dialog per field, since an accepted one keeps its result and would make the next
        // check pass by itself.
        EditTransactionDialog d(money_row("04.01.2026", "Income", 1, "TRY", ""), turkish(),
                                config::SUPPORTED_CURRENCIES());
        QLineEdit* edit = std::string(field) == "date"     ? d.date_entry.data()
                          : std::string(field) == "amount" ? d.amount_entry.data()
                                                           : d.description_entry.data();
        // QDialog passes Return on to its default button just while that button is visible, so the
        // dialog has to be shown before the key is sent.
        d.show();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted) << field;
    }
    EditTransactionDialog d(money_row("04.01.2026", "Income", 1, "TRY", ""), turkish(), config::SUPPORTED_CURRENCIES());
    d.show();
    d.buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // QDialog sends Enter to the default button, so Ok must hold that place and not Cancel.
    EXPECT_TRUE(d.buttons->button(QDialogButtonBox::Ok)->isDefault());
}

// ---- scheduled transactions --------------------------------------------------------------

std::vector<ScheduledAccountChoice> accounts() {
    // Each entry is a label, a kind and an id. The order matters, because the first entry is the
    // fallback, and with two cards a match on the kind alone would not find "k2".
    return {{"Nakit - Ana Kasa", "cash", "c1"}, {"Kart - Banka A", "card", "k1"}, {"Kart - Banka B", "card", "k2"}};
}

// The target is the bare account id. The description is padded on purpose, so that the trimming
// shows in the result.
Map plan(const std::string& target, const Value& amount = Value(250.0), const std::string& currency = "USD",
         const std::string& type = "Income") {
    return Map{{"due_date", "05.02.2027"}, {"transaction_type", type}, {"amount", amount}, {"currency", currency},
               {"description", "  kira  "}, {"target", target}};
}

// An id that is no longer in the list, or an empty one, falls back to index 0. The result then
// names that account: a plan for "gone" comes back with the target "c1", even if the user changes
// nothing.
TEST(EditScheduledTransactionDialog, OpensOnThePlansAccountOrTheFirstOne) {
    const struct {
        std::string target;
        int current;
        const char* returned;
    } cases[] = {{"k2", 2, "k2"}, {"c1", 0, "c1"}, {"gone", 0, "c1"}, {"", 0, "c1"}};
    for (const auto& c : cases) {
        EditScheduledTransactionDialog d(plan(c.target), turkish(), accounts());
        EXPECT_EQ(d.st_target_account_combo->currentIndex(), c.current) << c.target;
        const auto data = d.get_data();
        ASSERT_TRUE(data.has_value()) << c.target;
        EXPECT_EQ(data->get("target"), Value(c.returned)) << c.target;
    }
}

// Unchanged but for the description, which is trimmed from "  kira  " to "kira"; the money dialog
// above keeps such spaces. The amount shows as "250.00" but returns as the number 250.0, where the
// money dialog returns text.
TEST(EditScheduledTransactionDialog, ReturnsTheMapUnchangedForAnUntouchedPlan) {
    EditScheduledTransactionDialog d(plan("k1"), turkish(), accounts());
    EXPECT_EQ(d.windowTitle(), "Planlı İşlemi Düzenle");
    EXPECT_EQ(d.st_due_date->text(), "05.02.2027");
    EXPECT_TRUE(d.st_due_date->calendarPopup());
    EXPECT_EQ(d.st_amount_entry->text(), "250.00");
    const auto data = d.get_data();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, (Map{{"due_date", "05.02.2027"}, {"transaction_type", "Income"}, {"amount", 250.0},
                          {"currency", "USD"}, {"description", "kira"}, {"target", "k1"}}));
    EXPECT_EQ(data->keys(),
              (std::vector<std::string>{"due_date", "transaction_type", "amount", "currency", "description", "target"}));

    // A date picked comes back in the same form with leading zeros.
    d.st_due_date->setDate(QDate(2027, 3, 4));
    EXPECT_EQ(d.get_data()->get("due_date"), Value("04.03.2027"));
}

// Comma and dot both serve as the decimal sign, so "12,5" and "12.5" give 12.5, and spaces around
// the number are ignored. There is no range check: 0 and -3 pass. A text with both signs or with
// two commas does not read.
TEST(EditScheduledTransactionDialog, ReadsTheAmountWithACommaAndRefusesWhatDoesNotRead) {
    const struct {
        const char* typed;
        std::optional<double> amount;
    } cases[] = {{"12,5", 12.5}, {"12.5", 12.5}, {" 7 ", 7.0}, {"-3", -3.0}, {"0", 0.0},
                 {"", std::nullopt}, {"1.234,50", std::nullopt}, {"abc", std::nullopt}, {"1,2,3", std::nullopt}};
    for (const auto& c : cases) {
        EditScheduledTransactionDialog d(plan("c1"), turkish(), accounts());
        d.st_amount_entry->setText(c.typed);
        const auto data = d.get_data();
        // An empty `amount` marks a text that must be refused. Then the whole result is missing,
        // not just its amount, so the loop must not go on to read it.
        if (!c.amount) {
            EXPECT_FALSE(data.has_value()) << c.typed;
            continue;
        }
        ASSERT_TRUE(data.has_value()) << c.typed;
        EXPECT_DOUBLE_EQ(data->get("amount").as_double(), *c.amount) << c.typed;
    }
}

// A plan needs a target. With nothing to choose, the result is empty even though the amount reads,
// so the caller must check it before use.
TEST(EditScheduledTransactionDialog, WithoutAccountsThereIsNoData) {
    EditScheduledTransactionDialog d(plan("c1"), turkish(), {});
    EXPECT_EQ(d.st_target_account_combo->count(), 0);
    EXPECT_FALSE(d.get_data().has_value());
}

// An empty type shows as an expense and is returned as "Expense". The currency JPY is not offered,
// so the combo stays on TRY.
TEST(EditScheduledTransactionDialog, ShowsTheTypeAndCurrencyOfThePlan) {
    const struct {
        const char* type;
        const char* currency;
        const char* type_text;
        const char* returned_type;
        const char* shown_currency;
    } cases[] = {{"Expense", "EUR", "Gider", "Expense", "EUR"},
                 {"Income", "JPY", "Gelir", "Income", "TRY"},
                 {"", "GBP", "Gider", "Expense", "GBP"}};
    for (const auto& c : cases) {
        EditScheduledTransactionDialog d(plan("c1", Value(1.0), c.currency, c.type), turkish(), accounts());
        EXPECT_EQ(d.st_type_combo->currentText(), c.type_text) << c.type;
        EXPECT_EQ(d.st_currency_combo->currentText(), c.shown_currency) << c.currency;
        // The result is read without a check, which holds because plan is given a readable amount
        // and a listed account.
        EXPECT_EQ(d.get_data()->get("transaction_type"), Value(c.returned_type));
    }
}

// An unreadable date raises no error and is not kept: the editor stays on its starting date, which
// get_data would then return as the due date.
TEST(EditScheduledTransactionDialog, AnUnreadableDueDateLeavesTheEditorsOwnDate) {
    Map p = plan("c1");
    p.set("due_date", "not a date");
    EditScheduledTransactionDialog d(p, turkish(), accounts());
    // A fresh QDateEdit supplies the expected date, so the test does not depend on which default
    // date Qt uses.
    const QDate own = QDateEdit().date();
    EXPECT_EQ(d.st_due_date->date(), own);
}

}  // namespace
}  // namespace varnek::ui
