// The profile password in app_settings and the admins that follow it.

#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "core/auth/password_hash.h"

namespace varnek::auth::test {
namespace {

constexpr const char* kGizliMd5 = "ff170e1b84b05183c67ae78519b35506";  // MD5 of "gizli"

class ProfilePassword : public AuthDbTest {
protected:
    // A profile with a second admin and a staff user, so no passwordless
    // rule interferes unless a test wants it.
    void add_second_admin_and_staff() {
        // Stored with the empty default hash, so a later match with the profile hash proves that
        // the repository wrote it.
        second_admin_ = insert_user(profile_, {.username = "mudur", .full_name = "Müdür", .role = "admin"});
        // A recognisable value that no test password produces, so any write to staff would show.
        staff_ = insert_user(profile_, {.username = "kasa", .full_name = "Kasiyer", .password_hash = "11$22"});
    }
    // Looks for the username that construction gives the admin it creates. Without such a user the
    // result is an empty id, for which user_row() throws.
    std::string first_admin() {
        for (const auto& u : users_of(profile_)) {
            if (u.get("username") == Value("admin")) return u.get("id").as_string();
        }
        return {};
    }
    std::string setting_value(const std::string& key) {
        // The marker tells a missing row from a row holding empty text, which clearing the
        // password leaves behind.
        const auto row = setting_row(profile_, key);
        return row ? (*row).get("setting_value").to_text() : "<none>";
    }
    std::string second_admin_;
    std::string staff_;
};

// No rows means no profile password, and then any text is accepted, not just an empty one.
TEST_F(ProfilePassword, ProfileWithoutRowsIsOff) {
    AuthRepository repo(db(), profile_);
    EXPECT_EQ(repo.get_profile_password_state(), (ProfilePasswordState{false, ""}));
    EXPECT_FALSE(repo.has_admin_password());
    EXPECT_TRUE(repo.verify_profile_password("anything"));
    EXPECT_TRUE(repo.verify_profile_password(""));
}

TEST_F(ProfilePassword, StateReadsBothStoredForms) {
    const std::string hash = hash_password("gizli");
    struct Case {
        const char* name;
        std::optional<std::string> enabled;
        std::optional<std::string> stored_hash;
        ProfilePasswordState expected;
        bool verifies;  // "gizli"
    };
    // While the password is off, verification succeeds whatever hash is stored. Once it is on, an
    // empty or unreadable hash refuses instead of letting people in. The quoted entries show the
    // settings store's JSON form, from which the quotes are removed: two quotes alone give an
    // empty hash.
    const Case cases[] = {
        {"plain text", "1", hash, {true, hash}, true},
        {"settings store JSON", "true", "\"" + hash + "\"", {true, hash}, true},
        {"switched off", "false", hash, {false, hash}, true},
        {"enabled without hash", "1", "", {true, ""}, false},
        {"two quotes only", "1", "\"\"", {true, ""}, false},
        {"unreadable hash", "1", "not-a-hash", {true, "not-a-hash"}, false},
        {"bad hex halves", "1", "zz$zz", {true, "zz$zz"}, false},
        {"null enabled", std::nullopt, hash, {false, hash}, true},
    };
    for (const auto& c : cases) {
        const std::string p = new_profile();
        // Both rows have to exist before the repository is constructed, as construction already
        // reads them.
        put_setting(p, "password_enabled", c.enabled, "bool");
        put_setting(p, "password_hash", c.stored_hash);
        AuthRepository repo(db(), p);
        EXPECT_EQ(repo.get_profile_password_state(), c.expected) << c.name;
        // Two conditions are needed: a hash that is switched off does not count, nor does a switch
        // without a hash.
        EXPECT_EQ(repo.has_admin_password(), c.expected.enabled && !c.expected.hash.empty()) << c.name;
        EXPECT_EQ(repo.verify_profile_password("gizli"), c.verifies) << c.name;
        // Restricted to the enabled cases, since a profile with the password off accepts the wrong
        // text as well.
        EXPECT_FALSE(c.expected.enabled && repo.verify_profile_password("yanlis")) << c.name;
    }
}

TEST_F(ProfilePassword, SetWritesBothRowsAndEveryAdmin) {
    AuthRepository repo(db(), profile_);
    // Called after construction, so the profile already has its own admin and this one is the
    // second.
    add_second_admin_and_staff();
    // Drops what construction queued, leaving the exact counts below to the call under test.
    clear_events(profile_);

    repo.set_profile_password("gizli");
    const auto state = repo.get_profile_password_state();
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(verify_pbkdf2_hash("gizli", state.hash));
    EXPECT_EQ(setting_row(profile_, "password_enabled")->get("setting_type"), Value("bool"));
    // The repository writes plain 1 and 0 here, whereas the settings store writes JSON.
    EXPECT_EQ(setting_value("password_enabled"), "1");
    EXPECT_EQ(setting_row(profile_, "password_hash")->get("setting_type"), Value("str"));
    EXPECT_EQ(user_row(first_admin())["password_hash"], Value(state.hash));
    EXPECT_EQ(user_row(second_admin_)["password_hash"], Value(state.hash));
    // The staff row is in the same profile, so role is what keeps it out of the update.
    EXPECT_EQ(user_row(staff_)["password_hash"], Value("11$22")) << "staff keep their own passwords";
    EXPECT_TRUE(repo.has_admin_password());
    EXPECT_TRUE(repo.verify_profile_password("gizli"));
    EXPECT_FALSE(repo.verify_profile_password("Gizli"));
    EXPECT_TRUE(repo.verify_credentials(second_admin_, "gizli"));

    auto evs = events(profile_);
    // Two settings rows and two admins give four events, settings first. The indexes below depend
    // on this order.
    ASSERT_EQ(evs.size(), 4u);
    EXPECT_EQ(evs[0].table_name, "app_settings");
    EXPECT_EQ(evs[0].action_type, "ADD");
    EXPECT_EQ(evs[0].after["setting_key"], Value("password_enabled"));
    EXPECT_EQ(evs[0].meta, (Map{{"source", "AuthRepository._upsert_app_setting"}, {"setting_key", "password_enabled"}}));
    EXPECT_EQ(evs[1].after["setting_key"], Value("password_hash"));
    for (int i : {2, 3}) {
        EXPECT_EQ(evs[i].table_name, "users");
        EXPECT_EQ(evs[i].action_type, "UPDATE");
        EXPECT_EQ(evs[i].after["password_hash"], Value(state.hash));
        EXPECT_EQ(evs[i].meta["source"], Value("AuthRepository._update_admin_users_password_hash"));
    }
    // Each of the two settings rows is queued under its own transaction id, although both belong
    // to one change.
    EXPECT_NE(evs[0].transaction_uuid, evs[1].transaction_uuid);

    clear_events(profile_);
    // The rows exist now, so the same password gives UPDATE events where the first call gave ADD.
    // The old hash appears in the before part.
    repo.set_profile_password("gizli");
    EXPECT_NE(repo.get_profile_password_state().hash, state.hash) << "a fresh salt every time";
    evs = events(profile_);
    ASSERT_EQ(evs.size(), 4u);
    EXPECT_EQ(evs[0].action_type, "UPDATE");
    EXPECT_EQ(evs[1].action_type, "UPDATE");
    EXPECT_EQ(evs[1].before["setting_value"], Value(state.hash));
}

TEST_F(ProfilePassword, SetWithoutAdminsWritesOnlyTheSettings) {
    AuthRepository repo(db(), profile_);
    // Deletion is a flag, so the admin's row is still there and has to be skipped by the update.
    db().execute("UPDATE users SET is_deleted = 1 WHERE profile_id = %s", {profile_});
    clear_events(profile_);
    repo.set_profile_password("gizli");
    EXPECT_EQ(events(profile_, "app_settings").size(), 2u);
    EXPECT_TRUE(events(profile_, "users").empty());
    // The result is the number of admins changed. The call takes the hash as given, without
    // checking its form.
    EXPECT_EQ(repo.update_admin_users_password_hash("x$y"), 0);
}

TEST_F(ProfilePassword, FailedSetLeavesTheOldStateWhole) {
    AuthRepository repo(db(), profile_);
    add_second_admin_and_staff();
    repo.set_profile_password("eski");
    // A copy of hash and switch; as each hash has a fresh salt, equality later proves that nothing
    // was rewritten.
    const auto old_state = repo.get_profile_password_state();
    clear_events(profile_);

    // The last step of the change fails: the admins cannot be updated.
    fail_when("users", "BEFORE UPDATE", "NEW.profile_id = '" + profile_ + "'");
    // The settings are written before the admins, so they come back to the old values only because
    // the whole change is one transaction.
    EXPECT_THROW(repo.set_profile_password("yeni"), DatabaseError);
    EXPECT_EQ(repo.get_profile_password_state(), old_state);
    EXPECT_EQ(user_row(first_admin())["password_hash"], Value(old_state.hash));
    EXPECT_TRUE(repo.verify_profile_password("eski"));
    // The events of the settings rows are rolled back along with the rows, so other devices never
    // hear of the failed change.
    EXPECT_TRUE(events(profile_).empty());
}

// With a second admin and a staff user present, clearing touches the two settings rows and leaves
// the admins with the last hash.
TEST_F(ProfilePassword, ClearSwitchesOffAndKeepsAdminHashes) {
    AuthRepository repo(db(), profile_);
    add_second_admin_and_staff();
    repo.set_profile_password("gizli");
    const std::string hash = repo.get_profile_password_state().hash;
    clear_events(profile_);

    repo.clear_profile_password();
    EXPECT_EQ(setting_value("password_enabled"), "0");
    EXPECT_EQ(setting_row(profile_, "password_enabled")->get("setting_type"), Value("bool"));
    // The row is kept and emptied, not deleted; setting_value() would give its marker otherwise.
    EXPECT_EQ(setting_value("password_hash"), "");
    EXPECT_EQ(setting_row(profile_, "password_hash")->get("setting_type"), Value("str"));
    EXPECT_EQ(user_row(second_admin_)["password_hash"], Value(hash));
    // One event for each settings row and none for users.
    EXPECT_EQ(events(profile_).size(), 2u);
    EXPECT_TRUE(repo.verify_profile_password("anything"));

    // Clearing again rewrites the same values: UPDATE events with equal
    // before and after.
    clear_events(profile_);
    repo.clear_profile_password();
    const auto evs = events(profile_);
    ASSERT_EQ(evs.size(), 2u);
    for (const auto& e : evs) {
        EXPECT_EQ(e.action_type, "UPDATE");
        EXPECT_EQ(e.before, e.after);
    }
}

// The counterpart to the test above: the profile has one admin and no staff, so clearing also
// empties that admin's hash. Otherwise the old password would still be asked of the only user.
TEST_F(ProfilePassword, ClearEmptiesTheLoneAdminInTheSameTransaction) {
    AuthRepository repo(db(), profile_);
    repo.set_profile_password("gizli");
    const std::string admin = first_admin();
    ASSERT_NE(user_row(admin)["password_hash"], Value(""));
    clear_events(profile_);

    repo.clear_profile_password();
    EXPECT_EQ(user_row(admin)["password_hash"], Value(""));
    const auto evs = events(profile_);
    // Two settings events come first and the admin's event follows, which shows the order of the
    // steps.
    ASSERT_EQ(evs.size(), 3u);
    EXPECT_EQ(evs[2].table_name, "users");
    // An admin with an empty hash and nobody else is what this lookup reports as the passwordless
    // user.
    EXPECT_TRUE(repo.get_passwordless_bootstrap_user());
}

TEST_F(ProfilePassword, FailedClearLeavesThePasswordOn) {
    AuthRepository repo(db(), profile_);
    repo.set_profile_password("gizli");
    const auto old_state = repo.get_profile_password_state();
    const std::string admin = first_admin();
    clear_events(profile_);

    // Blocks the step that empties the lone admin, which comes after the settings have been
    // written. Switch, hash and admin must all return to their earlier values.
    fail_when("users", "BEFORE UPDATE", "NEW.profile_id = '" + profile_ + "'");
    EXPECT_THROW(repo.clear_profile_password(), DatabaseError);
    EXPECT_EQ(repo.get_profile_password_state(), old_state);
    EXPECT_EQ(user_row(admin)["password_hash"], Value(old_state.hash));
    EXPECT_TRUE(events(profile_).empty());
}

TEST_F(ProfilePassword, LegacyProfileHashIsUpgradedOnlyWhenAsked) {
    // Needed for its constructor, which creates the first admin while the profile is still empty.
    AuthRepository setup(db(), profile_);
    add_second_admin_and_staff();
    put_setting(profile_, "password_enabled", "1", "bool");
    put_setting(profile_, "password_hash", kGizliMd5);
    AuthRepository repo(db(), profile_);  // aligns both admins on the legacy value
    ASSERT_EQ(user_row(second_admin_)["password_hash"], Value(kGizliMd5));
    // Removes the events of the alignment, so the following checks see those of verification
    // alone.
    clear_events(profile_);

    EXPECT_FALSE(repo.verify_profile_password("yanlis"));
    // The last argument turns the upgrade off: the password is accepted, but the MD5 text stays
    // and nothing is queued.
    EXPECT_TRUE(repo.verify_profile_password("gizli", "", false));
    EXPECT_EQ(setting_value("password_hash"), kGizliMd5);
    EXPECT_TRUE(events(profile_).empty());

    // By default a match replaces the MD5 text. This goes through the same set of writes as a new
    // password, two settings rows and both admins, and unlike the upgrade of a single user it does
    // queue events.
    EXPECT_TRUE(repo.verify_profile_password("gizli"));
    const auto state = repo.get_profile_password_state();
    EXPECT_EQ(setting_value("password_enabled"), "1");
    EXPECT_TRUE(verify_pbkdf2_hash("gizli", state.hash));
    EXPECT_EQ(user_row(second_admin_)["password_hash"], Value(state.hash));
    EXPECT_EQ(events(profile_, "app_settings").size(), 2u);
    EXPECT_EQ(events(profile_, "users").size(), 2u);

    const std::string other = new_profile();
    put_setting(other, "password_enabled", "1", "bool");
    // The same digest in capitals is not recognised as legacy, so the right password is refused
    // rather than upgraded.
    put_setting(other, "password_hash", "FF18329295B5D0B8CF22EF7E47689308");
    AuthRepository upper(db(), other);
    EXPECT_FALSE(upper.verify_profile_password("gizli"));
}

TEST_F(ProfilePassword, ConstructionAlignsAdminsOnlyWhileThePasswordIsOn) {
    const std::string h = hash_password("gizli");
    // This admin already holds the profile hash and the next one does not; alignment should write
    // to the second alone.
    const std::string a = insert_user(profile_, {.username = "a", .full_name = "A", .password_hash = h, .role = "admin"});
    const std::string b = insert_user(profile_, {.username = "b", .full_name = "B", .password_hash = "x", .role = "admin"});
    put_setting(profile_, "password_enabled", "1", "bool");
    put_setting(profile_, "password_hash", h);
    AuthRepository repo(db(), profile_);
    EXPECT_EQ(user_row(a)["password_hash"], Value(h));
    EXPECT_EQ(user_row(b)["password_hash"], Value(h));
    const auto evs = events(profile_, "users");
    // A single event, for b, shows that a row with the right hash is neither rewritten nor queued.
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].record_id, b);

    // The same setup with the switch off. The stored hash differs from both admins' values and
    // must not be copied to them, and having two admins keeps the lone-admin rule out of play.
    const std::string off = new_profile();
    const std::string c = insert_user(off, {.username = "c", .full_name = "C", .password_hash = "x", .role = "admin"});
    const std::string d = insert_user(off, {.username = "d", .full_name = "D", .password_hash = "y", .role = "admin"});
    put_setting(off, "password_enabled", "0", "bool");
    put_setting(off, "password_hash", h);
    AuthRepository untouched(db(), off);
    EXPECT_EQ(user_row(c)["password_hash"], Value("x"));
    EXPECT_EQ(user_row(d)["password_hash"], Value("y"));
}

TEST_F(ProfilePassword, ConstructionSurvivesAFailedAlignment) {
    // The value differs from the stored hash, so construction has something to align and runs into
    // the trigger.
    const std::string a = insert_user(profile_, {.username = "a", .full_name = "A", .password_hash = "x", .role = "admin"});
    insert_user(profile_, {.username = "k", .full_name = "K"});
    put_setting(profile_, "password_enabled", "1", "bool");
    put_setting(profile_, "password_hash", "aa$bb");
    // Must be in place before the repository is constructed, because the failing update happens in
    // the constructor.
    fail_when("users", "BEFORE UPDATE", "NEW.profile_id = '" + profile_ + "'");
    // A failed alignment must not keep the repository from opening. The admin simply keeps the old
    // hash, as the next check shows.
    EXPECT_NO_THROW({ AuthRepository repo(db(), profile_); });
    EXPECT_EQ(user_row(a)["password_hash"], Value("x"));
}

}  // namespace
}  // namespace varnek::auth::test
