// Staff accounts with their permission codes and access scopes.

#include <gtest/gtest.h>

#include <set>

#include "auth_fixture.h"

namespace varnek::auth::test {
namespace {

// Gives each test a fresh writable repository on the fixture's profile, with an empty event queue.
// The profile already holds the default admin that the repository's constructor adds, so the tests
// compare user counts with an earlier count instead of with zero.
class StaffAccounts : public AuthDbTest {
protected:
    void SetUp() override {
        AuthDbTest::SetUp();
        // The base SetUp has to run first, because the repository is built from db() and profile_.
        // Its constructor queues an event for the default admin, which the next line clears so
        // that tests see just the events of their own calls.
        repo_.emplace(db(), profile_);
        clear_events(profile_);
    }
    AuthRepository& repo() { return *repo_; }

    // The standard account has two permissions and four scope targets: one depot, two cash
    // accounts and one card account. Several tests depend on these numbers for their event counts,
    // so a change here changes them too.
    static Map staff(const std::string& username = "kasa") {
        return {{"username", username},
                {"name", "Kasiyer Ayşe"},
                {"password_hash", "aa$bb"},
                {"permissions", List{"dashboard", "perm_sales"}},
                {"allowed_depots", List{"d1"}},
                {"allowed_cash_accounts", List{"c1", "c2"}},
                {"allowed_card_accounts", List{"k1"}}};
    }
    // The table name is joined into the SQL because a placeholder can stand for a value but not
    // for a table. Callers pass literal names; the user id is bound.
    std::size_t count(const std::string& table, const std::string& user_id) {
        return db().fetch_all("SELECT * FROM " + table + " WHERE user_id = %s", {user_id}).size();
    }
    std::optional<AuthRepository> repo_;
};

// The setup sets no profile password, so create_staff must refuse before it stores or queues
// anything. This refusal also leaves the log empty, unlike the failures of create_user and
// update_user tested below.
TEST_F(StaffAccounts, StaffNeedsAProfilePassword) {
    const std::size_t users = users_of(profile_).size();
    try {
        repo().create_staff(staff());
        FAIL() << "expected a refusal";
    } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), "Cannot create staff without profile password");
    }
    EXPECT_EQ(users_of(profile_).size(), users);
    EXPECT_TRUE(events(profile_).empty());
    EXPECT_TRUE(auth_log().empty()) << "the refusal is not logged";
}

TEST_F(StaffAccounts, StaffIsAlwaysAnEmployee) {
    // Without this call create_staff would throw, as the test above shows, and the role would not
    // be reached.
    repo().set_profile_password("gizli");
    Map data = staff();
    data.set("role", "admin");
    const std::string id = repo().create_staff(data);
    EXPECT_EQ(user_row(id)["role"], Value("employee"));
    EXPECT_EQ(data["role"], Value("admin")) << "the caller's map is not changed";
}

// The match is exact, including case: "Admin" is stored as "employee", and so are unknown names
// and the number 5. A null in the table means that the role key is left out of the map altogether,
// which also gives "employee".
TEST_F(StaffAccounts, RoleIsStoredOnlyWhenExact) {
    const std::pair<Value, std::string> cases[] = {
        {"admin", "admin"}, {"employee", "employee"}, {"Admin", "employee"}, {"boss", "employee"}, {5, "employee"}, {Value(), "employee"}};
    for (const auto& [role, expected] : cases) {
        Map data = staff();
        if (!role.is_null()) data.set("role", role);
        EXPECT_EQ(user_row(repo().create_user(data))["role"], Value(expected)) << role;
    }
}

TEST_F(StaffAccounts, CreateStoresRowsAndQueuesOneTransaction) {
    const std::string id = repo().create_user(staff());
    const Row row = user_row(id);
    EXPECT_EQ(row.get("username"), Value("kasa"));
    EXPECT_EQ(row.get("full_name"), Value("Kasiyer Ayşe"));
    EXPECT_EQ(row.get("password_hash"), Value("aa$bb"));
    EXPECT_EQ(row.get("is_active").as_int(), 1);
    EXPECT_EQ(repo().get_user_permissions(id).size(), 2u);
    EXPECT_EQ(repo().get_access_scopes(id, "cash_account"), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_TRUE(repo().get_access_scopes(id, "warehouse").empty());

    // The order of the events is part of the contract: the user first, then permissions in list
    // order, then scopes as depot, cash account and card account.
    const auto evs = events(profile_);
    std::vector<std::string> shape;
    for (const auto& e : evs) shape.push_back(e.table_name + " " + e.action_type + " " + e.after.to_text());
    const std::vector<std::string> expected_tail = {
        R"(user_permissions ADD {"user_id": ")" + id + R"(", "permission_code": "dashboard"})",
        R"(user_permissions ADD {"user_id": ")" + id + R"(", "permission_code": "perm_sales"})",
        R"(user_access_scopes ADD {"user_id": ")" + id + R"(", "scope_type": "depot", "target_id": "d1"})",
        R"(user_access_scopes ADD {"user_id": ")" + id + R"(", "scope_type": "cash_account", "target_id": "c1"})",
        R"(user_access_scopes ADD {"user_id": ")" + id + R"(", "scope_type": "cash_account", "target_id": "c2"})",
        R"(user_access_scopes ADD {"user_id": ")" + id + R"(", "scope_type": "card_account", "target_id": "k1"})",
    };
    // One user, two permissions and four scopes make seven events. ASSERT is needed because the
    // lines below take begin() + 1 and index into the events, which must not happen on a shorter
    // list.
    ASSERT_EQ(shape.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(shape.begin() + 1, shape.end()), expected_tail);
    EXPECT_EQ(evs[0].table_name, "users");
    EXPECT_EQ(evs[0].record_id, id);
    EXPECT_EQ(evs[0].after["full_name"], Value("Kasiyer Ayşe"));
    // Permission and scope events carry an id derived from their contents instead of a row id.
    // Event 1 is the first permission; event 3 is the first scope, after the user and both
    // permissions.
    EXPECT_EQ(evs[1].record_id, AuthRepository::permission_record_id(id, "dashboard"));
    EXPECT_EQ(evs[3].record_id, AuthRepository::scope_record_id(id, "depot", "d1"));
    for (const auto& e : evs) {
        // One shared transaction id marks all seven events as a single change. The second
        // create_user further down must get a different one.
        EXPECT_EQ(e.transaction_uuid, evs[0].transaction_uuid);
        EXPECT_EQ(e.meta, (Map{{"source", "create_user"}}));
    }

    clear_events(profile_);
    repo().create_user(staff("ikinci"));
    EXPECT_NE(events(profile_).front().transaction_uuid, evs[0].transaction_uuid);
}

TEST_F(StaffAccounts, EmptyListsQueueOnlyTheUser) {
    // The permission and scope keys are missing here, which counts as empty lists, so the user
    // event stands alone. A null password hash is accepted and stored as null.
    const std::string id = repo().create_user({{"username", "bos"}, {"name", "Boş"}, {"password_hash", Value()}});
    const auto evs = events(profile_);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].table_name, "users");
    EXPECT_TRUE(user_row(id)["password_hash"].is_null());
}

TEST_F(StaffAccounts, ListsAreTrimmedCleanedAndDeduplicated) {
    Map data = staff();
    // Six entries shrink to one: the three spellings of perm_reports are equal once trimmed, and
    // the empty, null and blank entries are dropped.
    data.set("permissions", List{"perm_reports", "perm_reports", "", Value(), " perm_reports ", "  "});
    data.set("allowed_depots", List{" d1", "d1", "d2 "});
    // A null list and a missing key are both taken as no targets, so the depots are the only
    // scopes left.
    data.set("allowed_cash_accounts", Value());
    data.erase("allowed_card_accounts");
    const std::string id = repo().create_user(data);
    EXPECT_EQ(repo().get_user_permissions(id), (std::vector<std::string>{"perm_reports"}));
    const auto depots = repo().get_access_scopes(id, "depot");
    // The set makes the comparison independent of the order of the rows, but it would also hide a
    // duplicate, so the size is checked separately.
    EXPECT_EQ(std::set<std::string>(depots.begin(), depots.end()), (std::set<std::string>{"d1", "d2"}));
    EXPECT_EQ(depots.size(), 2u);
    EXPECT_EQ(events(profile_, "user_permissions").size(), 1u);
    EXPECT_EQ(events(profile_, "user_access_scopes").size(), 2u);
}

TEST_F(StaffAccounts, FailedCreateLeavesNothingAndIsLogged) {
    Map no_name = staff();
    no_name.erase("username");
    const std::size_t users = users_of(profile_).size();
    // The missing username makes the call throw before a user or an event is left behind, and
    // exactly one line is logged.
    EXPECT_THROW(repo().create_user(no_name), InvalidValueError);
    EXPECT_EQ(users_of(profile_).size(), users);
    EXPECT_TRUE(events(profile_).empty());
    ASSERT_EQ(auth_log().size(), 1u);
    EXPECT_TRUE(auth_log()[0].starts_with("Kullanici olusturma hatasi: ")) << auth_log()[0];
    // Without this the line from the first failure would still be there, and the size check after
    // the second one would find two.
    clear_log();

    // A failure late in the call (the last scope row) rolls back the user,
    // its permissions and every queued event.
    fail_when("user_access_scopes", "BEFORE INSERT", "NEW.target_id = 'k1'");
    EXPECT_THROW(repo().create_user(staff()), DatabaseError);
    EXPECT_EQ(users_of(profile_).size(), users);
    EXPECT_TRUE(db().fetch_all("SELECT * FROM user_permissions up JOIN users u ON u.id = up.user_id "
                               "WHERE u.profile_id = %s", {profile_}).empty());
    EXPECT_TRUE(events(profile_).empty());
    ASSERT_EQ(auth_log().size(), 1u);
    EXPECT_TRUE(auth_log()[0].starts_with("Kullanici olusturma hatasi: ")) << auth_log()[0];
}

// Error text from the server can hold the very value that was refused. The trigger makes that
// happen on purpose: it fails the insert of the user "echo" with a message built from the new
// row's hash.
TEST_F(StaffAccounts, ErrorLinesNeverCarryTheHash) {
    // A server error whose text holds the hash being written.
    create_trigger("t_echo_hash",
                   "BEFORE INSERT ON users FOR EACH ROW BEGIN "
                   "DECLARE msg VARCHAR(128) DEFAULT CONCAT('refused ', NEW.password_hash); "
                   "IF NEW.username = 'echo' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = msg; END IF; END");
    Map data = staff("echo");
    data.set("password_hash", "0123abcd$secretdigest");
    try {
        repo().create_user(data);
        FAIL() << "expected the server's refusal";
    } catch (const DatabaseError& e) {
        // Guards the test itself: if the exception did not hold the hash, the log check below
        // would pass without showing that anything was removed.
        ASSERT_NE(std::string(e.what()).find("secretdigest"), std::string::npos) << "the fixture must echo the hash";
    }
    const auto lines = auth_log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("secretdigest"), std::string::npos) << lines[0];
    // The rest of the server's message must survive, so dropping the whole text would not pass
    // either.
    EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
}

// The repository leaves uniqueness of user names to its callers: both calls succeed and two rows
// with the same name exist.
TEST_F(StaffAccounts, SameUserNameIsNotRefusedHere) {
    repo().create_user(staff("ayni"));
    repo().create_user(staff("ayni"));
    EXPECT_EQ(db().fetch_all("SELECT id FROM users WHERE profile_id = %s AND username = 'ayni'", {profile_}).size(), 2u);
}

// An edit does not compare access lists. It deletes the old rows and adds the new ones, so an
// unchanged account gives 2 + 2 permission events and 4 + 4 scope events. The user row has no
// difference to record, so there is no "users" event.
TEST_F(StaffAccounts, UnchangedEditReplacesAccessRowsButNotTheUser) {
    const std::string id = repo().create_user(staff());
    clear_events(profile_);
    Map edit = staff();
    edit.erase("password_hash");
    repo().update_user(id, edit);

    const auto evs = events(profile_);
    std::vector<std::string> shape;
    for (const auto& e : evs) shape.push_back(e.table_name + " " + e.action_type);
    EXPECT_EQ(shape, (std::vector<std::string>{
                         "user_permissions DELETE", "user_permissions DELETE", "user_permissions ADD",
                         "user_permissions ADD", "user_access_scopes DELETE", "user_access_scopes DELETE",
                         "user_access_scopes DELETE", "user_access_scopes DELETE", "user_access_scopes ADD",
                         "user_access_scopes ADD", "user_access_scopes ADD", "user_access_scopes ADD"}));
    std::multiset<std::string> deleted, added;
    for (const auto& e : evs) {
        (e.action_type == "DELETE" ? deleted : added).insert(e.record_id);
        EXPECT_EQ(e.meta, (Map{{"source", "update_user"}}));
        EXPECT_EQ(e.transaction_uuid, evs[0].transaction_uuid);
    }
    // Record ids derive from the contents, so removing and adding the same access must give the
    // same ids on both sides. A multiset keeps repeated ids, which a set would hide.
    EXPECT_EQ(deleted, added);
    EXPECT_EQ(evs[0].before, Value(Map{{"user_id", id}, {"permission_code", "dashboard"}}));
    EXPECT_TRUE(evs[0].after.is_null());
    EXPECT_EQ(user_row(id)["password_hash"], Value("aa$bb"));
}

TEST_F(StaffAccounts, EditReplacesNameHashAndLists) {
    const std::string id = repo().create_user(staff());
    clear_events(profile_);
    // The name, hash and permissions are given but no scope key is. For the hash an empty value
    // means keep, while for the lists a missing key means remove all.
    repo().update_user(id, {{"name", "Yeni Ad"}, {"password_hash", ""}, {"permissions", List{"perm_stock"}}});
    Row row = user_row(id);
    EXPECT_EQ(row["full_name"], Value("Yeni Ad"));
    EXPECT_EQ(row["password_hash"], Value("aa$bb")) << "an empty hash keeps the stored one";
    EXPECT_EQ(row["username"], Value("kasa"));
    EXPECT_EQ(repo().get_user_permissions(id), (std::vector<std::string>{"perm_stock"}));
    EXPECT_EQ(count("user_access_scopes", id), 0u) << "missing scope keys remove every target";
    const auto user_events = events(profile_, "users");
    ASSERT_EQ(user_events.size(), 1u);
    EXPECT_EQ(user_events[0].before["full_name"], Value("Kasiyer Ayşe"));
    EXPECT_EQ(user_events[0].after["full_name"], Value("Yeni Ad"));

    // The role in the map is ignored by an edit, so this account cannot become an admin this way.
    // The permissions key is missing this time, and perm_stock goes with it.
    repo().update_user(id, {{"name", "Yeni Ad"}, {"password_hash", "cc$dd"}, {"role", "admin"}});
    row = user_row(id);
    EXPECT_EQ(row["password_hash"], Value("cc$dd"));
    EXPECT_EQ(row["role"], Value("employee"));
    EXPECT_EQ(count("user_permissions", id), 0u);
}

TEST_F(StaffAccounts, EditOfAnUnknownOrForeignUserIsRefused) {
    const std::string other = new_profile();
    const std::string foreign = insert_user(other, {.username = "y", .full_name = "Yabancı"});
    // A user of another profile gets the same answer as an id that does not exist, so the message
    // does not tell the two apart.
    for (const auto& id : {foreign, std::string("no-such-id")}) {
        try {
            repo().update_user(id, {{"name", "X"}});
            FAIL() << "expected a refusal";
        } catch (const ValidationError& e) {
            EXPECT_STREQ(e.what(), "Kullanici bulunamadi");
        }
    }
    EXPECT_EQ(user_row(foreign)["full_name"], Value("Yabancı"));
    EXPECT_TRUE(events(profile_).empty());
    // Two refusals, two equal lines: unlike the refusal in create_staff, this one is logged.
    EXPECT_EQ(auth_log(), (std::vector<std::string>(2, "Kullanici guncelleme hatasi: Kullanici bulunamadi")));
}

TEST_F(StaffAccounts, DeleteIsSoftAndRemovesAccessRows) {
    const std::string id = repo().create_user(staff());
    clear_events(profile_);
    repo().delete_user(id);
    const Row row = user_row(id);
    EXPECT_EQ(row.get("is_deleted").as_int(), 1);
    EXPECT_EQ(row.get("is_active").as_int(), 0);
    EXPECT_EQ(count("user_permissions", id), 0u);
    EXPECT_EQ(count("user_access_scopes", id), 0u);
    // The row is still in the table, as user_row showed, but the lookup treats a deleted user as
    // not found.
    EXPECT_FALSE(repo().get_user_by_id(id));

    auto evs = events(profile_);
    std::vector<std::string> shape;
    for (const auto& e : evs) shape.push_back(e.table_name + " " + e.action_type);
    EXPECT_EQ(shape, (std::vector<std::string>{"users UPDATE", "user_permissions DELETE", "user_permissions DELETE",
                                               "user_access_scopes DELETE", "user_access_scopes DELETE",
                                               "user_access_scopes DELETE", "user_access_scopes DELETE"}));
    EXPECT_EQ(evs[0].after["is_deleted"].as_int(), 1);
    EXPECT_EQ(evs[0].meta, (Map{{"source", "delete_user"}}));

    // A deleted user can still be edited and deleted again.
    repo().update_user(id, {{"name", "Silinmiş"}, {"permissions", List{"p"}}});
    // The edit changes the name and adds a permission but does not bring the user back. That
    // permission gives the next delete something to remove.
    EXPECT_EQ(user_row(id)["is_deleted"].as_int(), 1);
    EXPECT_EQ(count("user_permissions", id), 1u);
    clear_events(profile_);
    repo().delete_user(id);
    repo().delete_user(id);
    evs = events(profile_);
    // The first delete queues the user and the permission "p". The second finds no access rows
    // left and queues just the user, whose row is already in its final state, so before and after
    // are equal.
    ASSERT_EQ(evs.size(), 3u) << "users, permission, then only users again";
    EXPECT_EQ(evs[2].table_name, "users");
    EXPECT_EQ(evs[2].before, evs[2].after);

    clear_events(profile_);
    // Deleting an unknown id does nothing and does not throw, whereas update_user refuses one.
    EXPECT_NO_THROW(repo().delete_user("no-such-id"));
    EXPECT_TRUE(events(profile_).empty());
}

// The ids are computed without a database, so this test uses no fixture. The literals pin the
// derivation itself: comparing two calls alone would still pass if both changed together. The
// scope type is part of the input, so the same target under two types gets two ids.
TEST(RecordIds, IgnoreCaseAndMatchTheSharedDerivation) {
    EXPECT_EQ(AuthRepository::permission_record_id("USER-1", "Perm_Reports"), "2536cfd3-f28e-b16b-10f5-b69a7586ff9e");
    EXPECT_EQ(AuthRepository::permission_record_id("user-1", "perm_reports"),
              AuthRepository::permission_record_id("USER-1", "PERM_REPORTS"));
    EXPECT_EQ(AuthRepository::scope_record_id("user-1", "depot", "D-1"), "7b5e9881-851f-ae64-4eea-65c259176fb5");
    EXPECT_NE(AuthRepository::scope_record_id("user-1", "depot", "d-1"),
              AuthRepository::scope_record_id("user-1", "cash_account", "d-1"));
}

}  // namespace
}  // namespace varnek::auth::test
