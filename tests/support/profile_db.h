#pragma once
// The profile database of the tests: one schema of the private test server
// per test binary, and a fresh store profile with its data context per
// test, so tests never see each other's rows. Test folders derive their
// fixtures from ProfileDbTest and add the helpers of their own area.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/db/data_manager.h"
#include "core/db_adapters/base_db_adapter.h"

namespace varnek::test {

// The adapter over this binary's schema, connected on first use.
db::BaseDBAdapter& profile_db();

// A new random UUID as 36-character text.
std::string new_id();

// A profile row written directly; returns its id.
std::string add_profile(db::BaseDBAdapter& db, const std::string& name, int is_active = 1, int is_deleted = 0);

class ProfileDbTest : public ::testing::Test {
protected:
    // `change_capture` turns the cloud account record on for each test (so
    // every write of the table managers queues its change event) and off
    // again after it.
    explicit ProfileDbTest(bool change_capture = false) : change_capture_(change_capture) {}

    static db::BaseDBAdapter& db() { return profile_db(); }

    void SetUp() override;
    void TearDown() override;

    // A live profile named "Şube <id>"; returns its id.
    static std::string new_profile();
    static std::string add_profile(const std::string& name, int is_active = 1, int is_deleted = 0) {
        return varnek::test::add_profile(db(), name, is_active, is_deleted);
    }

    // The test's profile: its id, its name ("Şube <id>") and its data
    // context.
    std::string profile_;
    std::string profile_name_;
    std::unique_ptr<db::DataManager> data_;

private:
    bool change_capture_;
};

}  // namespace varnek::test
