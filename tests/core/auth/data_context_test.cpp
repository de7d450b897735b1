// The repository over the data contexts and the settings store of the
// data layer.

#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"

namespace varnek::auth::test {
namespace {

using OverDataContext = AuthDbTest;

// The profile has to exist, because the optional row is dereferenced unchecked.
std::string name_of(db::BaseDBAdapter& db, const std::string& profile_id) {
    return db.fetch_one("SELECT name FROM profiles WHERE id = %s", {profile_id})->get("name").to_text();
}

// The read-only view comes first on purpose: once the writing repository has been constructed, the
// profile has a user and the emptiness check would mean nothing.
TEST_F(OverDataContext, ProfileContextWritesAndAllBranchesContextDoesNot) {
    const std::string name = name_of(db(), profile_);
    // One profile is enough here; the aggregate context stays read-only even when it covers a
    // single branch.
    db::AggregateDataManager all_branches({profile_}, {{profile_, name}}, &db());
    AuthRepository view(all_branches);
    EXPECT_TRUE(view.read_only());
    EXPECT_TRUE(users_of(profile_).empty());

    db::DataManager context(name, &db());
    AuthRepository repo(context);
    EXPECT_FALSE(repo.read_only());
    // The one user is the admin that construction adds to an empty profile.
    EXPECT_EQ(users_of(profile_).size(), 1u);
}

TEST_F(OverDataContext, PasswordSavedByTheSettingsStoreIsRead) {
    db::DataManager context(name_of(db(), profile_), &db());
    AuthRepository repo(context);
    repo.set_profile_password("gizli");
    const std::string hash = repo.get_profile_password_state().hash;

    // The settings screen keeps the rows in its own JSON form afterwards.
    db::SettingsManager settings(context);
    // These calls overwrite the two rows the repository has just written, so the same password is
    // now held in another textual form.
    settings.set_setting("password_enabled", true);
    settings.set_setting("password_hash", hash);
    // Guards the premise: if the store kept plain text, the checks below would pass without
    // touching the JSON reading.
    ASSERT_NE(setting_row(profile_, "password_hash")->get("setting_value"), Value(hash)) << "stored as JSON";

    // A new repository shows that the state comes from the stored rows and not from the object
    // that set the password.
    AuthRepository again(context);
    EXPECT_EQ(again.get_profile_password_state(), (ProfilePasswordState{true, hash}));
    EXPECT_TRUE(again.has_admin_password());
    EXPECT_TRUE(again.verify_profile_password("gizli"));
    EXPECT_FALSE(again.verify_profile_password("yanlis"));
}

}  // namespace
}  // namespace varnek::auth::test
