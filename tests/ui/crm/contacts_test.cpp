// The contacts page: adding and saving persons, the rename carried through
// the ledgers in one transaction, the list, its filter, the form and
// deletion.

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "crm_fixture.h"
#include "support/log_capture.h"

namespace varnek::crm::test {
namespace {

// Checks the manager behind the contacts page by calling its methods directly on a screen of test
// widgets. Most tests insert persons, refresh the list, select one, fill the form and call add,
// update or delete. They then compare the database rows, the logged events, the messages shown,
// the status lines and the refresh calls. Nothing reaches the list from a direct insert until
// update_person_list_display() runs, so that call comes before a selection.
class ContactsTest : public CrmScreenTest {
protected:
    // Reads the table directly and does not look at is_deleted, so a person marked as deleted
    // still gives a name. An unknown id gives "<missing>", which makes a failed comparison
    // readable.
    std::string person_name(const std::string& id) {
        auto row = db().fetch_one("SELECT full_name FROM persons WHERE id = %s", {id});
        return row ? row->get("full_name").to_text() : "<missing>";
    }
};


TEST_F(ContactsTest, AddingStoresTheTrimmedFormAndRefreshesEverything) {
    // Every field has blanks around it, and the address also has a line break inside.
    fill_form("  Ayşe Çelik  ", " 0532 111 ", "  Cumhuriyet Cd. 5\nKadıköy  ", " VIP ");
    crm->_add_update_person();

    auto row = db().fetch_one("SELECT * FROM persons WHERE profile_id = %s", {profile_});
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->get("full_name").to_text(), "Ayşe Çelik");
    EXPECT_EQ(row->get("phone_number").to_text(), "0532 111");
    // Trimming touches the two ends only; the line break in the middle is stored.
    EXPECT_EQ(row->get("address").to_text(), "Cumhuriyet Cd. 5\nKadıköy");
    EXPECT_EQ(row->get("notes").to_text(), "VIP");
    EXPECT_EQ(app->statuses, (std::vector<std::string>{"Person 'Ayşe Çelik' added."}));
    EXPECT_TRUE(shown().empty());
    // Listed, offered in every pick-list, and the form is empty again.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Ayşe Çelik"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"Cumhuriyet Cd. 5"}));
    // The pick-list keeps a blank first entry, so that no person need be chosen.
    EXPECT_EQ(items_of(app->combo("acc_search_combo")), (std::vector<std::string>{"", "Ayşe Çelik"}));
    EXPECT_EQ(app->line("contact_full_name_entry")->text(), "");
    EXPECT_EQ(text_edit("contact_address_text_edit")->toPlainText(), "");
}

// Each refusal must give exactly one warning, write no row, report no status and leave the typed
// name in the field.
TEST_F(ContactsTest, FormRefusalsWriteNothingAndKeepWhatWasTyped) {
    insert_person("Mehmet Öz");
    // The last argument stores the person as already deleted, which the end of this test relies
    // on.
    insert_person("Silinen Kişi", "", true);
    struct Case {
        std::string name;
        // False takes the path of the add button, true that of the update button.
        bool update;
        std::string title;
        std::string text;
    };
    // In order: only blanks counts as no name; 151 characters is one too many; "mehmet ÖZ" equals
    // the stored "Mehmet Öz" once case is ignored; and an update without a selected row has nobody
    // to change.
    const std::vector<Case> cases = {
        {"   ", false, "missing_info", "first_name_last_name missing_info."},
        {std::string(151, 'a'), false, "Uyarı", "Ad Soyad çok uzun. Maksimum 150 karakter olmalıdır."},
        {"mehmet ÖZ", false, "existing_item", "person 'mehmet ÖZ' existing_item."},
        {"Ali", true, "warning", "no_selection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up over the loop, and each case expects to find exactly one.
        shown().clear();
        // Lets 151 characters into the field, so that the length check in the manager is the one
        // tested and not the limit of the widget.
        app->line("contact_full_name_entry")->setMaxLength(200);
        fill_form(c.name);
        crm->_add_update_person(c.update);
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].kind, "warning");
        EXPECT_EQ(shown()[0].title, c.title);
        EXPECT_EQ(shown()[0].text, c.text);
        // The name is compared as typed, so even the three blanks of the first case must still be
        // there.
        EXPECT_EQ(app->line("contact_full_name_entry")->text().toStdString(), c.name);
    }
    // The query counts deleted persons too: the two inserted above and none from the four
    // refusals.
    EXPECT_EQ(db().fetch_all("SELECT id FROM persons WHERE profile_id = %s", {profile_}).size(), 2u);
    EXPECT_TRUE(app->statuses.empty());

    // The name of a deleted person is free; 150 characters (not bytes) pass.
    shown().clear();
    fill_form("Silinen Kişi");
    crm->_add_update_person();
    // 148 plus 2 gives exactly 150 characters. "Ç" and "ş" take two bytes each in UTF-8, 152 bytes
    // in all, so a limit counted in bytes would refuse this name.
    const std::string long_name = std::string(148, 'a') + "Çş";
    fill_form(long_name);
    crm->_add_update_person();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(app->statuses, (std::vector<std::string>{"Person 'Silinen Kişi' added.", "Person '" + long_name + "' added."}));
}

TEST_F(ContactsTest, AFailedAddIsShownAndNotReportedAsDone) {
    // Makes the database refuse inserts into persons, so the form passes its own checks and fails
    // only at the write.
    FailingWrites refuse("persons", "INSERT");
    fill_form("Ali Veli");
    crm->_add_update_person();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, "critical");
    EXPECT_EQ(shown()[0].title, "Hata");
    // rfind with position 0 looks only at the start of the text, so this is a "begins with" check;
    // the database's own reason follows the prefix.
    EXPECT_EQ(shown()[0].text.rfind("Kişi eklenemedi: ", 0), 0u) << shown()[0].text;
    EXPECT_NE(shown()[0].text.find("write refused"), std::string::npos);
    EXPECT_TRUE(app->statuses.empty());
    // The other screens are not told to refresh when nothing was stored.
    EXPECT_TRUE(app->calls.empty());
    // The form is emptied only after a successful save, so the user can try again without
    // retyping.
    EXPECT_EQ(app->line("contact_full_name_entry")->text(), "Ali Veli");
}

TEST_F(ContactsTest, AFailedEditIsShownAndNotReportedAsDone) {
    const std::string id = insert_person("Ali", "1");
    crm->update_person_list_display();
    // Only updates are refused, and select_person() needs nothing but the row listed above.
    FailingWrites refuse("persons", "UPDATE");
    select_person(id);
    // The name stays the same and only the phone changes, so it is the write to the person row
    // that fails, not the renaming in the ledgers.
    fill_form("Ali", "2");
    crm->_add_update_person(true);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, "critical");
    EXPECT_EQ(shown()[0].text.rfind("Kişi güncellenemedi: ", 0), 0u) << shown()[0].text;
    EXPECT_TRUE(app->statuses.empty());
    EXPECT_TRUE(app->calls.empty());
}

// The length error reads as the name rule whichever column it mentions, here the phone number; any
// other reason passes through unchanged.
TEST_F(ContactsTest, TooLongValueReadsAsTheNameRule) {
    EXPECT_EQ(person_save_reason("(1406) Data too long for column 'phone_number' at row 1"),
              "Ad Soyad çok uzun. Maksimum 150 karakter olmalıdır.");
    EXPECT_EQ(person_save_reason("write refused"), "write refused");
}

// Sets up one person whose name also stands in the ledgers, for the tests of a rename. The ledgers
// refer to a person by name and not by id, so a rename has to rewrite their rows as well.
class RenameTest : public ContactsTest {
protected:
    void SetUp() override {
        ContactsTest::SetUp();
        person_ = insert_person("ali veli", "111");
        crm->update_person_list_display();
        // Two lines with the name as stored and one in capitals; a line of
        // another person; one row in each other table.
        insert_line("ali veli", "2026-03-01 10:00:00", "TRY", 10, 0);
        // The three lines of this person are spelled "ali veli", "ALI VELI" and "Ali Veli", so the
        // rename must find them whatever their letter case.
        insert_line("ALI VELI", "2026-03-02 10:00:00", "TRY", 0, 4);
        insert_line("Ali Veli", "2026-03-02 10:00:00", "USD", 3, 0);
        // Must keep its name; names_everywhere() leaves it out of its result.
        insert_line("Başkası", "2026-03-02 10:00:00", "TRY", 1, 0);
        // Each statement has two placeholders, the row id and the profile, so one loop can run
        // them all.
        for (const char* sql :
             {"INSERT INTO debt_records (id, profile_id, person_full_name, record_type) VALUES (%s, %s, 'ali veli', 'Receivable')",
              "INSERT INTO sales (id, profile_id, customer_full_name) VALUES (%s, %s, 'ali veli')",
              "INSERT INTO repair_records (id, profile_id, customer_full_name) VALUES (%s, %s, 'ali veli')",
              "INSERT INTO scheduled_transactions (id, profile_id, person_full_name) VALUES (%s, %s, 'ali veli')",
              "INSERT INTO service_jobs (id, profile_id, customer_name) VALUES (%s, %s, 'ali veli')"})
            db().execute(sql, {new_id(), profile_});
        // Taken last, so that events logged during the setup are not counted against the rename.
        before_events_ = events().size();
    }
    // The name columns of every carried table (and the service jobs), sorted.
    std::vector<std::string> names_everywhere() {
        // Gives seven names for the rows of the setup: one each from debts, sales, repairs and
        // scheduled transactions, and three from the history.
        std::vector<std::string> out;
        for (const char* sql : {"SELECT person_full_name AS n FROM debt_records WHERE profile_id = %s",
                                "SELECT customer_full_name AS n FROM sales WHERE profile_id = %s",
                                "SELECT customer_full_name AS n FROM repair_records WHERE profile_id = %s",
                                "SELECT person_full_name AS n FROM customer_history_events WHERE profile_id = %s "
                                "AND person_full_name <> 'Başkası'",
                                "SELECT person_full_name AS n FROM scheduled_transactions WHERE profile_id = %s"})
            for (const Row& r : db().fetch_all(sql, {profile_})) out.push_back(r.get("n").to_text());
        return out;
    }
    // Read apart from the other tables because a rename leaves service jobs as they are.
    std::string service_job_name() {
        return db().fetch_one("SELECT customer_name FROM service_jobs WHERE profile_id = %s", {profile_})
            ->get("customer_name")
            .to_text();
    }
    // Id of the person being renamed; it stays the same while the name changes.
    std::string person_;
    // Number of events before the test acts, and so also the index of the first new one.
    std::size_t before_events_ = 0;
};

TEST_F(RenameTest, NewNameReachesEveryCarriedTableWithOneEventPerChangedRow) {
    select_person(person_);
    fill_form("Ali Veli Kaya", "222");
    crm->_add_update_person(true);

    EXPECT_TRUE(shown().empty()) << shown()[0].text;
    EXPECT_EQ(person_name(person_), "Ali Veli Kaya");
    // All seven rows carry the new name, including the ones that were spelled in another case.
    EXPECT_EQ(names_everywhere(), std::vector<std::string>(7, "Ali Veli Kaya"));
    // Service jobs keep the name they were written with.
    EXPECT_EQ(service_job_name(), "ali veli");
    EXPECT_EQ(app->statuses, (std::vector<std::string>{"Person 'Ali Veli Kaya' updated."}));

    // The person row's own event, then one per carried row, each with the
    // cascade's source and the rows before and after.
    const Rows all = events();
    // One event for the person row and seven for the ledger rows. An assert, because the lines
    // below index into the list.
    ASSERT_EQ(all.size(), before_events_ + 8);
    EXPECT_EQ(all[before_events_].get("payload")["meta"]["source"].to_text(), "BaseManager.update_item");
    std::map<std::string, int> per_table;
    // Starts after the person's own event, which has a different source.
    for (std::size_t i = before_events_ + 1; i < all.size(); ++i) {
        const Value& payload = all[i].get("payload");
        EXPECT_EQ(payload["meta"]["source"].to_text(), "CRMManager._add_update_person");
        EXPECT_EQ(all[i].get("action_type").to_text(), "UPDATE");
        // Sales and repairs call the column customer_full_name; the other carried tables use
        // person_full_name.
        const std::string column = all[i].get("table_name").to_text() == "sales" ||
                                           all[i].get("table_name").to_text() == "repair_records"
                                       ? "customer_full_name"
                                       : "person_full_name";
        EXPECT_EQ(payload["after"][column].to_text(), "Ali Veli Kaya");
        // An event is logged only where the name really changed, so the row before must differ
        // from the row after.
        EXPECT_NE(payload["before"][column].to_text(), "Ali Veli Kaya");
        ++per_table[all[i].get("table_name").to_text()];
    }
    // The counts add up to the seven ledger events; a missing or doubled event would show under
    // its table.
    EXPECT_EQ(per_table, (std::map<std::string, int>{{"customer_history_events", 3},
                                                     {"debt_records", 1},
                                                     {"repair_records", 1},
                                                     {"sales", 1},
                                                     {"scheduled_transactions", 1}}));
}

TEST_F(RenameTest, ChangingOnlyTheLetterCaseIsARenameToo) {
    select_person(person_);
    // The new name equals the old one once case is ignored, so the duplicate rule must not count
    // the person against itself.
    fill_form("Ali Veli", "111");
    crm->_add_update_person(true);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(names_everywhere(), std::vector<std::string>(7, "Ali Veli"));
    // The line already written "Ali Veli" does not change and gets no event.
    EXPECT_EQ(events().size(), before_events_ + 1 + 6);
}

TEST_F(RenameTest, AFailureInTheCascadeLeavesTheOldNameEverywhere) {
    // Refuses the write in one of the ledger tables only, so the update of the person row itself
    // would have gone through.
    FailingWrites refuse("scheduled_transactions", "UPDATE");
    select_person(person_);
    fill_form("Yeni İsim", "999");
    varnek::test::LogCapture log;
    crm->_add_update_person(true);

    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, "critical");
    EXPECT_EQ(shown()[0].title, "Hata");
    EXPECT_EQ(shown()[0].text.rfind("Kişi güncellenemedi: ", 0), 0u) << shown()[0].text;
    EXPECT_EQ(person_name(person_), "ali veli");
    // The phone was typed as 999 in the same save. That it still reads 111 shows the person row
    // was rolled back together with the ledgers.
    EXPECT_EQ(db().fetch_one("SELECT phone_number FROM persons WHERE id = %s", {person_})->get("phone_number").to_text(),
              "111");
    // Only the number of entries is taken from this list.
    const std::vector<std::string> expected{"ali veli", "ali veli", "ali veli", "ali veli", "ALI VELI", "Ali Veli",
                                            "ali veli"};
    std::vector<std::string> names = names_everywhere();
    EXPECT_EQ(names.size(), expected.size());
    // Compared in lower case, so neither the order of the rows nor their three spellings matter; a
    // single "Yeni İsim" would fail.
    for (const auto& n : names) EXPECT_EQ(QString::fromStdString(n).toLower(), "ali veli");
    // The events belong to the same transaction, so none is left behind from the part that had
    // succeeded.
    EXPECT_EQ(events().size(), before_events_);
    EXPECT_TRUE(app->statuses.empty());
    // The form and the selection survive the failure, which lets the second save below go ahead
    // without filling in anything again.
    EXPECT_EQ(app->line("contact_full_name_entry")->text(), "Yeni İsim");

    // Saving again once the table takes writes carries the name through.
    db().execute("DROP TRIGGER " + refuse.trigger);
    shown().clear();
    crm->_add_update_person(true);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(names_everywhere(), std::vector<std::string>(7, "Yeni İsim"));
}

// Runs four saves on the same person: unchanged, another person's name, a new phone, and an add
// while the row is selected.
TEST_F(ContactsTest, EditingKeepsOrTakesNamesAsTheDuplicateRuleAllows) {
    const std::string ali = insert_person("Ali", "1");
    insert_person("Veli", "2");
    crm->update_person_list_display();
    // Counted after the inserts, so that only events from the saves below make a difference.
    const std::size_t before = events().size();

    // Unchanged: saved as such, although the table manager reports false.
    select_person(ali);
    crm->_add_update_person(true);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(app->statuses.back(), "Person 'Ali' updated.");
    // Nothing changed in the row, so nothing is logged although the status line says updated.
    EXPECT_EQ(events().size(), before);

    // Another person's name in any case: refused.
    select_person(ali);
    // "VELI" differs from the stored "Veli" only in case, which is enough to be taken.
    fill_form("VELI", "1");
    crm->_add_update_person(true);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "existing_item");
    EXPECT_EQ(person_name(ali), "Ali");

    // A new phone: the row only, no cascade event.
    shown().clear();
    // Selected anew for each step, so that no step depends on what the one before left in the
    // form.
    select_person(ali);
    fill_form("Ali", "555");
    crm->_add_update_person(true);
    EXPECT_TRUE(shown().empty());
    const Rows evs = events();
    // Exactly one event more: with the name unchanged, the ledgers are not touched.
    ASSERT_EQ(evs.size(), before + 1);
    EXPECT_EQ(evs.back().get("payload")["meta"]["source"].to_text(), "BaseManager.update_item");

    // With the add button a selected row does not matter.
    select_person(ali);
    fill_form("Üçüncü");
    // False means add, so a new person is stored and the selected Ali keeps his name.
    crm->_add_update_person(false);
    EXPECT_EQ(person_name(ali), "Ali");
    EXPECT_EQ(app->statuses.back(), "Person 'Üçüncü' added.");
}

TEST_F(ContactsTest, ListIsSortedByLowerCaseNameAndFilteredByName) {
    insert_person("zeynep", "0555");
    insert_person("Çiğdem", "");
    insert_person("Ahmet", "");
    insert_person("burak", "");
    // Set by SQL to get an address with a line break; it has to be in place before the list is
    // filled.
    db().execute("UPDATE persons SET address = 'Satır 1\nSatır 2' WHERE full_name = 'Ahmet'");
    crm->update_person_list_display();
    // Names are compared by character code after lower-casing, not by the Turkish alphabet: "ç"
    // has a higher code than "z", so Çiğdem comes last.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Ahmet", "burak", "zeynep", "Çiğdem"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"Satır 1", "", "", ""}));

    // Reads the names of the rows that are not hidden, from top to bottom.
    auto visible = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < person_table()->rowCount(); ++r)
            if (!person_table()->isRowHidden(r)) out.push_back(person_table()->item(r, 0)->text().toStdString());
        return out;
    };
    // "AK" becomes "ak", which stands at the end of "burak"; the search matches inside a name and
    // not just at its start.
    crm->_filter_person_list("AK");
    EXPECT_EQ(visible(), (std::vector<std::string>{"burak"}));
    crm->_filter_person_list("0555");  // phones are not searched
    EXPECT_TRUE(visible().empty());
    // Default Unicode lower case, no Turkish rules: I lowers to i, İ to i
    // with a combining dot.
    crm->_filter_person_list("ÇIĞ");
    // "ÇIĞ" lowers to "çiğ", the start of "çiğdem".
    EXPECT_EQ(visible(), (std::vector<std::string>{"Çiğdem"}));
    // The combining dot comes between the "i" and the "ğ", so the text is no longer a part of
    // "çiğdem" and no row matches.
    crm->_filter_person_list("çİĞ");
    EXPECT_TRUE(visible().empty());
    crm->_filter_person_list("");
    EXPECT_EQ(visible().size(), 4u);

    // A refill shows every row again, whatever the search box holds.
    crm->_filter_person_list("zzz");
    // The filter "zzz" had hidden all four rows; filling the list does not apply it again.
    crm->update_person_list_display();
    EXPECT_EQ(visible().size(), 4u);
}

TEST_F(ContactsTest, SelectingFillsTheFormAndClearingEmptiesIt) {
    const std::string id = insert_person("Ali", "0532");
    // Written before the list is filled, so the selection below finds the address and the notes.
    db().execute("UPDATE persons SET address = 'Ev\nİş', notes = 'Not' WHERE id = %s", {id});
    crm->update_person_list_display();
    EXPECT_FALSE(app->widget("update_person_btn")->isEnabled());
    EXPECT_FALSE(app->widget("delete_person_btn")->isEnabled());

    select_person(id);
    EXPECT_EQ(app->line("contact_full_name_entry")->text(), "Ali");
    EXPECT_EQ(app->line("contact_phone_entry")->text(), "0532");
    // The form gets the whole address with its line break, unlike the list, which shows one line.
    EXPECT_EQ(text_edit("contact_address_text_edit")->toPlainText(), "Ev\nİş");
    EXPECT_EQ(text_edit("contact_notes_text_edit")->toPlainText(), "Not");
    EXPECT_TRUE(app->widget("update_person_btn")->isEnabled());
    EXPECT_TRUE(app->widget("delete_person_btn")->isEnabled());

    crm->_clear_person_form();
    EXPECT_EQ(app->line("contact_full_name_entry")->text(), "");
    EXPECT_EQ(text_edit("contact_notes_text_edit")->toPlainText(), "");
    // Clearing also drops the selection, so a later save or delete cannot act on a person who is
    // no longer in the form.
    EXPECT_TRUE(person_table()->selectedItems().isEmpty());
    EXPECT_FALSE(app->widget("update_person_btn")->isEnabled());
    EXPECT_FALSE(app->widget("delete_person_btn")->isEnabled());
}

// Goes through the checks in turn: a selection is needed, then no unpaid debt, and only then is
// the question asked.
TEST_F(ContactsTest, DeletingRefusesWithoutSelectionOrWithUnpaidDebts) {
    const std::string id = insert_person("Borçlu");
    crm->update_person_list_display();
    crm->_delete_person();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "warning");
    EXPECT_EQ(shown()[0].text, "no_selection");

    const std::string debt_id = new_id();
    // The debt names the person in capitals. It still blocks the delete, so the check ignores case
    // just as the rename does. A debt of the shop to the person counts too, not only one owed by
    // the person.
    db().execute("INSERT INTO debt_records (id, profile_id, person_full_name, record_type, is_paid) "
                 "VALUES (%s, %s, 'BORÇLU', 'Payable', 0)",
                 {debt_id, profile_});
    shown().clear();
    select_person(id);
    crm->_delete_person();
    ASSERT_EQ(shown().size(), 1u);
    // The only message is the refusal; the question is not asked while a debt is open.
    EXPECT_EQ(shown()[0].text, "Cannot delete person with active debt/credit records.");
    EXPECT_EQ(person_name(id), "Borçlu");

    // Once paid, the question comes; No changes nothing.
    db().execute("UPDATE debt_records SET is_paid = 1 WHERE id = %s", {debt_id});
    shown().clear();
    // False answers No to the question that now comes up.
    prompter.answers.push_back(false);
    // The row is still selected from the refused attempt, so no new selection is needed.
    crm->_delete_person();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, "question");
    EXPECT_EQ(shown()[0].title, "delete_person");
    EXPECT_EQ(shown()[0].text, "'Borçlu' - confirm_delete_prompt");
    // After a No the row is not marked, and the form below still shows the person.
    EXPECT_EQ(db().fetch_one("SELECT is_deleted FROM persons WHERE id = %s", {id})->get("is_deleted").to_number(), 0);
    EXPECT_EQ(app->line("contact_full_name_entry")->text(), "Borçlu");
}

TEST_F(ContactsTest, DeletingMarksThePersonAndClearsThePickLists) {
    const std::string id = insert_person("Ali");
    insert_person("Veli");
    insert_line("Ali", "2026-03-01 10:00:00", "TRY", 5, 0);
    crm->update_person_list_display();
    // The pick-lists are filled separately from the table, and "Ali" must be in them before it can
    // be chosen.
    crm->update_person_comboboxes();
    app->combo("acc_search_combo")->setCurrentText("Ali");
    app->combo("transfer_customer_select_combo")->setCurrentIndex(1);

    select_person(id);
    prompter.answers.push_back(true);
    crm->_delete_person();

    // Deleting sets a mark on the row and does not remove it.
    EXPECT_EQ(db().fetch_one("SELECT is_deleted FROM persons WHERE id = %s", {id})->get("is_deleted").to_number(), 1);
    EXPECT_EQ(history_->get_all_by_person("Ali").size(), 1u);  // the ledgers keep the name
    EXPECT_EQ(column(0), (std::vector<std::string>{"Veli"}));
    // The chosen name is no longer on offer, so the box falls back to blank and does not keep
    // showing a deleted person.
    EXPECT_EQ(app->combo("acc_search_combo")->currentText(), "");
    EXPECT_EQ(items_of(app->combo("acc_search_combo")), (std::vector<std::string>{"", "Veli"}));
    EXPECT_EQ(app->statuses.back(), "Person 'Ali' deleted.");
    EXPECT_EQ(app->line("contact_full_name_entry")->text(), "");
    // The account table is told to refresh, once, since it may have been showing the deleted
    // person.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_current_account_table"}));
}

TEST_F(ContactsTest, ADeleteThatChangesNoRowIsNotReportedAsDone) {
    const std::string id = insert_person("Ali");
    crm->update_person_list_display();
    select_person(id);
    // A delete is an update of the mark, so refusing updates is what makes it fail.
    FailingWrites refuse("persons", "UPDATE");
    prompter.answers.push_back(true);
    crm->_delete_person();
    // The question comes first, then the error; the Yes alone does not count as done.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].kind, "critical");
    EXPECT_EQ(shown()[1].text, "Kişi silinemedi: Ali");
    EXPECT_TRUE(app->statuses.empty());
    EXPECT_TRUE(app->calls.empty());
}

// Builds a second host and manager over a data manager that combines branches, next to the ones
// from the fixture. The same person can be listed and selected there but not deleted.
TEST_F(ContactsTest, AllBranchesViewRefusesTheDelete) {
    const std::string id = insert_person("Ali");
    // One branch is enough: the refusal comes from the combined view itself and not from the
    // number of branches in it.
    db::AggregateDataManager all({profile_}, {{profile_, profile_name_}}, &db());
    FakeHost boss(all);
    build_crm_widgets(boss);
    CRMManager boss_crm(boss.screen);
    attach(boss, boss_crm);
    boss_crm.update_person_list_display();
    // Named in full because the fixture's own select_person() works on the fixture's screen and
    // takes no host.
    crm::test::select_person(boss, id);
    // A Yes is ready, so a missing answer cannot be the reason that nothing is deleted.
    prompter.answers.push_back(true);
    // The error leaves _delete_person() as an exception and is not turned into a message there, so
    // the caller has to deal with it.
    EXPECT_THROW(boss_crm._delete_person(), PermissionError);
    // Read through the fixture's own connection, which shows that the refusal came before the row
    // was marked.
    EXPECT_EQ(db().fetch_one("SELECT is_deleted FROM persons WHERE id = %s", {id})->get("is_deleted").to_number(), 0);
    EXPECT_TRUE(boss.statuses.empty());
}

}  // namespace
}  // namespace varnek::crm::test
