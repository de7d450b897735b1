// The once-per-process publication of the password settings and of every
// permission and scope row of a profile's users.

#include <gtest/gtest.h>

#include <algorithm>

#include "auth_fixture.h"
#include "core/auth/auth_internal.h"

namespace varnek::auth::test {
namespace {

using Publication = AuthDbTest;

// The tests pick out events by these texts. They must equal the source the publisher writes, or
// the checks that expect no events would pass without testing anything.
constexpr const char* kPasswordSource = "AuthRepository._publish_current_profile_password_settings_once";
constexpr const char* kAccessSource = "AuthRepository._publish_existing_user_access_state_once";

// Keeps the order of the events it is given; the retry test relies on that when it compares events
// by index.
std::vector<QueuedEvent> from_source(const std::vector<QueuedEvent>& evs, const char* source) {
    std::vector<QueuedEvent> out;
    for (const auto& e : evs) {
        if (e.meta.get("source") == Value(source)) out.push_back(e);
    }
    return out;
}

// Publication runs inside the constructor, so creating a repository and dropping it at once is the
// whole action under test.
TEST_F(Publication, NothingToPublishIsNotRecorded) {
    { AuthRepository first(db(), profile_); }
    { AuthRepository second(db(), profile_); }
    EXPECT_TRUE(from_source(events(profile_), kPasswordSource).empty());

    // Rows that say the same state (off, no hash) appear later: the state
    // key is the same, but as nothing was published it is published now.
    put_setting(profile_, "password_enabled", "0", "bool");
    put_setting(profile_, "password_hash", "");
    { AuthRepository third(db(), profile_); }
    EXPECT_EQ(from_source(events(profile_), kPasswordSource).size(), 2u);
}

// Follows one profile through three states: a first publication, a repeat that adds nothing, and a
// changed password that is published anew.
TEST_F(Publication, PasswordRowsArePublishedOncePerState) {
    put_setting(profile_, "password_enabled", "1", "bool");
    { AuthRepository first(db(), profile_); }
    auto evs = from_source(events(profile_), kPasswordSource);
    ASSERT_EQ(evs.size(), 1u) << "only the row that exists";
    EXPECT_EQ(evs[0].table_name, "app_settings");
    EXPECT_EQ(evs[0].action_type, "UPDATE");
    EXPECT_TRUE(evs[0].before.is_null());
    // The event carries the full row and an empty before, as it announces a state and not a change
    // from an earlier value.
    EXPECT_EQ(evs[0].after, Value(Map{{"profile_id", profile_},
                                      {"setting_key", "password_enabled"},
                                      {"setting_value", "1"},
                                      {"setting_type", "bool"}}));
    EXPECT_EQ(evs[0].record_id, detail::setting_record_id(profile_, "password_enabled"));

    { AuthRepository again(db(), profile_); }
    EXPECT_EQ(from_source(events(profile_), kPasswordSource).size(), 1u);

    AuthRepository repo(db(), profile_);
    repo.set_profile_password("gizli");
    // Drops what has been queued so far, including what the password change itself queued, so the
    // next count shows the publication alone.
    clear_events(profile_);
    { AuthRepository after_change(db(), profile_); }
    evs = from_source(events(profile_), kPasswordSource);
    // Both rows exist now, the switch and the hash, and each is queued in a transaction of its
    // own.
    ASSERT_EQ(evs.size(), 2u) << "a new password is a new state";
    EXPECT_NE(evs[0].transaction_uuid, evs[1].transaction_uuid);
}

// Of nine rows, four may be published. Rows of the deleted user are left out, as are those with a
// blank code, a blank type or an empty target; the inactive user's rows are kept.
TEST_F(Publication, AccessRowsOfNonDeletedUsersArePublishedOnce) {
    const std::string active = insert_user(profile_, {.username = "a", .full_name = "A"});
    const std::string inactive = insert_user(profile_, {.username = "i", .full_name = "I", .is_active = 0});
    const std::string deleted = insert_user(profile_, {.username = "d", .full_name = "D", .is_deleted = 1});
    for (const auto& [user, code] : {std::pair{active, "perm_sales"}, {inactive, "perm_stock"}, {deleted, "perm_x"},
                                     {active, "  "}}) {
        db().execute("INSERT INTO user_permissions (user_id, permission_code) VALUES (%s, %s)", {user, code});
    }
    for (const auto& [user, type, target] : {std::tuple{active, "depot", "d1"}, {inactive, "cash_account", "c1"},
                                             {deleted, "depot", "d9"}, {active, " ", "d2"}, {active, "depot", ""}}) {
        db().execute("INSERT INTO user_access_scopes (user_id, scope_type, target_id) VALUES (%s, %s, %s)",
                     {user, type, target});
    }

    { AuthRepository first(db(), profile_); }
    const auto evs = from_source(events(profile_), kAccessSource);
    std::vector<std::string> published;
    for (const auto& e : evs) {
        EXPECT_EQ(e.action_type, "ADD");
        EXPECT_TRUE(e.before.is_null());
        published.push_back(e.table_name + " " + e.after.to_text());
        // The record id must be the one the repository derives from the same fields, so that the
        // event refers to the same row as an ordinary change would.
        if (e.table_name == "user_permissions") {
            EXPECT_EQ(e.record_id, AuthRepository::permission_record_id(e.after["user_id"].to_text(),
                                                                        e.after["permission_code"].to_text()));
        } else {
            EXPECT_EQ(e.record_id, AuthRepository::scope_record_id(e.after["user_id"].to_text(),
                                                                   e.after["scope_type"].to_text(),
                                                                   e.after["target_id"].to_text()));
        }
    }
    std::vector<std::string> expected{
                             R"(user_access_scopes {"user_id": ")" + active + R"(", "scope_type": "depot", "target_id": "d1"})",
                             R"(user_access_scopes {"user_id": ")" + inactive + R"(", "scope_type": "cash_account", "target_id": "c1"})",
                             R"(user_permissions {"user_id": ")" + active + R"(", "permission_code": "perm_sales"})",
                             R"(user_permissions {"user_id": ")" + inactive + R"(", "permission_code": "perm_stock"})",
                         };
    // Both lists are sorted because the user ids are not known beforehand; the order in the queue
    // is not part of this check.
    std::sort(published.begin(), published.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(published, expected);

    { AuthRepository second(db(), profile_); }
    // The second construction must leave the count as it was, since this state has already been
    // published.
    EXPECT_EQ(from_source(events(profile_), kAccessSource).size(), evs.size());
}

// Both profiles hold the same kind of rows. Publishing the first must not mark the second as done,
// so each ends with one access event and one password event of its own.
TEST_F(Publication, EachProfileHasItsOwnKeys) {
    const std::string other = new_profile();
    for (const auto& p : {profile_, other}) {
        const std::string u = insert_user(p, {.username = "k", .full_name = "K"});
        db().execute("INSERT INTO user_permissions (user_id, permission_code) VALUES (%s, 'dashboard')", {u});
        put_setting(p, "password_enabled", "0", "bool");
    }
    { AuthRepository a(db(), profile_); }
    { AuthRepository b(db(), other); }
    for (const auto& p : {profile_, other}) {
        EXPECT_EQ(from_source(events(p), kAccessSource).size(), 1u);
        EXPECT_EQ(from_source(events(p), kPasswordSource).size(), 1u);
    }
}

// Five permissions are to be queued and the third insert is made to fail. The two before it stay
// in the queue, and the next construction sends the whole set again because the state was not
// recorded as published.
TEST_F(Publication, FailureMidwayIsRetriedWholeByTheNextConstruction) {
    const std::string u = insert_user(profile_, {.username = "k", .full_name = "K"});
    for (const char* code : {"p1", "p2", "p3", "p4", "p5"}) {
        db().execute("INSERT INTO user_permissions (user_id, permission_code) VALUES (%s, %s)", {u, code});
    }
    // Matches the record id of p3 alone, so p1 and p2 go through first and the failure falls in
    // the middle of the run.
    const std::string trigger = fail_when("local_sync_queue", "BEFORE INSERT",
                                          "NEW.record_id = '" + AuthRepository::permission_record_id(u, "p3") + "'");
    // The failure must stay inside the constructor: a repository has to be usable even when
    // publishing did not work.
    EXPECT_NO_THROW({ AuthRepository first(db(), profile_); });
    EXPECT_EQ(from_source(events(profile_), kAccessSource).size(), 2u);

    // Without the trigger the second run can reach the end.
    db().execute("DROP TRIGGER `" + trigger + "`");
    { AuthRepository second(db(), profile_); }
    const auto evs = from_source(events(profile_), kAccessSource);
    // Two events from the broken run plus five from the full one. Index 2 is therefore the first
    // event of the retry and must name the same row as index 0, under a new transaction.
    ASSERT_EQ(evs.size(), 7u);
    EXPECT_EQ(evs[2].record_id, evs[0].record_id) << "the retry starts from the first row";
    EXPECT_NE(evs[2].transaction_uuid, evs[0].transaction_uuid);
}

// With sync off nothing is queued, yet the state counts as published. Turning sync on later must
// not send it after all, unlike a profile that had no rows to publish.
TEST_F(Publication, KeysAreRecordedWhileSyncIsOff) {
    const std::string u = insert_user(profile_, {.username = "k", .full_name = "K"});
    db().execute("INSERT INTO user_permissions (user_id, permission_code) VALUES (%s, 'dashboard')", {u});
    put_setting(profile_, "password_enabled", "1", "bool");
    enable_profile_sync(false);
    { AuthRepository off(db(), profile_); }
    // Looks at the whole queue and not at one source, so no other event may slip in while sync is
    // off.
    EXPECT_TRUE(events(profile_).empty());
    enable_profile_sync(true);
    { AuthRepository on(db(), profile_); }
    EXPECT_TRUE(from_source(events(profile_), kAccessSource).empty());
    EXPECT_TRUE(from_source(events(profile_), kPasswordSource).empty());
}

}  // namespace
}  // namespace varnek::auth::test
