// The exchange and transfer layouts, the consideration rows, and the gram
// and karat asked when a gold product is chosen as a type.

#include <QApplication>
#include <QTest>
#include <QValidator>

#include "quick_fixture.h"

namespace varnek::ui::quick::test {
namespace {

using QuickLayouts = QuickWindowTest;

// Covers the layouts where a type can be a currency, a gold product, a piece or scrap, and the
// details that gold needs. Choosing a gold product makes the window ask for gram and karat through
// the prompter, which answers from a queue and keeps what it showed. The answers are stored as
// dynamic properties, on the type combo in the exchange and transfer layouts and on the amount
// field in a consideration row, and these two helpers read them back. Answers must be queued
// before the type is set, since setting it asks at once.
double gram_of(const QObject* o) { return o->property("gram").toDouble(); }
// A property that was never set or was cleared reads as an empty string, so "" in the tests means
// no karat is kept.
std::string karat_of(const QObject* o) { return o->property("karat").toString().toStdString(); }

// The two modes mirror each other: the side that is green for a debt is red for a credit. Both
// type lists start on a heading, and building the window must not ask for gold details.
TEST_F(QuickLayouts, ExchangeSidesAreTitledAndColouredByTheMode) {
    struct Case {
        const char* mode;
        const char* source;
        const char* source_colour;
        const char* target;
        const char* target_colour;
    };
    for (const Case& c :
         std::vector<Case>{{"ExchangePayable", "SOURCE (Deduct from Debt / +Value)", "#388E3C",
                            "TARGET (Add to Debt / -Value)", "#D32F2F"},
                           {"ExchangeReceivable", "SOURCE (Deduct from Credit / -Value)", "#D32F2F",
                            "TARGET (Add to Credit / +Value)", "#388E3C"}}) {
        SCOPED_TRACE(c.mode);
        auto w = window(c.mode);
        EXPECT_EQ(w->ex_source_title->text(), c.source);
        EXPECT_TRUE(w->ex_source_title->styleSheet().contains(c.source_colour));
        EXPECT_EQ(w->ex_target_title->text(), c.target);
        EXPECT_TRUE(w->ex_target_title->styleSheet().contains(c.target_colour));
        for (QComboBox* type : {w->ex_out_type.data(), w->ex_in_type.data()}) {
            EXPECT_TRUE(type->isEditable());
            EXPECT_EQ(type->currentText(), "--- PARA BİRİMLERİ ---");
            EXPECT_EQ(type->property("last_valid_text").toString(), "--- PARA BİRİMLERİ ---");
        }
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(QuickLayouts, TransferListsEveryPersonAndKeepsATypedName) {
    // The person is marked as deleted before the window is built, because the list is filled then.
    // The window's own person stays in the list.
    db().execute("UPDATE persons SET is_deleted = 1 WHERE full_name = 'Zeynep Ak' AND profile_id = %s", {profile_});
    auto w = window("VirmanPayable");
    EXPECT_EQ(items_of(w->target_person_combo), (std::vector<std::string>{"Ayşe Kaya", "Mehmet Demir"}));
    EXPECT_EQ(w->source_asset_combo->currentText(), "--- PARA BİRİMLERİ ---");
    EXPECT_EQ(w->amount_edit->placeholderText(), "0.00");
    w->target_person_combo->setCurrentText("Yeni Müşteri");
    EXPECT_EQ(w->target_person_combo->currentText(), "Yeni Müşteri");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(QuickLayouts, AmountFieldsRefuseASignAFourthDecimalAndGroupMarks) {
    auto w = window("ExchangeReceivable");
    // Comma and point both work as the decimal mark, but not together, so "1.234,5" is refused.
    // Nine whole digits are the limit: 999999999 passes and 1000000000 does not. An empty field is
    // acceptable.
    const std::vector<std::pair<QString, bool>> cases = {{"12,5", true},    {"12.125", true},  {"", true},
                                                         {"999999999", true}, {"-5", false},   {"1,2345", false},
                                                         {"1.234,5", false}, {"1000000000", false}};
    for (const auto& [text, ok] : cases) {
        QString t = text;
        int pos = 0;
        EXPECT_EQ(w->ex_out_amount->validator()->validate(t, pos) == QValidator::Acceptable, ok)
            << text.toStdString();
    }
}

TEST_F(QuickLayouts, ConsiderationRowsAreAddedAndRemoved) {
    auto w = window("ZiynetPaidOut");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->_remove_exchange_row();  // an empty table: nothing
    for (int i = 0; i < 3; ++i) w->btn_add_bedel->click();
    ASSERT_EQ(w->exchange_table->rowCount(), 3);
    auto* last_amount = qobject_cast<QLineEdit*>(w->exchange_table->cellWidget(2, 0));
    EXPECT_EQ(QApplication::focusWidget(), last_amount);
    EXPECT_EQ(last_amount->placeholderText(), "0.00");
    EXPECT_EQ(qobject_cast<QComboBox*>(w->exchange_table->cellWidget(2, 1))->currentText(), "--- PARA BİRİMLERİ ---");
    fill_row(*w, 0, "1", "TRY");
    fill_row(*w, 1, "2", "USD");
    fill_row(*w, 2, "3", "EUR");
    // Removal takes the current row, or the last one when there is no current cell. From 1 TRY, 2
    // USD and 3 EUR the first click drops TRY and the second EUR, which leaves USD.
    w->exchange_table->setCurrentCell(0, 0);
    w->btn_remove_bedel->click();
    w->exchange_table->setCurrentCell(-1, -1);
    w->btn_remove_bedel->click();
    const auto items = w->get_exchange_items();
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (List{Map{{"amount", 2.0}, {"type", "USD"}}}));
}

// The gram text "12,5" is stored as the number 12.5, and the karat is trimmed from "  22 " to
// "22". The prompts name the side they belong to, here the target.
TEST_F(QuickLayouts, APickedGoldProductAsksGramThenKaratAndKeepsThem) {
    auto w = window("ExchangePayable");
    answer_gold("12,5", "  22 ");
    w->ex_in_type->setCurrentText("Bilezik 22");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].title, "Ürün Detayı");
    EXPECT_EQ(prompter.shown[0].text, "Hedef Türü - 'Bilezik 22' için toplam gram girin:");
    EXPECT_EQ(prompter.shown[1].text, "Hedef Türü - 'Bilezik 22' için ayar girin:");
    EXPECT_EQ(gram_of(w->ex_in_type), 12.5);
    EXPECT_EQ(karat_of(w->ex_in_type), "22");
    EXPECT_EQ(w->ex_in_type->property("meta_type").toString(), "Bilezik 22");

    // A trailing space keeps them without asking; a currency drops them.
    w->ex_in_type->setCurrentText("Bilezik 22 ");
    EXPECT_EQ(prompter.shown.size(), 2u);
    w->ex_in_type->setCurrentText("USD");
    // The details may be dropped by removing the property or by setting it to a null value; both
    // pass.
    EXPECT_FALSE(w->ex_in_type->property("gram").isValid() && !w->ex_in_type->property("gram").isNull());
    EXPECT_EQ(karat_of(w->ex_in_type), "");
    // Neither Ziynet, scrap, an inactive product nor another case is gold.
    for (const char* other : {"Çeyrek", "Hurda 22", "Eski Kolye", "bilezik 22", "--- ALTIN ÜRÜNLER ---"})
        w->ex_in_type->setCurrentText(other);
    // The count runs from the opening of the window, so it is still the two prompts of the first
    // choice and none of the five texts asked.
    EXPECT_EQ(prompter.shown.size(), 2u);
}

// Each case picks Künye 14 with valid details, then Bilezik 22 with the answers under test. A bad
// gram stops before the karat is asked, hence one prompt; a missing value is a cancel and shows no
// warning.
TEST_F(QuickLayouts, RefusedAnswersShowTheirWarningAndPutTheEarlierTypeBack) {
    struct Case {
        std::vector<std::optional<std::string>> answers;
        const char* warning;  // none: cancelled
        std::size_t prompts;
    };
    const std::vector<Case> cases = {
        {{"0"}, "Gramaj 0'dan büyük olmalıdır.", 1},
        {{"-3"}, "Gramaj 0'dan büyük olmalıdır.", 1},
        {{"on iki"}, "Geçersiz gramaj değeri.", 1},
        {{""}, "Geçersiz gramaj değeri.", 1},
        {{"5", "   "}, "Ayar bilgisi boş bırakılamaz.", 2},
        {{std::nullopt}, nullptr, 1},
        {{"5", std::nullopt}, nullptr, 2},
    };
    for (const Case& c : cases) {
        auto w = window("VirmanReceivable");
        // A first gold type with its details.
        answer_gold("8", "14");
        w->source_asset_combo->setCurrentText("Künye 14");
        prompter.shown.clear();
        for (const auto& a : c.answers) prompter.inputs.push_back(a);
        w->source_asset_combo->setCurrentText("Bilezik 22");
        SCOPED_TRACE(c.warning ? c.warning : "cancel");
        EXPECT_EQ(shown_texts("text_input").size(), c.prompts);
        EXPECT_EQ(shown_texts("warning"),
                  c.warning ? std::vector<std::string>{std::string("Uyarı: ") + c.warning} : std::vector<std::string>{});
        // Back on the earlier type, without its details; no prompt for it.
        EXPECT_EQ(w->source_asset_combo->currentText(), "Künye 14");
        // The earlier type had karat 14, but its details were dropped when the new product was
        // picked and are not restored with the text.
        EXPECT_EQ(karat_of(w->source_asset_combo), "");
        EXPECT_EQ(shown_texts("text_input").size(), c.prompts);
        // Drops answers left unused, which would otherwise be taken by the next case.
        prompter.inputs.clear();
    }
}

TEST_F(QuickLayouts, SwitchingGoldProductsAsksAgainAndRowsKeepTheirNumber) {
    auto w = window("CashPaidIn");
    for (int i = 0; i < 3; ++i) w->_add_exchange_row();
    w->exchange_table->removeRow(0);
    // With rows 0, 1 and 2 added and row 0 removed, index 1 is the row that was added third.
    auto* combo = qobject_cast<QComboBox*>(w->exchange_table->cellWidget(1, 1));
    auto* amount = qobject_cast<QLineEdit*>(w->exchange_table->cellWidget(1, 0));
    answer_gold("10", "22");
    combo->setCurrentText("Bilezik 22");
    // The row was the third when it was added.
    EXPECT_EQ(prompter.shown.front().title, "Bedel Detayı");
    EXPECT_EQ(prompter.shown.front().text, "3. satır - 'Bilezik 22' için toplam gram girin:");
    answer_gold("4,25", "14");
    combo->setCurrentText("Künye 14");
    // Two prompts for each product: going from one gold type to another never reuses the details
    // of the first.
    EXPECT_EQ(prompter.shown.size(), 4u);
    EXPECT_EQ(gram_of(amount), 4.25);
    EXPECT_EQ(karat_of(amount), "14");
    // A cancelled prompt leaves the row's gold type without details.
    combo->setCurrentText("Bilezik 22");
    // Unlike the transfer layout, a row keeps the newly picked type after a cancel.
    EXPECT_EQ(combo->currentText(), "Bilezik 22");
    EXPECT_EQ(karat_of(amount), "");
}

TEST_F(QuickLayouts, WithoutADefinitionManagerNothingIsGold) {
    QuickManagers none = QuickManagers::of(host->screen.services);
    none.product = nullptr;
    // The window is a local with the host as its parent. It is destroyed first, at the end of the
    // test, and takes itself out of the host's children.
    ExcelStyleTransactionDialog w("ExchangePayable", "Ayşe Kaya", none, host->lang_, host.get());
    w.ex_out_type->setCurrentText("Bilezik 22");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(w._is_gold_product_type("Bilezik 22"));
    EXPECT_TRUE(window("CashIn")->_is_gold_product_type(" Bilezik 22 "));
}

// Works on two loose combo boxes, since the filler takes both as arguments. A heading gives a
// hint, a currency the cash and bank accounts, and pieces or scrap the depots. Currency codes are
// matched without regard to case or outer spaces, so " usd " counts.
TEST_F(QuickLayouts, TheExchangeAccountChooserFollowsItsType) {
    auto w = window("ExchangeReceivable");
    QComboBox type, target;
    type.setEditable(true);
    const auto pick = [&](const char* text) {
        type.setCurrentText(text);
        w->_update_exchange_depot_combo(&type, &target);
        return items_of(&target);
    };
    EXPECT_EQ(pick("--- ALTIN ÜRÜNLER ---"), std::vector<std::string>{"Tür seçin"});
    EXPECT_EQ(pick(" usd "), (std::vector<std::string>{"Kasa: Ana Kasa", "Banka/Kart: Ziraat POS"}));
    EXPECT_EQ(pick("Çeyrek"), (std::vector<std::string>{"Depo: Merkez", "Depo: Vitrin"}));
    // Moves to the second depot so that the next fill can show that a selection still on offer is
    // kept; a plain refill would fall back to "Depo: Merkez".
    target.setCurrentIndex(1);
    EXPECT_EQ(pick("Hurda 22"), (std::vector<std::string>{"Depo: Merkez", "Depo: Vitrin"}));
    EXPECT_EQ(target.currentText(), "Depo: Vitrin");
    host->depots.clear();
    EXPECT_EQ(pick("Çeyrek"), std::vector<std::string>{"Depo bulunamadı"});
}

}  // namespace
}  // namespace varnek::ui::quick::test
