/*
 * Gives each database test its suite's adapter, a new profile and an open data manager. SetUp
 * inserts the profile before opening the manager, which looks it up by name. TearDown only
 * switches capture off, so rows stay in the suite's schema and tests are kept apart by profile id.
 */
#include "db_fixture.h"

#include <filesystem>
#include <map>

#include "core/config/app_config.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "core/tenant_manager.h"
#include "support/test_database.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::test {

db::BaseDBAdapter& suite_adapter(const std::string& suite) {
    static std::map<std::string, std::unique_ptr<db::BaseDBAdapter>> adapters;
    // The static map keeps adapters for the whole process, so later tests of a suite reuse the
    // connection.
    auto& slot = adapters[suite];
    if (!slot) slot = make_test_adapter(unique_schema(suite));
    return *slot;
}


void DbTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    db_ = &suite_adapter(info->test_suite_name());
    set_profile_sync(true);
    profile_name_ = std::string("Şube ") + info->name();
    profile_id_ = add_profile(profile_name_);
    dm_ = std::make_unique<db::DataManager>(profile_name_, db_);
}

void DbTest::TearDown() { set_profile_sync(false); }

std::string DbTest::add_profile(const std::string& name) {
    const std::string id = db::new_uuid4();
    db_->execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {id, name});
    return id;
}

Rows DbTest::events(const std::string& profile_id) {
    // Events without a profile_id in their payload do not match.
    Rows rows = db_->fetch_all(
        "SELECT * FROM local_sync_queue WHERE JSON_VALUE(payload_json, '$.profile_id') = %s ORDER BY id",
        {profile_id});
    for (auto& row : rows) row.set("payload", json::parse(row.get("payload_json").to_text()));
    return rows;
}

}  // namespace varnek::test
