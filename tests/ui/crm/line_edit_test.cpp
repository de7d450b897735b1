// The edit button of a statement line: the delete rule first, the edit
// dialog on the selected line with its own account, the saved edit booked
// with the cash switch and said in the status line, and a refused edit
// shown in a box with everything left as it was.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

#include "statement_fixture.h"
#include "ui/dialogs/line_edit/advanced_edit_dialog.h"

namespace varnek::crm::test {
namespace {

using ui::AdvancedEditTransactionDialog;

// The tests here book or insert one line for Ali, select it and call the edit handler, which opens
// the real edit dialog. save_dialog() must be called before the handler, because it only queues
// what to do once the dialog appears. With nothing queued the dialog counts as cancelled. Two
// accounts exist, so that a line's own account can be told from the other one.
class LineEditScreenTest : public StatementScreenTest {
protected:
    void SetUp() override {
        StatementScreenTest::SetUp();
        insert_person("Ali");
        for (const auto& [name, kind] : {std::pair{"Ana Kasa", "cash"}, std::pair{"Banka", "card"}}) {
            const std::string id = new_id();
            db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                         {id, profile_, name, kind});
            // The ledger is registered under the same id as the row just inserted, so that
            // postings to the account can find it. Below, kind is turned into a std::string
            // because comparing two char pointers would compare addresses, not text.
            app->managers.add_ledger(kind, id);
            (std::string(kind) == "cash" ? cash_id : card_id) = id;
        }
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Merkez')", {new_id(), profile_});
        build_page();
    }
    // Answers the edit dialog: `fill` changes it as a person would, then it
    // is saved.
    void save_dialog(std::function<void(AdvancedEditTransactionDialog&)> fill = nullptr) {
        // The step runs only after save_dialog() has returned, so fill is captured by value; a
        // reference to the parameter would dangle.
        prompter.dialogs.push_back([this, fill](QDialog& d) {
            // A cast to a reference throws if some other dialog opens, so the test can't go on
            // with the wrong one.
            auto& dialog = dynamic_cast<AdvancedEditTransactionDialog&>(d);
            // Read before fill runs, so opened holds what the dialog offered for the line and not
            // what the test typed.
            opened.push_back(dialog.get_data());
            if (fill) fill(dialog);
            dialog.btn_save->click();
            return dialog.result();
        });
    }
    Row only_line() {
        // The query filters by profile alone, so an edit that left the old line beside the new one
        // would be counted as two.
        const Rows lines = db().fetch_all("SELECT * FROM customer_history_events WHERE profile_id = %s", {profile_});
        EXPECT_EQ(lines.size(), 1u);
        return lines.at(0);
    }
    std::string cash_id, card_id;
    std::vector<Map> opened;
};

TEST_F(LineEditScreenTest, AnUnchangedCashLineKeepsItsAccountAndDay) {
    choose("Ali");
    // The line comes from a real posting, so there is a money movement behind it for the edit to
    // replace. It uses the card account and a fixed day, both of which the dialog must offer
    // again.
    crm->_process_excel_data("CashIn", "Ali",
                             Map{{"amount", 250}, {"currency", "TRY"}, {"account_data", List{"card", card_id}},
                                 {"description", "Tahsilat"}, {"date", "14.03.2026"}});
    table()->selectRow(0);
    // Drops the calls made by the posting, so the ones read below come from the edit.
    app->calls.clear();
    save_dialog();
    crm->_acc_excel_edit_transaction();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].get("account_data"), Value(List{"card", card_id}));
    EXPECT_EQ(opened[0].get("date").to_text(), "14.03.2026");

    const Row line = only_line();
    EXPECT_EQ(line.get("event_type").to_text(), "DÜZENLENDİ (NAKİT)");
    // The first ten characters are the day; the time that follows it is not compared.
    EXPECT_EQ(line.get("event_date").to_text().substr(0, 10), "2026-03-14");
    EXPECT_EQ(line.get("credit_original").to_number(), 250.0);
    // Only movements that are not marked deleted count: after the edit exactly one may be live,
    // still on the card account.
    const Rows live = db().fetch_all(
        "SELECT account_id, amount FROM financial_transactions WHERE profile_id = %s AND is_deleted = 0", {profile_});
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].get("account_id").to_text(), card_id);
    EXPECT_EQ(app->statuses.back(), "İşlem yeniden düzenlendi ve stok/kasa güncellendi.");
    const std::vector<std::string> refreshes(app->calls.end() - 4, app->calls.end());
    EXPECT_EQ(refreshes, (std::vector<std::string>{"refresh_current_account_table", "refresh_cash_table",
                                                   "refresh_account_balances", "refresh_dashboard_cards"}));
    EXPECT_EQ(column(0), std::vector<std::string>{"DÜZENLENDİ (NAKİT)"});
}

TEST_F(LineEditScreenTest, WithTheSwitchOffOnlyTheLineChanges) {
    choose("Ali");
    crm->_process_excel_data("CashOut", "Ali",
                             Map{{"amount", 80}, {"currency", "TRY"}, {"account_data", List{"cash", cash_id}}});
    // Switched off only after the posting, so the 80 has been booked to the cash account and the
    // edit alone runs without it.
    app->w<QCheckBox>("affect_cash_checkbox")->setChecked(false);
    table()->selectRow(0);
    app->calls.clear();
    save_dialog([](AdvancedEditTransactionDialog& d) {
        // The comma is the decimal sign: "95,5" must be stored as 95.5.
        d.cash_amount->setText("95,5");
        d.cash_curr->setCurrentText("EUR");
    });
    crm->_acc_excel_edit_transaction();
    const Row line = only_line();
    EXPECT_EQ(line.get("debt_original").to_number(), 95.5);
    EXPECT_EQ(line.get("currency").to_text(), "EUR");
    // The live movement still reads 80 while the line now says 95.5 EUR, which is the split the
    // switch asks for.
    EXPECT_EQ(db().fetch_one("SELECT amount FROM financial_transactions WHERE profile_id = %s AND is_deleted = 0",
                             {profile_})
                  ->get("amount")
                  .to_number(),
              80.0);
    EXPECT_EQ(app->statuses.back(), "Sadece cari kayıt düzenlendi (Stok/Kasa değişmedi).");
    // The cash table has not changed, so it is not refreshed. This holds only because the list was
    // cleared after the posting.
    EXPECT_EQ(std::count(app->calls.begin(), app->calls.end(), "refresh_cash_table"), 0);
}

TEST_F(LineEditScreenTest, TheDeleteRuleACancelAndARefusalLeaveTheLine) {
    // No stock is stored for these goods, which makes the last attempt of this test fail.
    add_line("Ali", "2026-03-01 10:00:00", "Bedelli Hurda Girişi",
             R"({"mode": "ScrapPaidIn", "main_product": "Hurda", "main_qty": 4.0, "main_depot": "Merkez"})", "TRY", 0,
             100);
    choose("Ali");
    table()->selectRow(0);

    app->user_ = Map{{"role", "employee"}, {"permissions", List{"perm_accounts"}}};
    crm->_acc_excel_edit_transaction();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Yetki Hatası");

    app->user_ = Map{{"role", "admin"}};
    prompter.shown.clear();
    // No step is queued for the dialog, so it opens and is recorded but nothing is saved.
    crm->_acc_excel_edit_transaction();  // cancelled
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "dialog");

    // The goods it brought in are gone: the edit cannot take them out.
    save_dialog();
    crm->_acc_excel_edit_transaction();
    // Only the third attempt ran a queued step; the rights refusal and the cancel added nothing
    // here.
    ASSERT_EQ(opened.size(), 1u);
    // The stored mode is ScrapPaidIn, yet the dialog reports the line as type "Product".
    EXPECT_EQ(opened[0].get("type").to_text(), "Product");
    EXPECT_EQ(prompter.shown.back().title, "Hata");
    EXPECT_EQ(prompter.shown.back().text.rfind("Düzenleme geri alındı:\nYetersiz stok", 0), 0u)
        << prompter.shown.back().text;
    // The event type has no "DÜZENLENDİ" in front, so the refused edit left the stored line as it
    // was.
    EXPECT_EQ(only_line().get("event_type").to_text(), "Bedelli Hurda Girişi");
    EXPECT_EQ(table()->rowCount(), 1);
}

}  // namespace
}  // namespace varnek::crm::test
