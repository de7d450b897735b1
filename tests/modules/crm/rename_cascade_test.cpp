// Carrying a person's new name through the ledgers on the caller's cursor.

#include <gtest/gtest.h>

#include "crm_db_fixture.h"
#include "modules/crm/rename_cascade.h"

namespace varnek::crm::test {
namespace {

using RenameCascadeTest = CrmDbTest;

// Runs the carry inside a transaction of its own and returns the number of rows it reports as
// changed. "test" is the source text given to the carry.
int rename(db::BaseDBAdapter& db, const std::string& profile, const std::string& from, const std::string& to) {
    return db.transaction([&](db::Cursor& c) { return carry_person_rename(db, c, profile, from, to, "test"); });
}

TEST_F(RenameCascadeTest, APersonWithoutRowsChangesNothingAndQueuesNothing) {
    // A line of somebody else, to show that a rename matching nobody leaves other people's rows
    // alone.
    insert_line("Başka", "2026-03-01 10:00:00", "TRY", 1, 0);
    // Counted after the insert, so an event that insert_line may have queued is not mistaken for
    // one of the rename.
    const std::size_t before = events().size();
    EXPECT_EQ(rename(db(), profile_, "Kimse", "Yeni"), 0);
    EXPECT_EQ(events().size(), before);
    EXPECT_EQ(history_->get_all_by_person("Başka").size(), 1u);
}

TEST_F(RenameCascadeTest, OnlyTheProfilesRowsAreCarried) {
    // A second profile with the same person name. The new id in its name keeps it distinct between
    // runs.
    const std::string other = add_profile("Diğer " + new_id());
    insert_line("Ali", "2026-03-01 10:00:00", "TRY", 1, 0);
    db().execute("INSERT INTO customer_history_events (id, profile_id, person_full_name) VALUES (%s, %s, 'Ali')",
                 {new_id(), other});
    db().execute("INSERT INTO sales (id, profile_id, customer_full_name) VALUES (%s, %s, 'Ali')", {new_id(), other});
    // Three rows name "Ali", but two of them belong to the other profile, so the result is 1.
    EXPECT_EQ(rename(db(), profile_, "Ali", "Ali Can"), 1);
    EXPECT_EQ(history_->get_all_by_person("Ali Can").size(), 1u);
    EXPECT_EQ(db().fetch_all("SELECT id FROM customer_history_events WHERE profile_id = %s AND person_full_name = "
                             "'Ali'",
                             {other})
                  .size(),
              1u);
    EXPECT_EQ(db().fetch_all("SELECT id FROM sales WHERE profile_id = %s AND customer_full_name = 'Ali'", {other})
                  .size(),
              1u);
    // The other profile's rows were inserted by plain SQL, so an event found here would come from
    // the rename.
    EXPECT_TRUE(events(other).empty());
}

// Saving the contacts form: the person row and the carried name commit
// together, and the outcome tells a save from one with nothing to write.
TEST_F(RenameCascadeTest, SavingAPersonCarriesANewNameOrReportsWhyNothingWasSaved) {
    const std::string id = insert_person("Ali", "111");
    insert_line("Ali", "2026-03-01 10:00:00", "TRY", 1, 0);
    // A complete form on each call, so a step differs from the one before just in name or phone.
    auto form = [](const std::string& name, const std::string& phone) {
        return Map{{"full_name", name}, {"phone_number", phone}, {"address", ""}, {"notes", ""}};
    };
    const std::string source = "CRMManager._add_update_person";

    // Outcomes in turn: the same values write nothing, a new phone number is saved, and an id that
    // has no person gives NotSaved.
    EXPECT_EQ(save_person_carrying_rename(*persons_, id, form("Ali", "111"), source), PersonSaveOutcome::Unchanged);
    EXPECT_EQ(save_person_carrying_rename(*persons_, id, form("Ali", "222"), source), PersonSaveOutcome::Saved);
    EXPECT_EQ(history_->get_all_by_person("Ali").size(), 1u);  // same name: nothing carried
    EXPECT_EQ(save_person_carrying_rename(*persons_, new_id(), form("Veli", "1"), source), PersonSaveOutcome::NotSaved);

    // Taken after the phone change, so the two further events belong to the rename alone.
    const std::size_t before = events().size();
    EXPECT_EQ(save_person_carrying_rename(*persons_, id, form("Ali Can", "222"), source), PersonSaveOutcome::Saved);
    EXPECT_EQ(history_->get_all_by_person("Ali Can").size(), 1u);
    const Rows after = events();
    ASSERT_EQ(after.size(), before + 2);  // the person row, then the carried line
    // The carried line's event names the source passed by the caller.
    EXPECT_EQ(after.back().get("payload")["meta"]["source"].to_text(), source);

    // A carried table that refuses the write leaves the old name everywhere.
    db().execute("CREATE TRIGGER refuse_rename BEFORE UPDATE ON customer_history_events FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'");
    // The person row is written before the lines, so by the time the trigger raises its error the
    // new name and phone are already in the open transaction and have to be undone with it.
    EXPECT_THROW(save_person_carrying_rename(*persons_, id, form("Veli", "333"), source), DatabaseError);
    // The trigger belongs to the table, not to this test, and would refuse later updates if it
    // stayed.
    db().execute("DROP TRIGGER refuse_rename");
    const auto person = persons_->find_by_id(id);
    ASSERT_TRUE(person.has_value());
    EXPECT_EQ(person->text("full_name"), "Ali Can");
    // Still 222 and not 333: the person's own update was rolled back along with the carry.
    EXPECT_EQ(person->text("phone_number"), "222");
    EXPECT_EQ(history_->get_all_by_person("Ali Can").size(), 1u);
}

}  // namespace
}  // namespace varnek::crm::test
