#pragma once
// One schema for the user repository tests of this binary; every test works
// in a store profile of its own, so tests never see each other's rows.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/auth/auth_repository.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/logging.h"
#include "core/value.h"

namespace varnek::auth::test {

// One captured change event, its payload decoded.
struct QueuedEvent {
    std::string transaction_uuid;
    std::string table_name;
    std::string action_type;
    std::string record_id;
    Value before;
    Value after;
    Map meta;
};

class AuthDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static db::BaseDBAdapter& db();
    // Change capture writes events only while a cloud account is stored.
    static void enable_profile_sync(bool on);

    // A fresh store profile for the test.
    std::string new_profile();
    // A users row written directly; created_at orders users, so tests that
    // depend on the order give it explicitly.
    struct UserSpec {
        std::string username;
        std::string full_name;
        std::optional<std::string> password_hash = std::string();
        std::string role = "employee";
        int is_active = 1;
        int is_deleted = 0;
        std::string created_at = "2024-01-01 10:00:00";
    };
    std::string insert_user(const std::string& profile_id, const UserSpec& user);
    void put_setting(const std::string& profile_id, const std::string& key, const std::optional<std::string>& value,
                     const std::string& type = "str");

    Row user_row(const std::string& user_id);
    Rows users_of(const std::string& profile_id);
    std::optional<Row> setting_row(const std::string& profile_id, const std::string& key);
    // The change events of the profile, in queue order.
    std::vector<QueuedEvent> events(const std::string& profile_id);
    std::vector<QueuedEvent> events(const std::string& profile_id, const std::string& table_name);
    void clear_events(const std::string& profile_id);
    // A trigger that fails the given statement kind on a table while the
    // condition holds; dropped when the test ends.
    // Returns the trigger's name.
    std::string fail_when(const std::string& table, const std::string& timing_event, const std::string& condition);
    // Any trigger, dropped when the test ends.
    void create_trigger(const std::string& name, const std::string& rest_of_statement);
    // The lines the user repository logged during this test.
    std::vector<std::string> auth_log() const;
    void clear_log() { records_.clear(); }

    std::string profile_;  // the profile made by SetUp

private:
    std::vector<std::string> triggers_;
    std::vector<LogRecord> records_;
    int sink_ = -1;

public:
    void TearDown() override;
};

}  // namespace varnek::auth::test
