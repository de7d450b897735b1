#pragma once
// Shared set-up of the data-layer tests: one connected adapter per suite in
// its own schema, a fresh store profile per test, the cloud account record
// switched on or off, and the profile's queued change events.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/db/db.h"
#include "core/value.h"
#include "support/test_env.h"

namespace varnek::test {

// The adapter of a suite (made on first use, schema unique to the suite).
db::BaseDBAdapter& suite_adapter(const std::string& suite);

// Stores or removes the cloud account record that turns capture on.

class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::BaseDBAdapter& adapter() { return *db_; }
    // Inserts a live profile and returns its id.
    std::string add_profile(const std::string& name);
    // The change events of a profile in queue order, payload parsed under
    // "payload".
    Rows events(const std::string& profile_id);
    Rows events() { return events(profile_id_); }

    db::BaseDBAdapter* db_ = nullptr;
    std::string profile_name_;
    std::string profile_id_;
    std::unique_ptr<db::DataManager> dm_;
};

}  // namespace varnek::test
