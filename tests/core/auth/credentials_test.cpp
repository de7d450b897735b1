// The sign-in check of a user against the real server.

#include <gtest/gtest.h>

#include <cctype>

#include "auth_fixture.h"
#include "core/auth/password_hash.h"

namespace varnek::auth::test {
namespace {

constexpr const char* kGizliMd5 = "ff170e1b84b05183c67ae78519b35506";  // MD5 of "gizli"

class Credentials : public AuthDbTest {
protected:
    // A staff user keeps its hash through construction (no passwordless
    // normalisation while staff is active).
    std::string staff_with(const std::optional<std::string>& hash) {
        // The role stays at the UserSpec default, employee, and std::nullopt stores a NULL hash.
        return insert_user(profile_, {.username = "kasa", .full_name = "Kasiyer", .password_hash = hash});
    }
};

// All five ids are tried with the right password, so a refusal can only come from the user's
// state, profile or absence, not from the hash.
TEST_F(Credentials, OnlyActiveUsersOfTheProfileCanSignIn) {
    const std::string hash = hash_password("gizli");
    const std::string inactive = insert_user(profile_, {.username = "i", .full_name = "I", .password_hash = hash, .is_active = 0});
    const std::string deleted = insert_user(profile_, {.username = "d", .full_name = "D", .password_hash = hash, .is_deleted = 1});
    // Active and with a matching hash, but in another profile than the one the repository is
    // opened for.
    const std::string stranger = insert_user(new_profile(), {.username = "s", .full_name = "S", .password_hash = hash});
    const std::string staff = staff_with(hash);
    AuthRepository repo(db(), profile_);

    EXPECT_TRUE(repo.verify_credentials(staff, "gizli"));
    EXPECT_FALSE(repo.verify_credentials(staff, "Gizli"));
    for (const auto& id : {inactive, deleted, stranger, std::string("no-such-id")}) {
        EXPECT_FALSE(repo.verify_credentials(id, "gizli")) << id;
    }
}

TEST_F(Credentials, PasswordlessAdminEntersOnlyWithAnEmptyText) {
    AuthRepository repo(db(), profile_);
    // The profile had no users; constructing the repository made this admin, so the list has to be
    // read after that line.
    const std::string admin = users_of(profile_).front()["id"].as_string();
    // Counted after construction, so that events queued by the constructor do not blur the
    // comparison at the end.
    const std::size_t before = events(profile_).size();
    EXPECT_TRUE(repo.verify_credentials(admin, ""));
    EXPECT_FALSE(repo.verify_credentials(admin, "x"));
    EXPECT_EQ(user_row(admin)["password_hash"], Value(""));
    EXPECT_EQ(events(profile_).size(), before);
}

// An empty stored password lets an admin in with empty text, but not staff. Both stored forms,
// empty string and NULL, have to refuse the empty text as well as any other.
TEST_F(Credentials, StaffWithoutPasswordNeverMatches) {
    const std::string empty = staff_with(std::string());
    const std::string null = insert_user(profile_, {.username = "n", .full_name = "N", .password_hash = std::nullopt});
    AuthRepository repo(db(), profile_);
    for (const auto& id : {empty, null}) {
        EXPECT_FALSE(repo.verify_credentials(id, ""));
        EXPECT_FALSE(repo.verify_credentials(id, "x"));
    }
}

TEST_F(Credentials, LegacyMd5IsAcceptedOnceAndReplaced) {
    const std::string user = staff_with(std::string(kGizliMd5));
    AuthRepository repo(db(), profile_);
    // The baseline for the last check, taken once construction is over.
    const std::size_t queued = events(profile_).size();

    EXPECT_FALSE(repo.verify_credentials(user, "yanlis"));
    EXPECT_EQ(user_row(user)["password_hash"], Value(kGizliMd5)) << "a wrong password changes nothing";

    EXPECT_TRUE(repo.verify_credentials(user, "gizli"));
    const std::string upgraded = user_row(user)["password_hash"].as_string();
    // 32 hex digits of salt, one separator and 64 hex digits of key make 97 characters.
    EXPECT_EQ(upgraded.size(), 97u);
    EXPECT_TRUE(verify_pbkdf2_hash("gizli", upgraded));
    // This second sign-in goes through the new hash, since the MD5 text is gone from the row.
    EXPECT_TRUE(repo.verify_credentials(user, "gizli"));
    EXPECT_EQ(events(profile_).size(), queued) << "the upgrade queues no change event";
}

// The password is right, yet the error of the failed rewrite reaches the caller instead of a true
// result, and the row keeps its MD5 text.
TEST_F(Credentials, FailedLegacyUpgradeRefusesTheSignIn) {
    const std::string user = staff_with(std::string(kGizliMd5));
    AuthRepository repo(db(), profile_);
    // Set up after construction and limited to this user's row, so the upgrade is the statement
    // that fails.
    fail_when("users", "BEFORE UPDATE", "OLD.id = '" + user + "'");
    EXPECT_THROW(repo.verify_credentials(user, "gizli"), DatabaseError);
    EXPECT_EQ(user_row(user)["password_hash"], Value(kGizliMd5));
}

TEST_F(Credentials, StoredTextShapes) {
    const std::string good = hash_password("gizli");
    std::string upper = good;
    // Letters a to f change while digits and the separator stay. The cast to unsigned char is
    // needed because toupper is undefined for negative values.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string stored;
        bool expected;
    };
    // Blanks around the hash and upper-case digits are tolerated in the current form, whereas the
    // legacy form must be exactly 32 lower-case digits. Cutting the 97 characters to 96 leaves 63
    // key digits, an odd number that cannot be decoded to bytes.
    const Case cases[] = {
        {"current form", good, true},
        {"surrounding blanks", "  " + good + "\t", true},
        {"upper-case digits", upper, true},
        {"second separator", good + "$ab", false},
        {"odd digits", good.substr(0, 96), false},
        {"legacy in upper case", "FF170E1B84B05183C67AE78519B35506", false},
        {"31 characters", std::string(kGizliMd5).substr(0, 31), false},
        {"33 characters", std::string(kGizliMd5) + "0", false},
    };
    for (const auto& c : cases) {
        // A profile for each case keeps the equal usernames apart and leaves one stored hash to
        // look at.
        const std::string p = new_profile();
        const std::string user = insert_user(p, {.username = "k", .full_name = "K", .password_hash = c.stored});
        AuthRepository repo(db(), p);
        EXPECT_EQ(repo.verify_credentials(user, "gizli"), c.expected) << c.name;
        // Tolerant reading must not turn into a write: the blanks and the upper-case digits are
        // still in the row after a successful sign-in.
        EXPECT_EQ(user_row(user)["password_hash"], Value(c.stored)) << c.name << ": nothing rewritten";
    }
}

}  // namespace
}  // namespace varnek::auth::test
