// Money account administration from the cash and card pages, and the
// account pick-lists.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "ui/finance/finance_fixture.h"

namespace varnek::finance::test {
namespace {

using AccountsTest = FinanceTest;

// Adds, renames and deletes cash and card accounts through the controller, with the user's typing
// and confirmations scripted in the prompter. An answer has to be queued before the call that asks
// for it, and edits and deletions act on the account currently chosen in the kind's selector.
// Results are read back from the accounts table, the status lines, the recorded dialogs, the
// ledger maps and the pick-lists. This helper reads the table directly, so it sees live accounts
// whatever the current user may see.
Rows live_accounts(db::BaseDBAdapter& db, const std::string& profile, const std::string& kind) {
    return db.fetch_all("SELECT * FROM financial_accounts WHERE profile_id = %s AND type = %s AND is_deleted = 0",
                        {profile, kind});
}

TEST_F(AccountsTest, AddingTrimsCashNamesAndKeepsCardNamesAsTyped) {
    struct Case {
        const char* kind;
        std::string typed;
        std::optional<std::string> stored;  // none: nothing written, nothing shown
    };
    // Cash names are trimmed before the empty check, so three blanks store nothing. Card names are
    // not: three blanks are a valid name and only a truly empty text is dropped.
    const std::vector<Case> cases = {
        {"cash", "  Vitrin Kasası  ", "Vitrin Kasası"},
        {"cash", "   ", std::nullopt},
        {"cash", "", std::nullopt},
        {"card", "  Ziraat  ", "  Ziraat  "},
        {"card", "   ", "   "},
        {"card", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " '" + c.typed + "'");
        // The cases share one profile and their accounts pile up, so each case compares against
        // its own starting count.
        const std::size_t before = live_accounts(db(), profile_, c.kind).size();
        app->statuses.clear();
        prompter.shown.clear();
        prompter.inputs.push_back(c.typed);
        std::string(c.kind) == "cash" ? fm->_add_cash_account() : fm->_add_card_account();
        const Rows after = live_accounts(db(), profile_, c.kind);
        if (!c.stored) {
            EXPECT_EQ(after.size(), before);
            EXPECT_TRUE(app->statuses.empty());
            EXPECT_EQ(prompter.shown.size(), 1u);  // the input dialog only
            continue;
        }
        ASSERT_EQ(after.size(), before + 1);
        std::string id;
        // The new row is found by its exact stored name, outer blanks included, so a card name
        // that got trimmed would leave the id empty and stop the test.
        for (const auto& r : after)
            if (r.get("name").to_text() == *c.stored) id = r.get("id").to_text();
        ASSERT_FALSE(id.empty());
        const std::string noun = std::string(c.kind) == "cash" ? "Cash account '" : "Card account '";
        EXPECT_EQ(app->statuses.back(), noun + *c.stored + "' added.");
        // The new account has its ledger and is listed everywhere.
        EXPECT_TRUE((std::string(c.kind) == "cash" ? app->managers.cash_managers : app->managers.card_managers).count(id));
        // findData gives -1 for a missing item, so zero or more means the account is listed.
        EXPECT_GE(app->combo(std::string(c.kind) + "_account_selector_combo")->findData(QString::fromStdString(id)), 0);
        EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_cash_table", "reload_related_combos"}));
        // Cleared so that the exact comparison above sees only the calls of the next successful
        // add.
        app->calls.clear();
    }
    // These look at the last case, the empty card name. It cleared the list and then asked once,
    // so the front entry is its input dialog.
    EXPECT_EQ(prompter.shown.front().title, "add_card_account");
    EXPECT_EQ(prompter.shown.front().text, "card_account_name");
}

TEST_F(AccountsTest, DuplicateNamesAreRefusedAmongLiveAccountsOfTheSameKind) {
    account("cash", "Merkez");
    const std::string old = account("cash", "Eski");
    // Marked deleted straight in the table, which frees the name for the second case below.
    db().execute("UPDATE financial_accounts SET is_deleted = 1 WHERE id = %s", {old});
    account("card", "Ortak");

    struct Case {
        const char* kind;
        const char* name;
        bool refused;
    };
    // "merkez" is refused against "Merkez", so letter case does not make a cash name new. "Ortak"
    // exists only as a card at first, so cash may take it, and the card case after it is still
    // refused because of the original card.
    for (const Case& c : {Case{"cash", "merkez", true}, Case{"cash", "Eski", false}, Case{"cash", "Ortak", false},
                          Case{"card", "Ortak", true}, Case{"card", "Merkez", false}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        prompter.shown.clear();
        const std::size_t before = live_accounts(db(), profile_, c.kind).size();
        prompter.inputs.push_back(std::string(c.name));
        std::string(c.kind) == "cash" ? fm->_add_cash_account() : fm->_add_card_account();
        EXPECT_EQ(live_accounts(db(), profile_, c.kind).size(), before + (c.refused ? 0 : 1));
        // A refusal adds a warning after the input dialog; an accepted name leaves the input
        // dialog as the last one shown.
        EXPECT_EQ(prompter.shown.back().kind, c.refused ? "warning" : "text_input");
        if (c.refused) {
            EXPECT_EQ(prompter.shown.back().text, "existing_item");
        }
    }
}

TEST_F(AccountsTest, RenamingFollowsEachKindsRules) {
    const std::string cash = account("cash", "Kasa");
    const std::string card = account("card", "Banka");
    account("cash", "Diğer");
    // Needs an id that has a row, since the fetched result is dereferenced without a check.
    auto name_of = [&](const std::string& id) {
        return db().fetch_one("SELECT name FROM financial_accounts WHERE id = %s", {id})->get("name").to_text();
    };

    select_in("cash_account_selector_combo", cash);
    prompter.inputs.push_back(std::string("  Kasa "));  // the same once trimmed: nothing happens
    fm->_edit_cash_account();
    EXPECT_TRUE(app->statuses.empty());

    // Renaming does not apply the duplicate check that adding does, so two live cash accounts end
    // up with the same name.
    prompter.inputs.push_back(std::string("Diğer"));  // another account's name is accepted
    fm->_edit_cash_account();
    EXPECT_EQ(name_of(cash), "Diğer");
    EXPECT_EQ(app->statuses.back(), "Cash account updated to 'Diğer'.");
    EXPECT_EQ(prompter.shown.back().title, "edit_cash_account");

    select_in("card_account_selector_combo", card);
    prompter.inputs.push_back(std::string("Banka"));  // written again for cards
    fm->_edit_card_account();
    EXPECT_EQ(app->statuses.back(), "Card account 'Banka' updated.");
    prompter.inputs.push_back(std::nullopt);  // cancelled
    fm->_edit_card_account();
    // The two lines come from the cash rename to "Diğer" and the card rewrite. The unchanged cash
    // name and the cancelled card input added none.
    EXPECT_EQ(app->statuses.size(), 2u);
}

TEST_F(AccountsTest, AFailedRenameIsShownAndNotReportedAsDone) {
    const std::string cash = account("cash", "Kasa");
    select_in("cash_account_selector_combo", cash);
    // Set up after the account exists and limited to UPDATE, so only the rename fails. The guard
    // drops the trigger when the test body ends.
    FailingWrites refuse("financial_accounts", "UPDATE");
    prompter.inputs.push_back(std::string("Yeni Kasa"));
    fm->_edit_cash_account();
    EXPECT_TRUE(app->statuses.empty());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, "critical");
}

TEST_F(AccountsTest, TheProfilesLastCashAccountStaysWhileTheLastCardAccountMayGo) {
    const std::string only_cash = account("cash", "Tek Kasa");
    const std::string only_card = account("card", "Tek Kart");
    select_in("cash_account_selector_combo", only_cash);
    // No confirmation is queued, because the refusal comes as a warning instead of a question.
    fm->_delete_cash_account();
    EXPECT_EQ(prompter.shown.back().kind, "warning");
    EXPECT_EQ(prompter.shown.back().text, "You must have at least one cash account.");

    select_in("card_account_selector_combo", only_card);
    prompter.answers.push_back(true);
    fm->_delete_card_account();
    EXPECT_EQ(prompter.shown.back().title, "delete_card_account");
    EXPECT_EQ(prompter.shown.back().text, "'Tek Kart' - confirm_delete_prompt");
    EXPECT_TRUE(live_accounts(db(), profile_, "card").empty());
    EXPECT_EQ(app->statuses.back(), "Card account 'Tek Kart' deleted.");
    EXPECT_FALSE(app->managers.card_managers.count(only_card));
    EXPECT_EQ(app->combo("card_account_selector_combo")->count(), 0);
}

TEST_F(AccountsTest, DeletingACashAccountKeepsItsTransactionsAndCountsAccountsTheUserCannotSee) {
    const std::string a = account("cash", "A Kasa");
    const std::string b = account("cash", "B Kasa");
    book("cash", a, "Income", 100, "TRY");
    // The user may see only A while the profile holds two live cash accounts. The last-account
    // rule counts both, so deleting A is allowed although the selector shows a single item.
    app->user_ = Map{{"role", "employee"}, {"permissions", List{"delete_all"}}, {"allowed_cash_accounts", List{Value(a)}}};
    // The lists still show the previous user's accounts until they are refreshed.
    fm->update_all_account_combos();
    ASSERT_EQ(app->combo("cash_account_selector_combo")->count(), 1);

    prompter.answers.push_back(false);  // cancelled: nothing happens
    fm->_delete_cash_account();
    EXPECT_EQ(live_accounts(db(), profile_, "cash").size(), 2u);

    prompter.answers.push_back(true);
    fm->_delete_cash_account();
    EXPECT_EQ(prompter.shown.back().title, "delete_cash_account");
    EXPECT_EQ(app->statuses.back(), "Cash account 'A Kasa' deleted.");
    EXPECT_EQ(live_accounts(db(), profile_, "cash").size(), 1u);
    // Deleting the account leaves its booked movement in place and not marked deleted.
    EXPECT_EQ(rows_of(a).size(), 1u);
    EXPECT_EQ(rows_of(a)[0].get("is_deleted").as_int(), 0);
    EXPECT_FALSE(app->managers.cash_managers.count(a));
    EXPECT_TRUE(app->managers.cash_managers.count(b));
    // B is still live, but it is outside this user's scope, so the selector ends up empty.
    EXPECT_EQ(app->combo("cash_account_selector_combo")->count(), 0);
}

TEST_F(AccountsTest, ButtonsFollowTheSelector) {
    fm->_update_cash_account_button_states();
    EXPECT_FALSE(app->widget("edit_cash_account_btn")->isEnabled());
    EXPECT_FALSE(app->widget("delete_cash_account_btn")->isEnabled());
    account("cash", "Kasa");
    // account() refills the selector, and a combo box that was empty makes its first item current.
    // The button states are then worked out again from that selection.
    fm->_update_cash_account_button_states();
    EXPECT_TRUE(app->widget("edit_cash_account_btn")->isEnabled());
    EXPECT_TRUE(app->widget("delete_cash_account_btn")->isEnabled());
    fm->_update_card_account_button_states();
    EXPECT_FALSE(app->widget("edit_card_account_btn")->isEnabled());
}

TEST_F(AccountsTest, PickListsAreSortedByCharacterCodeAndKeepTheirSelectionQuietly) {
    // Set before the accounts are added, because each account() call rebuilds the lists and the
    // mixed ones put these words before the names.
    app->lang_ = config::SafeLangDict(Map{{"cash", "Nakit"}, {"card", "Kart"}});
    const std::string akbank = account("card", "akbank");
    const std::string ziraat = account("card", "Ziraat");
    const std::string carsi = account("card", "Çarşı");
    const std::string kasa = account("cash", "Kasa");

    auto texts = [&](const std::string& name) {
        std::vector<std::string> out;
        QComboBox* c = app->combo(name);
        for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    };
    // Character codes put capital Z (90) before small a (97), and Ç (199) after both, so this is
    // not alphabetical order.
    EXPECT_EQ(texts("card_account_selector_combo"), (std::vector<std::string>{"Ziraat", "akbank", "Çarşı"}));
    EXPECT_EQ(texts("transfer_source_combo"),
              (std::vector<std::string>{"Nakit - Kasa", "Kart - Ziraat", "Kart - akbank", "Kart - Çarşı"}));
    // Mixed lists carry a (kind, id) pair as item data, while the single-kind selectors carry the
    // id alone.
    EXPECT_EQ(app->combo("st_target_account_combo")->itemData(0).toStringList(),
              (QStringList{"cash", QString::fromStdString(kasa)}));

    pick("exchange_dest_account_combo", "card", akbank);
    select_in("card_account_selector_combo", ziraat);
    int changed = 0;
    // Connected after the selections are made, so the counter sees only signals from the rebuild.
    QObject::connect(app->combo("card_account_selector_combo"), &QComboBox::currentIndexChanged,
                     [&changed](int) { ++changed; });
    // The selected card vanishes behind the controller's back. The rebuild falls back to the first
    // remaining item without a change signal, while the other list keeps its choice of akbank.
    db().execute("UPDATE financial_accounts SET is_deleted = 1 WHERE id = %s", {ziraat});
    fm->update_all_account_combos();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(app->combo("card_account_selector_combo")->currentText(), "akbank");  // first item now
    EXPECT_EQ(app->combo("exchange_dest_account_combo")->currentText(), "Kart - akbank");
    (void)carsi;
}

TEST_F(AccountsTest, UsersSeeOnlyTheirAccountsAndMissingCombosAreSkippedSilently) {
    const std::string a = account("cash", "A");
    account("cash", "B");
    const std::string c = account("card", "C");
    // An empty card list grants no cards, so the transfer source holds just A. Further down, a
    // user with neither list sees no accounts at all.
    app->user_ = Map{{"role", "employee"}, {"allowed_cash_accounts", List{Value(a)}}, {"allowed_card_accounts", List{}}};
    app->drop_widget("transfer_dest_combo");
    app->drop_widget("card_account_selector_combo");
    varnek::test::LogCapture log;
    fm->update_all_account_combos();
    EXPECT_EQ(app->combo("cash_account_selector_combo")->count(), 1);
    EXPECT_EQ(app->combo("transfer_source_combo")->count(), 1);
    EXPECT_TRUE(log.records().empty());
    app->user_ = Map{{"role", "employee"}};
    fm->update_all_account_combos();
    EXPECT_EQ(app->combo("transfer_source_combo")->count(), 0);
    (void)c;
}

}  // namespace
}  // namespace varnek::finance::test
