#pragma once
// The profile dialogs over the real test server: every test gets a schema
// of its own, since both dialogs list every profile they find, and a
// scripted prompter.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"
#include "support/fake_prompter.h"
#include "support/profile_db.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::ui::test {

class ProfilesDbTest : public ::testing::Test {
protected:
    void SetUp() override { db_ = varnek::test::make_test_adapter(varnek::test::unique_schema("profiles")); }
    // A test skipped before SetUp made no adapter.
    void TearDown() override {
        if (db_) db_->close();
    }

    db::BaseDBAdapter& db() { return *db_; }
    std::string add_profile(const std::string& name, int active = 1, int deleted = 0) {
        return varnek::test::add_profile(db(), name, active, deleted);
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& s : prompter_.shown) out.push_back(s.kind);
        return out;
    }
    // Exactly one box was shown, of this kind, title and text.
    void expect_one_box(const std::string& kind, const std::string& title, const std::string& text) {
        ASSERT_EQ(prompter_.shown.size(), 1u);
        EXPECT_EQ(prompter_.shown[0].kind, kind);
        EXPECT_EQ(prompter_.shown[0].title, title);
        EXPECT_EQ(prompter_.shown[0].text, text);
    }

    std::unique_ptr<db::BaseDBAdapter> db_;
    varnek::test::FakePrompter prompter_;
};

}  // namespace varnek::ui::test
