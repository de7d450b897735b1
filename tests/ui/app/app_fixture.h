#pragma once
// Start-up screens over the real test server: every test gets a schema of
// its own, since the profile dialog lists every profile it finds.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/auth/auth_repository.h"
#include "core/db_adapters/base_db_adapter.h"
#include "support/fake_prompter.h"
#include "support/profile_db.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::app::test {

class AppDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = varnek::test::unique_schema("app");
        db_ = varnek::test::make_test_adapter(schema_);
    }
    void TearDown() override { db_->close(); }

    db::BaseDBAdapter& db() { return *db_; }

    std::string add_profile(const std::string& name, int active = 1, int deleted = 0) {
        return varnek::test::add_profile(db(), name, active, deleted);
    }
    void lock_profile(const std::string& id, const std::string& password) {
        auth::AuthRepository(db(), id).set_profile_password(password);
    }
    bool profile_exists(const std::string& id) {
        return db().fetch_one("SELECT id FROM profiles WHERE id = %s", {id}).has_value();
    }

    // Exactly one box was shown, of this kind, title and text.
    void expect_one_box(const std::string& kind, const std::string& title, const std::string& text) {
        ASSERT_EQ(prompter_.shown.size(), 1u);
        EXPECT_EQ(prompter_.shown[0].kind, kind);
        EXPECT_EQ(prompter_.shown[0].title, title);
        EXPECT_EQ(prompter_.shown[0].text, text);
    }

    std::string schema_;
    std::unique_ptr<db::BaseDBAdapter> db_;
    varnek::test::FakePrompter prompter_;
};

}  // namespace varnek::app::test
