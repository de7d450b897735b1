// Carrying a person's new name through the ledgers on the caller's cursor.

#include <gtest/gtest.h>

#include "crm_db_fixture.h"
#include "modules/crm/rename_cascade.h"

namespace varnek::crm::test {
namespace {

using RenameCascadeTest = CrmDbTest;

int rename(db::BaseDBAdapter& db, const std::string& profile, const std::string& from, const std::string& to) {
    return db.transaction([&](db::Cursor& c) { return carry_person_rename(db, c, profile, from, to, "test"); });
}

TEST_F(RenameCascadeTest, APersonWithoutRowsChangesNothingAndQueuesNothing) {
    insert_line("Başka", "2026-03-01 10:00:00", "TRY", 1, 0);
    const std::size_t before = events().size();
    EXPECT_EQ(rename(db(), profile_, "Kimse", "Yeni"), 0);
    EXPECT_EQ(events().size(), before);
    EXPECT_EQ(history_->get_all_by_person("Başka").size(), 1u);
}

TEST_F(RenameCascadeTest, OnlyTheProfilesRowsAreCarried) {
    const std::string other = add_profile("Diğer " + new_id());
    insert_line("Ali", "2026-03-01 10:00:00", "TRY", 1, 0);
    db().execute("INSERT INTO customer_history_events (id, profile_id, person_full_name) VALUES (%s, %s, 'Ali')",
                 {new_id(), other});
    db().execute("INSERT INTO sales (id, profile_id, customer_full_name) VALUES (%s, %s, 'Ali')", {new_id(), other});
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
    EXPECT_TRUE(events(other).empty());
}

}  // namespace
}  // namespace varnek::crm::test
