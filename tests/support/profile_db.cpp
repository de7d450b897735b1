/*
 * Gives the tests one shared adapter and keeps them apart by a random profile id, not by deleting
 * rows: TearDown leaves the rows in place.
 */
#include "support/profile_db.h"

#include "core/db_mysql/random_id.h"
#include "support/test_database.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::test {

db::BaseDBAdapter& profile_db() {
    // A function-local static, so the schema name is chosen and the connection made once; if that
    // throws, the next call tries again.
    static std::unique_ptr<db::BaseDBAdapter> adapter = make_test_adapter(unique_schema("profile"));
    return *adapter;
}

std::string new_id() { return db::new_uuid4(); }

std::string add_profile(db::BaseDBAdapter& db, const std::string& name, int is_active, int is_deleted) {
    const std::string id = new_id();
    db.execute("INSERT INTO profiles (id, name, is_active, is_deleted) VALUES (%s, %s, %s, %s)",
               {id, name, is_active, is_deleted});
    return id;
}

void ProfileDbTest::SetUp() {
    if (change_capture_) set_profile_sync(true);
    profile_ = new_profile();
    // The name contains the id, so the DataManager, which receives the name, gets one unique to
    // this test.
    profile_name_ = "Şube " + profile_;
    data_ = std::make_unique<db::DataManager>(profile_name_, &db());
}

void ProfileDbTest::TearDown() {
    if (change_capture_) set_profile_sync(false);
}

std::string ProfileDbTest::new_profile() {
    const std::string id = new_id();
    // is_active and is_deleted are left to the column defaults.
    db().execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {id, "Şube " + id});
    return id;
}

}  // namespace varnek::test
