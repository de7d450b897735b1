// The pooled repository against the real private server: its settings,
// its schema, its transaction scope with the log lines it writes, and a
// repository built while the server is down.

#include <gtest/gtest.h>

#include "config/database.h"
#include "core/config/app_config.h"
#include "core/db_mysql/database_repository.h"
#include "live_schema.h"
#include "log_capture.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::test {
namespace {

using db::Cursor;
using db::DatabaseRepository;

// Names no database, because the repository takes its schema as a separate argument.
Map test_server_settings() {
    const TestServerInfo& s = test_server();
    return Map{{"host", s.host}, {"port", s.port}, {"user", s.user}, {"password", s.password}};
}

// One adapter for the whole run, built at the first call. It is made with a schema of its own, so
// that ending the connections of a test's schema leaves this one open.
db::BaseDBAdapter& admin() {
    static auto adapter = make_test_adapter(unique_schema("repo_admin"));
    return *adapter;
}

// Ends every server connection that has `schema` as its database, as a
// server restart or a network failure would.
void kill_connections_of(const std::string& schema) {
    for (const auto& r : admin().fetch_all("SELECT ID FROM INFORMATION_SCHEMA.PROCESSLIST WHERE DB = %s", {schema}))
        admin().execute_non_query("KILL CONNECTION " + std::to_string(r.get("ID").as_int()));
}

// Each test gets a new schema holding the two profiles p1 and p2, so a count of 2 means that
// nothing was added or lost.
class Repository : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = unique_schema("repo");
        repo_ = std::make_unique<DatabaseRepository>(schema_, test_server_settings());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // repository that has no pool.
        ASSERT_TRUE(repo_->has_pool());
        repo_->execute_non_query("INSERT INTO profiles (id, name) VALUES ('p1', 'Merkez'), ('p2', 'Şube')");
    }
    std::int64_t profiles_count() {
        return repo_->fetch_one("SELECT COUNT(*) AS n FROM profiles")->get("n").as_int();
    }

    std::string schema_;
    std::unique_ptr<DatabaseRepository> repo_;
};

// The constructor alone does all the work checked here: it opens the pool, creates the database
// and sets up the tables.
TEST(RepositoryConstruction, MakesTheSchemaDatabaseAndItsTablesWithFixedSettings) {
    const std::string schema = unique_schema("repo_new");
    LogCapture log("core.db_mysql");
    DatabaseRepository repo(schema, test_server_settings());

    // The whole list is compared, so an additional line or another order fails the test too.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO Veritabanı bağlantı havuzu oluşturuldu.",
                                                     "INFO Veritabanı şeması kontrol ediliyor...",
                                                     "INFO Şema yapılandırması tamamlandı."}));
    // Keys are compared as a sequence, so their order is checked along with their names.
    EXPECT_EQ(repo.db_config().keys(),
              (std::vector<std::string>{"host", "user", "password", "database", "port", "autocommit", "charset",
                                        "pool_name", "pool_size", "pool_reset_session", "auth_plugin",
                                        "allow_local_infile"}));
    EXPECT_EQ(repo.db_config().get("database").to_text(), schema);
    EXPECT_EQ(repo.db_config().get("pool_size").as_int(), 10);
    EXPECT_FALSE(repo.db_config().get("allow_local_infile").truthy());
    EXPECT_EQ(repo.driver_name(), "pooled_client");

    // Asks the server's own catalogue, which shows what the database was really created with and
    // not what the settings say.
    const auto collation = repo.fetch_one("SELECT DEFAULT_COLLATION_NAME AS c FROM INFORMATION_SCHEMA.SCHEMATA "
                                          "WHERE SCHEMA_NAME = %s",
                                          {schema});
    ASSERT_TRUE(collation);
    EXPECT_EQ(collation->get("c").to_text(), "utf8mb4_unicode_ci");
    EXPECT_EQ(read_live_schema(repo, schema).size(), 33u);
    // The schema is new, so this one row was put there by the constructor.
    EXPECT_EQ(repo.fetch_all("SELECT device_id FROM sync_state").size(), 1u);
}

TEST(RepositoryConstruction, ServerDownLeavesARepositoryWithoutPool) {
    Map down = test_server_settings();
    down.set("port", free_loopback_port());  // nothing listens there
    LogCapture log("core.db_mysql");
    std::unique_ptr<DatabaseRepository> repo;
    // A failed connection is logged twice and not thrown, so the program can build the repository
    // before its server is up.
    ASSERT_NO_THROW(repo = std::make_unique<DatabaseRepository>(unique_schema("repo_down"), down));

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string start = "CRITICAL DB Start Error: ";
    const std::string init = "WARNING DB Repository init uyarısı (Normal olabilir, server henüz başlamamış olabilir): ";
    // rfind with position 0 matches only at the start of the line, which makes it a prefix test.
    // The rest is the client's error text, which the test does not fix.
    ASSERT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
    ASSERT_EQ(lines[1].rfind(init, 0), 0u) << lines[1];
    EXPECT_EQ(lines[0].substr(start.size()), lines[1].substr(init.size()));  // the same error
    EXPECT_FALSE(repo->has_pool());

    EXPECT_THROW(repo->fetch_one("SELECT 1"), DatabaseError);
    // Opened after the failed read, so that only the line of the failed statement is counted. No
    // rollback line is expected, as no transaction was begun.
    LogCapture scope_log("core.db_mysql");
    EXPECT_THROW(repo->execute_non_query("DELETE FROM profiles"), ConnectionError);
    ASSERT_EQ(scope_log.lines().size(), 1u);
    EXPECT_EQ(scope_log.lines()[0].rfind("CRITICAL Kritik Veritabanı Hatası: ", 0), 0u);
}

TEST(RepositoryConstruction, UsesTheInstallationsAccountAndPort) {
    // The port setting points where nothing listens, so nothing is created.
    const int port = free_loopback_port();
    // Must be set before the repository is built, since the constructor without arguments takes
    // its port from this setting.
    config::set_global_setting("db_port", port);
    DatabaseRepository repo;
    EXPECT_FALSE(repo.has_pool());

    const Map installation = config::get_unified_db_config();
    // Without this check two empty passwords would pass the comparison below.
    EXPECT_FALSE(installation.get("password").to_text().empty());
    EXPECT_EQ(repo.db_config().get("password"), installation.get("password"));
    EXPECT_EQ(repo.db_config().get("user"), installation.get("user"));
    EXPECT_EQ(repo.db_config().get("port").as_int(), port);
    EXPECT_EQ(repo.db_config().get("host").to_text(), "127.0.0.1");
    EXPECT_EQ(repo.database_name(), "Varnk");
}

TEST_F(Repository, FailingBlockRollsBackLogsTwiceAndPassesTheSameError) {
    struct Case {
        const char* what;
        std::function<void(Cursor&)> fail;
        std::string reason;  // the error's text as logged
    };
    // The server's wording is not fixed here, so the second case leaves the reason empty and is
    // checked only by comparing the caught text with the log.
    const Case cases[] = {
        {"an error of the caller", [](Cursor&) { throw InvalidValueError("Stok yetersiz"); }, "Stok yetersiz"},
        {"a statement the server refuses", [](Cursor& c) { c.execute("INSERT INTO no_such_table VALUES (1)"); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log("core.db_mysql");
        std::string caught;
        try {
            // The insert succeeds before the failure, so there is something to undo: without a
            // rollback the count below would be 3.
            repo_->transaction_scope([&](Cursor& cur) {
                cur.execute("INSERT INTO profiles (id, name) VALUES ('p9', 'Geçici')");
                c.fail(cur);
            });
            // Does not leave the test as FAIL would, so the log and the row count are still
            // checked.
            ADD_FAILURE() << "no error reached the caller";
        } catch (const VarnekError& e) {
            caught = e.what();
        }
        if (!c.reason.empty()) {
            EXPECT_EQ(caught, c.reason);
        }
        // Both lines must carry exactly the text that reached the caller, the rollback line first.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"ERROR Transaction Rollback (Reason: " + caught + ")",
                                                         "CRITICAL Kritik Veritabanı Hatası: " + caught}));
        // The rollback also frees the id p9, which the next case inserts again.
        EXPECT_EQ(profiles_count(), 2);
    }
}

TEST_F(Repository, FailedCommitIsReportedAfterARollback) {
    // Fetched before the capture starts, because a first call builds the adapter and whatever that
    // logged would be counted below.
    db::BaseDBAdapter& other = admin();
    LogCapture log("core.db_mysql");
    // The block itself returns normally, so the error can only come from the commit that follows
    // it.
    EXPECT_THROW(repo_->transaction_scope([&](Cursor& cur) {
        cur.execute("INSERT INTO profiles (id, name) VALUES ('p9', 'Geçici')");
        cur.execute("SELECT CONNECTION_ID() AS id");
        // The id of the very session that holds the open transaction, so the kill hits this
        // connection and no other.
        const auto id = cur.fetchone()->get("id").as_int();
        // The connection is lost between the block and its commit.
        other.execute_non_query("KILL CONNECTION " + std::to_string(id));
    }),
                 DatabaseError);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("ERROR Transaction Rollback (Reason: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("CRITICAL Kritik Veritabanı Hatası: ", 0), 0u) << lines[1];
    // The server discards the open transaction of a killed session, so p9 is not kept. The count
    // also shows that the repository can still be queried after the loss.
    EXPECT_EQ(profiles_count(), 2);
}

TEST_F(Repository, StatementReturnsItsRowCountAndCommits) {
    // Two ids match two rows, giving 2. The repeated delete of p1 finds nothing and gives 0, which
    // is not an error.
    EXPECT_EQ(repo_->execute_non_query("DELETE FROM profiles WHERE id IN (%s, %s)", {"p1", "p2"}), 2);
    EXPECT_EQ(repo_->execute_non_query("DELETE FROM profiles WHERE id = %s", {"p1"}), 0);
    // Another connection sees the deletion.
    EXPECT_FALSE(admin().fetch_one("SELECT 1 FROM `" + schema_ + "`.profiles"));
}

TEST_F(Repository, LostPooledConnectionIsOpenedAgain) {
    // The pooled connections are cut while idle, so the loss is noticed before the statement runs
    // and the statement need not fail.
    kill_connections_of(schema_);
    LogCapture log("core.db_mysql");
    EXPECT_EQ(repo_->execute_non_query("UPDATE profiles SET is_active = 0 WHERE id = %s", {"p1"}), 1);
    // A successful reconnection adds no line of its own after the warning.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WARNING Transaction öncesi bağlantı kopuk, yeniden bağlanılıyor..."}));
}

TEST(RepositoryReconnect, ConnectionThatCannotBeReopenedFailsTheScope) {
    // An account of its own, removed while its pooled connection is down.
    const std::string schema = unique_schema("repo_lost");
    // OR REPLACE copes with an account of this fixed name left on the server by an earlier run.
    admin().execute_non_query("CREATE OR REPLACE USER 'repo_lost'@'127.0.0.1' IDENTIFIED BY %s", {"geçici-şifre"});
    // Granted on all databases because the constructor has yet to create the schema under this
    // account.
    admin().execute_non_query("GRANT ALL PRIVILEGES ON *.* TO 'repo_lost'@'127.0.0.1'");
    Map server = test_server_settings();
    server.set("user", "repo_lost");
    server.set("password", "geçici-şifre");
    DatabaseRepository repo(schema, server);
    ASSERT_TRUE(repo.has_pool());
    // Dropping an account does not close its open sessions, so they are killed as well. With the
    // account gone first, no new login can succeed after the kill.
    admin().execute_non_query("DROP USER 'repo_lost'@'127.0.0.1'");
    kill_connections_of(schema);

    LogCapture log("core.db_mysql");
    try {
        repo.execute_non_query("DELETE FROM profiles");
        ADD_FAILURE() << "no error reached the caller";
    } catch (const ConnectionError& e) {
        // The caller gets this fixed text; the cause of the failed reconnection stands only in the
        // second log line.
        EXPECT_STREQ(e.what(), "Veritabanı bağlantısı koptu ve yeniden sağlanamadı.");
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "WARNING Transaction öncesi bağlantı kopuk, yeniden bağlanılıyor...");
    EXPECT_EQ(lines[1].rfind("CRITICAL Yeniden bağlanma başarısız: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "CRITICAL Kritik Veritabanı Hatası: Veritabanı bağlantısı koptu ve yeniden sağlanamadı.");
}

TEST_F(Repository, DeletesAProfileWithItsRows) {
    LogCapture log("core.db_mysql");
    try {
        repo_->delete_profile("");
        ADD_FAILURE() << "an empty id was accepted";
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "profile_id gerekli");
    }
    // The empty id is refused before a transaction scope opens, so not even a rollback is logged.
    EXPECT_TRUE(log.lines().empty());

    // Rows are inserted after those they refer to: the account before its transaction, the user
    // before the permission.
    repo_->transaction_scope([](Cursor& c) {
        c.execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES ('a1', 'p1', 'Kasa', 'cash')");
        c.execute("INSERT INTO financial_transactions (id, profile_id, account_id) VALUES ('t1', 'p1', 'a1')");
        c.execute("INSERT INTO users (id, profile_id, username) VALUES ('u1', 'p1', 'admin')");
        // This row names the user and not the profile, so the deletion has to reach it by way of
        // u1.
        c.execute("INSERT INTO user_permissions VALUES ('u1', 'sales')");
        c.execute("INSERT INTO deleted_profiles (profile_id, profile_name) VALUES ('p1', 'Merkez')");
    });
    // The result counts the profile alone, although rows of four other tables go with it. A second
    // call finds no profile and returns 0.
    EXPECT_EQ(repo_->delete_profile("p1"), 1);
    EXPECT_EQ(repo_->delete_profile("p1"), 0);
    // No filter is needed: the schema belongs to this test, so any row found would be one that the
    // deletion left behind.
    for (const char* table : {"financial_transactions", "financial_accounts", "users", "user_permissions"})
        EXPECT_FALSE(repo_->fetch_one(std::string("SELECT 1 FROM ") + table)) << table;
    // The record of deleted profiles has to survive, although it carries the same profile id.
    EXPECT_TRUE(repo_->fetch_one("SELECT 1 FROM deleted_profiles WHERE profile_id = 'p1'"));
    EXPECT_EQ(profiles_count(), 1);
}

}  // namespace
}  // namespace varnek::test
