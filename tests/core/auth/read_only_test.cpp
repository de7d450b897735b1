// Over the all-branches context the user repository only reads.

#include <gtest/gtest.h>

#include <functional>

#include "auth_fixture.h"
#include "core/db/data_manager.h"

namespace varnek::auth::test {
namespace {

// Holds no $ separator, unlike the "a$b" hashes in the other tests. The last test stores it both
// as a user's hash and as the profile's, so a rewrite during a check would show.
constexpr const char* kGizliMd5 = "ff170e1b84b05183c67ae78519b35506";  // MD5 of "gizli"

using ReadOnly = AuthDbTest;

TEST_F(ReadOnly, ConstructionWritesNothing) {
    // A profile without an admin, a lone admin elsewhere with a hash, and
    // password rows to publish: a writable repository would change all three.
    const std::string other = new_profile();
    const std::string lone = insert_user(other, {.username = "admin", .full_name = "Y", .password_hash = "a$b", .role = "admin"});
    put_setting(profile_, "password_enabled", "1", "bool");

    // Both profile ids are real and non-empty, so it is the mode argument that makes these two
    // views read-only.
    AuthRepository view(db(), profile_, AuthRepository::Mode::ReadOnly);
    AuthRepository lone_view(db(), other, AuthRepository::Mode::ReadOnly);
    EXPECT_TRUE(view.read_only());
    // The profile still has no users; a writable construction would have inserted the default
    // admin here.
    EXPECT_TRUE(users_of(profile_).empty());
    EXPECT_EQ(user_row(lone).get("password_hash"), Value("a$b"));
    EXPECT_TRUE(events(profile_).empty());
    EXPECT_TRUE(events(other).empty());

    // An empty profile id is the all-branches view too.
    AuthRepository empty(db(), "");
    EXPECT_TRUE(empty.read_only());
}

TEST_F(ReadOnly, WritesAreRefusedBeforeAnyStatement) {
    { AuthRepository writable(db(), profile_); }
    const std::string staff = insert_user(profile_, {.username = "k", .full_name = "K", .password_hash = "a$b"});
    const Rows users_before = users_of(profile_);
    // The writable construction above queued an event for the default admin it added. It has to
    // go, or the check for an empty queue at the end would see it.
    clear_events(profile_);
    AuthRepository view(db(), profile_, AuthRepository::Mode::ReadOnly);

    const Map data{{"username", "x"}, {"name", "X"}, {"password_hash", "c$d"}};
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string message;
    };
    // The profile already has its admin, so ensure_default_admin would find nothing to add. It is
    // refused all the same, so the refusal does not depend on what the table holds.
    const Case cases[] = {
        {"create_user", [&] { view.create_user(data); }, db::READ_ONLY_ADD_MESSAGE},
        {"create_staff", [&] { view.create_staff(data); }, db::READ_ONLY_ADD_MESSAGE},
        {"update_user", [&] { view.update_user(staff, data); }, db::READ_ONLY_UPDATE_MESSAGE},
        {"delete_user", [&] { view.delete_user(staff); }, db::READ_ONLY_DELETE_MESSAGE},
        {"set_profile_password", [&] { view.set_profile_password("gizli"); }, db::READ_ONLY_UPDATE_MESSAGE},
        {"clear_profile_password", [&] { view.clear_profile_password(); }, db::READ_ONLY_UPDATE_MESSAGE},
        {"ensure_default_admin", [&] { view.ensure_default_admin(); }, db::READ_ONLY_ADD_MESSAGE},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the test. An
        // exception other than PermissionError is not caught here and ends the test.
        try {
            c.write();
            ADD_FAILURE() << c.name << " was not refused";
        } catch (const PermissionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
    EXPECT_EQ(users_of(profile_), users_before);
    EXPECT_FALSE(setting_row(profile_, "password_enabled"));
    EXPECT_TRUE(events(profile_).empty());
    EXPECT_TRUE(auth_log().empty()) << "refusals are not logged as failed writes";

    // Unlike the writes above, log_audit does not throw in this mode: it returns normally and
    // leaves no row.
    view.log_audit("patron", "VIEW", "users", staff);
    EXPECT_TRUE(db().fetch_all("SELECT id FROM audit_logs WHERE profile_id = %s", {profile_}).empty());
}

TEST_F(ReadOnly, ReadsAndChecksStillWorkAndLegacyValuesStay) {
    const std::string staff = insert_user(profile_, {.username = "k", .full_name = "K", .password_hash = kGizliMd5});
    put_setting(profile_, "password_enabled", "1", "bool");
    put_setting(profile_, "password_hash", kGizliMd5);
    AuthRepository view(db(), profile_, AuthRepository::Mode::ReadOnly);

    EXPECT_TRUE(view.has_admin_password());
    EXPECT_TRUE(view.verify_profile_password("gizli"));
    EXPECT_FALSE(view.verify_profile_password("yanlis"));
    EXPECT_TRUE(view.verify_credentials(staff, "gizli"));
    // The successful checks above must leave both stored values as they were, even though they are
    // in the old form.
    EXPECT_EQ(user_row(staff).get("password_hash"), Value(kGizliMd5));
    EXPECT_EQ(setting_row(profile_, "password_hash")->get("setting_value"), Value(kGizliMd5));
    // One user, not two: no default admin was added beside the inserted one.
    EXPECT_EQ(view.get_all_users().size(), 1u);
    EXPECT_TRUE(events(profile_).empty());
}

}  // namespace
}  // namespace varnek::auth::test
