/*
 * Gives the tests one shared database connection and each test a store profile of its own, then
 * reads back what the tested code left there. The first suite to start creates the adapter and
 * later suites reuse it. SetUp attaches a log sink and inserts the profile; a test then seeds rows
 * with direct SQL, runs the repository on the same adapter and reads users, settings and queued
 * events back. TearDown undoes what would leak into the next test, namely the sink, the triggers
 * and the sync switch, while rows stay behind, kept apart by their profile id.
 */
#include "auth_fixture.h"

#include <QUuid>
#include <filesystem>

#include "core/json.h"
#include "core/tenant_manager.h"
#include "support/test_env.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::auth::test {
namespace {

// A function-local static holds the adapter, so it is shared by the suites that derive from the
// fixture. It is null until SetUpTestSuite has run, and db() dereferences it without a check.
std::unique_ptr<db::BaseDBAdapter>& adapter() {
    static std::unique_ptr<db::BaseDBAdapter> a;
    return a;
}

std::string uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The payload column may arrive as JSON text or as an already decoded value; both end up as the
// same structure for events().
Value decoded(const Value& v) {
    if (v.is_string()) return json::parse(v.as_string());
    return v;
}

}  // namespace

void AuthDbTest::SetUpTestSuite() {
    // The hook runs once for each suite, so the null check keeps a second suite from building
    // another adapter and schema.
    if (!adapter()) adapter() = varnek::test::make_test_adapter(varnek::test::unique_schema("auth"));
    enable_profile_sync(true);
}

void AuthDbTest::TearDownTestSuite() {}

// The switch is the presence of the account file, state outside the database that outlasts a test.
// Switching off twice is harmless, because removing a missing file is no error.
void AuthDbTest::enable_profile_sync(bool on) {
    const std::filesystem::path file = default_cloud_account_file();
    if (on) {
        std::filesystem::create_directories(file.parent_path());
        varnek::test::write_file(file.string(), R"({"email": "test@example.invalid"})");
    } else {
        std::filesystem::remove(file);
    }
}

db::BaseDBAdapter& AuthDbTest::db() { return *adapter(); }

void AuthDbTest::SetUp() {
    // The sink captures this, so it has to be removed before the fixture object goes away;
    // TearDown does that first.
    sink_ = logging::add_sink([this](const LogRecord& r) { records_.push_back(r); });
    profile_ = new_profile();
}

void AuthDbTest::TearDown() {
    logging::remove_sink(sink_);
    // The schema outlives the test, so a trigger left behind would make statements of later tests
    // fail.
    for (const auto& name : triggers_) db().execute("DROP TRIGGER IF EXISTS `" + name + "`");
    triggers_.clear();
    // A test may have switched the sync off; the next one expects it on, as SetUp does not restore
    // it.
    enable_profile_sync(true);
}

std::string AuthDbTest::new_profile() {
    const std::string id = uuid();
    // The id is part of the name, which keeps names distinct too; tests that open a data context
    // find the profile by name.
    db().execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {id, "Şube " + id});
    return id;
}

// Writes the row without going through the repository, so a test can store states as it likes,
// such as a malformed hash. An absent password_hash becomes SQL NULL, while the UserSpec default
// is an empty string.
std::string AuthDbTest::insert_user(const std::string& profile_id, const UserSpec& user) {
    const std::string id = uuid();
    db().execute(
        "INSERT INTO users (id, profile_id, username, full_name, password_hash, role, is_active, is_deleted, "
        "created_at) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s)",
        {id, profile_id, user.username, user.full_name,
         user.password_hash ? Value(*user.password_hash) : Value(), user.role, user.is_active, user.is_deleted,
         user.created_at});
    return id;
}

// Inserts or overwrites, so a test may call it twice for one key. An absent value is stored as SQL
// NULL, not as empty text.
void AuthDbTest::put_setting(const std::string& profile_id, const std::string& key,
                             const std::optional<std::string>& value, const std::string& type) {
    db().execute(
        "INSERT INTO app_settings (profile_id, setting_key, setting_value, setting_type) VALUES (%s, %s, %s, %s) "
        "ON DUPLICATE KEY UPDATE setting_value = VALUES(setting_value), setting_type = VALUES(setting_type)",
        {profile_id, key, value ? Value(*value) : Value(), type});
}

Row AuthDbTest::user_row(const std::string& user_id) {
    auto row = db().fetch_one("SELECT * FROM users WHERE id = %s", {user_id});
    // Throwing here lets callers index the result directly; a wrong id ends the test with its own
    // message.
    if (!row) throw std::runtime_error("no user " + user_id);
    return *row;
}

Rows AuthDbTest::users_of(const std::string& profile_id) {
    // Users made with the default created_at tie on it, so the username then decides their order.
    return db().fetch_all("SELECT * FROM users WHERE profile_id = %s ORDER BY created_at, username", {profile_id});
}

std::optional<Row> AuthDbTest::setting_row(const std::string& profile_id, const std::string& key) {
    return db().fetch_one(
        "SELECT profile_id, setting_key, setting_value, setting_type FROM app_settings "
        "WHERE profile_id = %s AND setting_key = %s",
        {profile_id, key});
}

// Queue rows are matched by the profile_id inside the JSON payload, and the ascending id gives the
// order that tests rely on when they index the result. A payload without a meta map yields an
// empty Map.
std::vector<QueuedEvent> AuthDbTest::events(const std::string& profile_id) {
    std::vector<QueuedEvent> out;
    for (const auto& row : db().fetch_all(
             "SELECT transaction_uuid, table_name, action_type, record_id, payload_json FROM local_sync_queue "
             "WHERE JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id')) = %s ORDER BY id",
             {profile_id})) {
        const Value payload = decoded(row.get("payload_json"));
        out.push_back({row.get("transaction_uuid").to_text(), row.get("table_name").to_text(),
                       row.get("action_type").to_text(), row.get("record_id").to_text(), payload["before"],
                       payload["after"], payload["meta"].is_map() ? payload["meta"].as_map() : Map{}});
    }
    return out;
}

std::vector<QueuedEvent> AuthDbTest::events(const std::string& profile_id, const std::string& table_name) {
    std::vector<QueuedEvent> out;
    for (auto& e : events(profile_id)) {
        // Moving is fine because the list is a temporary of this call; the queue order is kept.
        if (e.table_name == table_name) out.push_back(std::move(e));
    }
    return out;
}

void AuthDbTest::clear_events(const std::string& profile_id) {
    db().execute("DELETE FROM local_sync_queue WHERE JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id')) = %s",
                 {profile_id});
}

void AuthDbTest::create_trigger(const std::string& name, const std::string& rest_of_statement) {
    db().execute("CREATE TRIGGER `" + name + "` " + rest_of_statement);
    // Recorded only after the statement succeeded, so TearDown lists just the triggers that were
    // made.
    triggers_.push_back(name);
}

// Builds a row trigger whose condition may refer to OLD and NEW, as far as the event offers them.
// When it holds, SIGNAL aborts the statement, which reaches the caller as a database error.
std::string AuthDbTest::fail_when(const std::string& table, const std::string& timing_event, const std::string& condition) {
    // The count of triggers so far makes the name unique within a test: the first on users is
    // t_fail_0_users, the next t_fail_1_users.
    const std::string name = "t_fail_" + std::to_string(triggers_.size()) + "_" + table;
    create_trigger(name, timing_event + " ON `" + table + "` FOR EACH ROW BEGIN IF " + condition +
                       " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'forced failure'; END IF; END");
    return name;
}

std::vector<std::string> AuthDbTest::auth_log() const {
    std::vector<std::string> out;
    for (const auto& r : records_) {
        if (r.logger == "core.auth") out.push_back(r.message);
    }
    return out;
}

}  // namespace varnek::auth::test
