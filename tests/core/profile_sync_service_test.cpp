// The local profile catalogue over the real server: the live profiles,
// creating one with its settings and admin, and deleting one with its
// tombstone, its waiting change events and every row it owns.

#include <gtest/gtest.h>

#include <memory>

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_mysql/random_id.h"
#include "core/profile_sync_service.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::sync {
namespace {

// Tests share no rows, because each one has a schema of its own. The helpers write and count rows
// by plain SQL, past the service, so what a test finds after a service call is compared with
// figures the service had no part in.
class ProfileSyncServiceTest : public ::testing::Test {
protected:
    // A schema per test: the catalogue lists every profile it finds.
    void SetUp() override {
        db_ = varnek::test::make_test_adapter(varnek::test::unique_schema("catalogue"));
        service_ = std::make_unique<ProfileSyncService>(*db_);
    }
    void TearDown() override { db_->close(); }
    db::BaseDBAdapter& db() { return *db_; }

    // The defaults give a live profile. An `active` of 0 gives a closed one and a `deleted` of 1 a
    // deleted one; the row itself stays in the table in both cases.
    std::string add_profile(const std::string& name, int active = 1, int deleted = 0) {
        const std::string id = db::new_uuid4();
        db().execute("INSERT INTO profiles (id, name, is_active, is_deleted) VALUES (%s, %s, %s, %s)",
                     {id, name, active, deleted});
        return id;
    }
    // A profile with rows of its own, a waiting change event and a pull cursor.
    std::string add_owned_profile(const std::string& name) {
        const std::string id = add_profile(name);
        const std::string account = db::new_uuid4();
        // The account id is made before the scope because two of the inserts use it: the account's
        // own row and the transaction that points to it, which goes in after the account.
        db().transaction_scope([&](db::Cursor& c) {
            c.execute("INSERT INTO users (id, profile_id, username) VALUES (%s, %s, 'admin')",
                      {db::new_uuid4(), id});
            c.execute("INSERT INTO financial_accounts (id, profile_id, name) VALUES (%s, %s, 'Kasa')", {account, id});
            c.execute("INSERT INTO financial_transactions (id, profile_id, account_id) VALUES (%s, %s, %s)",
                      {db::new_uuid4(), id, account});
            c.execute("INSERT INTO app_settings (profile_id, setting_key, setting_value) VALUES (%s, 'k', 'v')", {id});
            // This insert names the profile nowhere but inside the JSON payload, so owned_rows has
            // to look into the payload to find the event.
            c.execute("INSERT INTO local_sync_queue (transaction_uuid, table_name, action_type, payload_json) "
                      "VALUES (%s, 'persons', 'ADD', JSON_OBJECT('profile_id', %s))",
                      {db::new_uuid4(), id});
            c.execute("INSERT INTO sync_profile_state (profile_id, last_pulled_event_id) VALUES (%s, 7)", {id});
        });
        return id;
    }
    // `sql` is the tail of the statement after FROM: a table name, with or without a WHERE part.
    // It is joined in as text, so values belong in `params`. COUNT(*) gives one row even for an
    // empty table, which is why the result is read without a check.
    std::int64_t count(const std::string& sql, const db::Params& params) {
        return db().fetch_one("SELECT COUNT(*) AS n FROM " + sql, params)->get("n").as_int();
    }
    // Every row the profile owns, its waiting events and pull cursor included.
    std::int64_t owned_rows(const std::string& id) {
        // add_owned_profile writes one row in each of the seven places summed here, so the sum
        // reaches 0 only when all of them have been emptied.
        std::int64_t n = count("profiles WHERE id = %s", {id});
        for (const char* t : {"users", "financial_accounts", "financial_transactions", "app_settings",
                              "sync_profile_state"})
            n += count(std::string(t) + " WHERE profile_id = %s", {id});
        // JSON_EXTRACT gives a string with its JSON quotes still on; without JSON_UNQUOTE it would
        // not equal the bare id.
        return n + count("local_sync_queue WHERE JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id')) = %s", {id});
    }
    static std::vector<std::string> names(const std::vector<ProfileEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }

    // Stands before service_, which is built from *db_. Members are destroyed in reverse order, so
    // the service goes first and the adapter after it.
    std::unique_ptr<db::BaseDBAdapter> db_;
    std::unique_ptr<ProfileSyncService> service_;
};

TEST_F(ProfileSyncServiceTest, CreatesATrimmedProfileWithItsSettingsAndAdminAndListsTheLiveOnes) {
    add_profile("Zeytin");
    add_profile("Kapalı", 0);
    add_profile("Silinmiş", 1, 1);
    const Map made = service_->create_local_profile("  Badem  ");
    const std::string id = made.get("id").to_text();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(made.get("name").to_text(), "Badem");
    // Zeytin was inserted before Badem, so this order comes from the name and not from the time of
    // insertion. The closed and the deleted profile are both missing from the list.
    EXPECT_EQ(names(service_->list_live_profiles()), (std::vector<std::string>{"Badem", "Zeytin"}));
    EXPECT_EQ(service_->list_live_profiles().front().id, id);

    // ORDER BY fixes which setting stands at which index below: language, password_enabled,
    // password_hash.
    const Rows settings = db().fetch_all(
        "SELECT setting_key, setting_value, setting_type FROM app_settings WHERE profile_id = %s ORDER BY setting_key",
        {id});
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0].get("setting_key").to_text() + "=" + settings[0].get("setting_value").to_text() + ":" +
                  settings[0].get("setting_type").to_text(),
              "language=TR:str");
    EXPECT_EQ(settings[1].get("setting_key").to_text() + "=" + settings[1].get("setting_value").to_text() + ":" +
                  settings[1].get("setting_type").to_text(),
              "password_enabled=0:bool");
    EXPECT_EQ(settings[2].get("setting_key").to_text() + "=" + settings[2].get("setting_value").to_text(),
              "password_hash=");
    const auto admin = db().fetch_one("SELECT username, full_name, password_hash, role, is_active FROM users "
                                      "WHERE profile_id = %s",
                                      {id});
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->get("username").to_text(), "admin");
    EXPECT_EQ(admin->get("full_name").to_text(), "Yönetici");
    EXPECT_EQ(admin->get("password_hash").to_text(), "");
    EXPECT_EQ(admin->get("role").to_text(), "admin");
}

// A closed profile still holds its name, so "Kapalı" is refused just like the live "Zeytin". The
// blanks round " Kapalı " are cut off before the comparison; otherwise it would pass as a new
// name.
TEST_F(ProfileSyncServiceTest, RefusesABlankNameAndOneANonDeletedProfileBears) {
    add_profile("Zeytin");
    add_profile("Kapalı", 0);
    add_profile("Eski", 1, 1);
    struct Case {
        std::string name, message;
    };
    for (const auto& c : {Case{"   ", "Profile name is required."}, Case{"Zeytin", "Profile already exists."},
                          Case{" Kapalı ", "Profile already exists."}}) {
        SCOPED_TRACE(c.name);
        try {
            service_->create_local_profile(c.name);
            // Reached only when the call did not throw. The failure is recorded without leaving
            // the test, so the remaining cases still run.
            ADD_FAILURE() << "created";
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The three rows added above and no more: a refused call leaves no profile row behind.
    EXPECT_EQ(count("profiles", {}), 3);
}

TEST_F(ProfileSyncServiceTest, DeletingLeavesATombstoneAndNothingElseOfTheProfile) {
    const std::string gone = add_owned_profile("Giden");
    const std::string kept = add_owned_profile("Kalan");
    // Taken before the deletion, so that the second profile can be shown to lose nothing: the
    // deletion has to pick its rows by profile and not clear whole tables.
    const std::int64_t kept_rows = owned_rows(kept);
    // The tombstone must carry this device's id, so it is read first for comparison. The test adds
    // no sync_state row itself and relies on the prepared schema having one.
    const auto device = db().fetch_one("SELECT device_id FROM sync_state LIMIT 1");
    ASSERT_TRUE(device.has_value());

    const Map out = service_->delete_local_profile(gone, "Giden");
    EXPECT_EQ(out.get("profile_id").to_text(), gone);
    EXPECT_EQ(owned_rows(gone), 0);
    EXPECT_EQ(owned_rows(kept), kept_rows);
    const auto tomb = db().fetch_one("SELECT * FROM deleted_profiles WHERE profile_id = %s", {gone});
    ASSERT_TRUE(tomb.has_value());
    EXPECT_EQ(tomb->get("profile_name").to_text(), "Giden");
    EXPECT_EQ(tomb->get("device_id"), device->get("device_id"));
    const std::string first_uuid = tomb->get("transaction_uuid").to_text();
    EXPECT_EQ(first_uuid.size(), 36u);

    // Deleting the id again refreshes the one tombstone.
    service_->delete_local_profile(gone, "Yeniden");
    // The profile row is already gone at the second call, yet the call succeeds. It overwrites the
    // tombstone's name and gives it a new transaction_uuid, so the repeated deletion differs from
    // the first one.
    EXPECT_EQ(count("deleted_profiles WHERE profile_id = %s", {gone}), 1);
    const auto again = db().fetch_one("SELECT * FROM deleted_profiles WHERE profile_id = %s", {gone});
    EXPECT_EQ(again->get("profile_name").to_text(), "Yeniden");
    EXPECT_NE(again->get("transaction_uuid").to_text(), first_uuid);
}

TEST_F(ProfileSyncServiceTest, AStrangeTableNameStopsTheDeletionTombstoneIncluded) {
    const std::string id = add_owned_profile("Giden");
    const std::int64_t before = owned_rows(id);
    // The test never tells the service about this table, so the refusal shows that the deletion
    // finds the tables to empty by looking in the schema. The hyphen makes the name one that needs
    // backquotes in SQL.
    db().execute("CREATE TABLE `odd-name` (profile_id CHAR(36))");
    try {
        service_->delete_local_profile(id, "Giden");
        ADD_FAILURE() << "deleted";
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "Unexpected table name during profile delete: odd-name");
    }
    db().execute("DROP TABLE `odd-name`");
    // The refusal must cost the profile no row, waiting event and pull cursor included, and the
    // next line shows that no tombstone stays either. A half-done deletion would fail one of the
    // two checks.
    EXPECT_EQ(owned_rows(id), before);
    EXPECT_EQ(count("deleted_profiles WHERE profile_id = %s", {id}), 0);
}

}  // namespace
}  // namespace varnek::sync
