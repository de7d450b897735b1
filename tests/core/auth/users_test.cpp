// The default admin, the active users, the passwordless start, the
// lookups and the audit log, against the real server.

#include <gtest/gtest.h>

#include "auth_fixture.h"

namespace varnek::auth::test {
namespace {

using Users = AuthDbTest;

// The constructor does the work under test: it adds the admin and queues the matching event. The
// empty password hash, together with no profile password and no other active user, is what lets
// the program open without a login.
TEST_F(Users, NewProfileGetsOneDefaultAdminAndOpensWithoutLogin) {
    AuthRepository repo(db(), profile_);
    const Rows users = users_of(profile_);
    ASSERT_EQ(users.size(), 1u);
    const Row& admin = users.front();
    EXPECT_EQ(admin.get("username"), Value("admin"));
    EXPECT_EQ(admin.get("full_name"), Value("Yönetici"));
    EXPECT_EQ(admin.get("password_hash"), Value(""));
    EXPECT_EQ(admin.get("role"), Value("admin"));
    EXPECT_EQ(admin.get("is_active").as_int(), 1);
    EXPECT_EQ(admin.get("is_deleted").as_int(), 0);

    const auto evs = events(profile_);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].table_name, "users");
    EXPECT_EQ(evs[0].action_type, "ADD");
    EXPECT_EQ(evs[0].record_id, admin.get("id").as_string());
    EXPECT_TRUE(evs[0].before.is_null());
    EXPECT_EQ(evs[0].after["username"], Value("admin"));
    EXPECT_EQ(evs[0].meta.get("source"), Value("AuthRepository.ensure_default_admin"));

    const auto boot = repo.get_passwordless_bootstrap_user();
    ASSERT_TRUE(boot);
    // The comparison is with a whole map, so a further key, such as the password hash, would fail
    // it.
    EXPECT_EQ(*boot, (Map{{"id", admin.get("id")}, {"username", "admin"}, {"full_name", "Yönetici"}, {"role", "admin"}}));
    EXPECT_TRUE(repo.can_passwordless_login(admin.get("id").as_string()));

    AuthRepository again(db(), profile_);
    EXPECT_EQ(users_of(profile_).size(), 1u);
    EXPECT_EQ(events(profile_).size(), 1u) << "a second construction writes nothing";
}

// The constructor asks whether an admin exists that is not deleted; whether it is active does not
// matter. A deleted admin therefore gets a replacement beside it, giving two rows, while an
// inactive one blocks the default admin.
TEST_F(Users, DefaultAdminFollowsDeletedButNotInactiveAdmins) {
    insert_user(profile_, {.username = "old", .full_name = "Eski", .role = "admin", .is_deleted = 1});
    AuthRepository repo(db(), profile_);
    EXPECT_EQ(users_of(profile_).size(), 2u) << "a soft-deleted admin is replaced";

    const std::string other = new_profile();
    insert_user(other, {.username = "sleeper", .full_name = "Pasif", .role = "admin", .is_active = 0});
    AuthRepository inactive(db(), other);
    EXPECT_EQ(users_of(other).size(), 1u) << "an inactive admin still counts";
    // With its one admin inactive, this profile has no active user at all. There is nobody to
    // start as, and no default admin was added to fill the gap.
    EXPECT_FALSE(inactive.get_passwordless_bootstrap_user());
    EXPECT_TRUE(inactive.get_active_users().empty());
}

// A lone active admin in a profile without a password has its hash emptied on construction, and
// the change is queued as one UPDATE with both images. In the second profile an active staff
// member exists, so the hash stays and there is no passwordless start.
TEST_F(Users, LoneAdminLosesItsPasswordUnlessStaffIsActive) {
    const std::string admin = insert_user(profile_, {.username = "admin", .full_name = "Y", .password_hash = "abc$def", .role = "admin"});
    AuthRepository repo(db(), profile_);
    EXPECT_EQ(user_row(admin)["password_hash"], Value(""));
    const auto evs = events(profile_, "users");
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].action_type, "UPDATE");
    EXPECT_EQ(evs[0].before["password_hash"], Value("abc$def"));
    EXPECT_EQ(evs[0].after["password_hash"], Value(""));
    EXPECT_EQ(evs[0].meta.get("source"), Value("AuthRepository._normalize_passwordless_admin_state"));

    const std::string other = new_profile();
    const std::string kept = insert_user(other, {.username = "admin", .full_name = "Y", .password_hash = "abc$def", .role = "admin"});
    insert_user(other, {.username = "kasa", .full_name = "Kasiyer"});
    AuthRepository with_staff(db(), other);
    EXPECT_EQ(user_row(kept)["password_hash"], Value("abc$def"));
    EXPECT_FALSE(with_staff.get_passwordless_bootstrap_user());
}

// User names are compared trimmed and without case, so "Admin" and " admin " are one user. The
// creation dates are a day apart to settle which of the two is kept: the earlier one.
TEST_F(Users, AdminsDifferingOnlyInCaseCountAsOne) {
    const std::string first = insert_user(
        profile_, {.username = "Admin", .full_name = "Birinci", .role = "admin", .created_at = "2024-01-01 09:00:00"});
    const std::string second = insert_user(profile_, {.username = " admin ",
                                                      .full_name = "İkinci",
                                                      .password_hash = "abc$def",
                                                      .role = "admin",
                                                      .created_at = "2024-01-02 09:00:00"});
    AuthRepository repo(db(), profile_);
    // Both rows are active and listed; it is the unique list that drops the second.
    EXPECT_EQ(repo.get_active_users().size(), 2u);
    const Rows unique = repo.get_unique_active_users();
    ASSERT_EQ(unique.size(), 1u);
    EXPECT_EQ(unique[0].get("id"), Value(first));

    const auto boot = repo.get_passwordless_bootstrap_user();
    ASSERT_TRUE(boot);
    EXPECT_EQ((*boot).get("id"), Value(first));
    EXPECT_TRUE(repo.can_passwordless_login(first));
    // The start is tied to the kept user's id. The duplicate is refused, though it counts as the
    // same login name.
    EXPECT_FALSE(repo.can_passwordless_login(second));
    EXPECT_EQ(user_row(second)["password_hash"], Value("abc$def")) << "only the kept user is normalised";
}

// Lowering ASCII letters alone would turn "ŞEF" into "Şef", which still differs from "şef" and
// would leave two users. The fold has to cover letters outside ASCII.
TEST_F(Users, UnicodeLoginNamesFoldForDeduplication) {
    insert_user(profile_, {.username = "ŞEF", .full_name = "A", .role = "admin", .created_at = "2024-01-01 09:00:00"});
    insert_user(profile_, {.username = "şef", .full_name = "B", .role = "admin", .created_at = "2024-01-02 09:00:00"});
    AuthRepository repo(db(), profile_);
    EXPECT_EQ(repo.get_unique_active_users().size(), 1u);
}

// The start needs a name to show: the full name if there is one, else the login name, else
// "Yönetici". With both fields empty the second case reaches the last step.
TEST_F(Users, BootstrapNameFallsBackToLoginThenDefault) {
    struct Case {
        std::string username;
        std::string full_name;
        std::string expected;
    };
    const Case cases[] = {{"patron", "", "patron"}, {"", "", "Yönetici"}, {"patron", "Ali Usta", "Ali Usta"}};
    for (const auto& c : cases) {
        // Each case needs its own profile, because a second admin under another name would stop
        // the passwordless start.
        const std::string p = new_profile();
        insert_user(p, {.username = c.username, .full_name = c.full_name, .role = "admin"});
        AuthRepository repo(db(), p);
        const auto boot = repo.get_passwordless_bootstrap_user();
        ASSERT_TRUE(boot) << c.expected;
        EXPECT_EQ((*boot).get("full_name"), Value(c.expected));
        EXPECT_EQ((*boot).get("role"), Value("admin"));
    }
}

// Two separate reasons block the start. With two distinct admins there is no single user to
// choose; with a profile password the choice would be clear, but the password has to be asked for.
TEST_F(Users, NoPasswordlessStartWithTwoAdminsOrAProfilePassword) {
    const std::string a = insert_user(profile_, {.username = "a", .full_name = "A", .role = "admin"});
    insert_user(profile_, {.username = "b", .full_name = "B", .role = "admin"});
    AuthRepository two(db(), profile_);
    EXPECT_FALSE(two.get_passwordless_bootstrap_user());
    EXPECT_FALSE(two.can_passwordless_login(a));

    const std::string other = new_profile();
    const std::string lone = insert_user(other, {.username = "admin", .full_name = "Y", .role = "admin"});
    // The enabled flag and the hash are both stored before the repository is built, so the
    // constructor already finds the profile locked.
    put_setting(other, "password_enabled", "1", "bool");
    put_setting(other, "password_hash", "00$00");
    AuthRepository locked(db(), other);
    EXPECT_FALSE(locked.get_passwordless_bootstrap_user());
    EXPECT_FALSE(locked.can_passwordless_login(lone));
}

TEST_F(Users, RoleMustBeExactlyAdminForThePasswordlessStart) {
    // The server compares "Admin" = 'admin' without case, so it counts as
    // the profile's admin and no default admin is added; the passwordless
    // rule takes the role as written and leaves the user alone.
    const std::string odd =
        insert_user(profile_, {.username = "x", .full_name = "X", .password_hash = "abc$def", .role = "Admin"});
    AuthRepository repo(db(), profile_);
    EXPECT_EQ(users_of(profile_).size(), 1u);
    EXPECT_FALSE(repo.get_passwordless_bootstrap_user());
    // A user with the exact role "admin" would have had this hash emptied by the constructor, as
    // in the lone admin test.
    EXPECT_EQ(user_row(odd)["password_hash"], Value("abc$def"));
}

// The repository comes first, so its default admin joins the lists as "Yönetici". The stranger
// shares the user name "zey" with Zeynep but belongs to another profile, so a lookup that ignored
// the profile could return the wrong row.
TEST_F(Users, ListsAndLookups) {
    AuthRepository repo(db(), profile_);
    const std::string zeynep = insert_user(profile_, {.username = "zey", .full_name = "Zeynep"});
    const std::string ahmet = insert_user(profile_, {.username = "ahm", .full_name = "Ahmet", .is_active = 0});
    const std::string gone = insert_user(profile_, {.username = "gone", .full_name = "Berk", .is_deleted = 1});
    const std::string stranger = insert_user(new_profile(), {.username = "zey", .full_name = "Yabancı"});

    const auto names = [](const Rows& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.get("full_name").to_text());
        return out;
    };
    // Passing false brings in inactive users, here Ahmet, but still not the deleted Berk or the
    // stranger. The rows were inserted in another order, so the expected order shows sorting by
    // full name.
    EXPECT_EQ(names(repo.get_all_users(false)), (std::vector<std::string>{"Ahmet", "Yönetici", "Zeynep"}));
    EXPECT_EQ(names(repo.get_all_users()), (std::vector<std::string>{"Yönetici", "Zeynep"}));
    EXPECT_EQ(repo.get_all_users().front().keys(), (std::vector<std::string>{"id", "username", "full_name", "role"}));

    EXPECT_TRUE(repo.get_user_by_id(ahmet)) << "inactive users are found";
    EXPECT_FALSE(repo.get_user_by_id(gone));
    EXPECT_FALSE(repo.get_user_by_id(stranger));
    const auto by_name = repo.get_user_by_username("zey");
    ASSERT_TRUE(by_name);
    EXPECT_EQ((*by_name).get("id"), Value(zeynep));
    // A lookup by name returns a wider row than the lists do: nine columns against four.
    EXPECT_EQ(by_name->size(), 9u);
    EXPECT_FALSE(repo.get_user_by_username("gone"));
}

TEST_F(Users, AuditLogWritesOneRowAndLogsAFailure) {
    AuthRepository repo(db(), profile_);
    repo.log_audit("admin", "LOGIN", "users", "42", "giriş");
    const auto row = db().fetch_one("SELECT * FROM audit_logs WHERE profile_id = %s", {profile_});
    ASSERT_TRUE(row);
    EXPECT_EQ((*row).get("user_name"), Value("admin"));
    EXPECT_EQ((*row).get("details"), Value("giriş"));
    // The call passes no address, and the column is then null instead of an empty string.
    EXPECT_TRUE((*row).get("ip_address").is_null());

    // The trigger's condition names this profile, so audit rows of other profiles can still be
    // inserted.
    fail_when("audit_logs", "BEFORE INSERT", "NEW.profile_id = '" + profile_ + "'");
    // A failed audit write must not stop the action being recorded, so the error becomes one log
    // line instead of an exception.
    EXPECT_NO_THROW(repo.log_audit("admin", "LOGIN", "users", "42"));
    const auto lines = auth_log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Audit log yazilamadi: ")) << lines[0];
}

}  // namespace
}  // namespace varnek::auth::test
