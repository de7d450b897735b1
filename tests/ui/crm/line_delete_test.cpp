// The delete button of a statement line: the delete rule, the question
// with its note, the reversal's outcome in the status line and the error
// box of a reversal that is refused.

#include <gtest/gtest.h>

#include <QCheckBox>

#include "statement_fixture.h"

namespace varnek::crm::test {
namespace {

// Each test gets a page built after Ali is stored, then adds its own lines for him and picks him
// with choose(). A test drives the delete button's handler directly, and the prompter stands
// between handler and user: answers queued beforehand decide the question, and what was shown is
// read back afterwards.
class LineDeleteTest : public StatementScreenTest {
protected:
    void SetUp() override {
        StatementScreenTest::SetUp();
        insert_person("Ali");
        build_page();
    }
    void select_first() { table()->selectRow(0); }
};

TEST_F(LineDeleteTest, TheQuestionCarriesTheNoteOfTheLineAndTheSwitch) {
    add_line("Ali", "2026-03-01 10:00:00", "VİRMAN (GÖNDERİLEN)", "VİRMAN ÇIKIŞ -> Veli", "TRY", 0, 5);
    add_line("Ali", "2026-03-02 10:00:00", "NAKİT", "{bozuk", "TRY", 0, 5);
    choose("Ali");
    struct Case {
        int row;
        bool affect;
        std::string text;
    };
    // The line of 2 March sits on row 0 and that of 1 March on row 1, so the rows run newest
    // first. The transfer line gets the note about the other side; for the other line the switch
    // picks the note. Its text "{bozuk" begins like JSON but isn't, and is quoted as it stands.
    const std::vector<Case> cases = {
        {1, true,
         "'VİRMAN ÇIKIŞ -> Veli' işlemini silmek istediğinize emin misiniz?\n\n(DİKKAT: Bu bir VİRMAN işlemidir. "
         "Karşı taraftaki kayıt da silinecektir.)"},
        {0, true, "'{bozuk' işlemini silmek istediğinize emin misiniz?\n\n(DİKKAT: Stok ve Kasa bakiyeleri de geri "
                  "alınacak!)"},
        {0, false, "'{bozuk' işlemini silmek istediğinize emin misiniz?\n\n(NOT: Sadece listeden silinecek, "
                   "bakiyeler etkilenmeyecek.)"},
    };
    for (const Case& c : cases) {
        app->w<QCheckBox>("affect_cash_checkbox")->setChecked(c.affect);
        table()->selectRow(c.row);
        // The prompter keeps adding to this list, so it is emptied for each case to let the count
        // of one hold.
        prompter.shown.clear();
        crm->_acc_excel_delete_transaction();  // answered No
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "İşlemi Sil");
        EXPECT_EQ(prompter.shown[0].text, c.text);
    }
    // Three questions were declined, so both lines must still be there.
    EXPECT_EQ(table()->rowCount(), 2);
}

TEST_F(LineDeleteTest, YesReversesRefreshesAndSaysWhatHappened) {
    add_line("Ali", "2026-03-01 10:00:00", "VİRMAN (ALINAN)", "VİRMAN GİRİŞ <- Veli", "TRY", 5, 0);
    add_line("Ali", "2026-03-02 10:00:00", "Eski", "", "TRY", 7, 0);
    choose("Ali");
    app->w<QCheckBox>("affect_cash_checkbox")->setChecked(false);
    select_first();
    // One yes for each of the two deletions below.
    prompter.answers = {true, true};
    crm->_acc_excel_delete_transaction();
    EXPECT_EQ(app->statuses.back(), "İşlem kaydı silindi.");
    EXPECT_EQ(column(0), std::vector<std::string>{"VİRMAN (ALINAN)"});
    // Row 0 was the newer line, "Eski", and is now the transfer, so the same call selects a
    // different line.
    select_first();
    crm->_acc_excel_delete_transaction();
    EXPECT_EQ(app->statuses.back(), "Virman işlemi silindi.");
    EXPECT_EQ(table()->rowCount(), 0);
    // The last four calls belong to the transfer's deletion. The cash table is among them although
    // the switch is off.
    const std::vector<std::string> refreshes(app->calls.end() - 4, app->calls.end());
    EXPECT_EQ(refreshes, (std::vector<std::string>{"refresh_current_account_table", "refresh_cash_table",
                                                   "refresh_account_balances", "refresh_dashboard_cards"}));
}

TEST_F(LineDeleteTest, AUserWithoutTheDeleteRightIsToldSoAndARefusedReversalRollsBack) {
    // The JSON says that 4.0 of "Hurda" came into the depot "Merkez". The test stores only the
    // line and no stock for it, so a reversal has nothing to take out.
    add_line("Ali", "2026-03-01 10:00:00", "Hurda Alış",
             R"({"mode": "ScrapPaidIn", "main_product": "Hurda", "main_qty": 4.0, "main_depot": "Merkez"})", "TRY", 0,
             100);
    db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Merkez')", {new_id(), profile_});
    choose("Ali");
    // With perm_accounts alone the handler stops at the rights box; no question is asked, hence
    // exactly one entry.
    app->user_ = Map{{"role", "employee"}, {"permissions", List{"perm_accounts"}}};
    select_first();
    crm->_acc_excel_delete_transaction();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Yetki Hatası");

    app->user_ = Map{{"role", "admin"}};
    prompter.shown.clear();
    prompter.answers = {true};
    crm->_acc_excel_delete_transaction();
    // Entry 0 is the question answered with yes and entry 1 is the error box of the failed
    // reversal.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].title, "Hata");
    // rfind with position 0 tests for a prefix, leaving the rest of the stock message free.
    EXPECT_EQ(prompter.shown[1].text.rfind("Silme işlemi geri alındı:\nYetersiz stok", 0), 0u) << prompter.shown[1].text;
    EXPECT_EQ(table()->rowCount(), 1);
}

}  // namespace
}  // namespace varnek::crm::test
