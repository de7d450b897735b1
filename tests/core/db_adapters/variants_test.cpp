// The two adapter variants: the one that runs its own server and the one
// for a server that runs by itself.
#include "adapter_fixture.h"
#include "core/config/app_config.h"
#include "core/db_adapters/mariadb_adapter.h"
#include "core/logging.h"

namespace varnek::db::test {
namespace {

// Records what the adapter asks of its server; the database it "starts"
// is the test server.
struct ServerLog {
    // Server events and schema runs go into this one list, so a single comparison checks their
    // order across both classes.
    std::vector<std::string> events;
    // Incremented by the default factory before it builds a server, so the first server is number
    // 1 and a "start 2" proves that a second object was made.
    int made = 0;
    bool fail_start = false;
};

// Keeps a reference to the log, so the log must outlive the adapter that owns the server. The
// tests declare the log first, which makes it the last to be destroyed.
class FakeServer : public EmbeddedServer {
public:
    FakeServer(ServerLog& log, int n) : log_(log), n_(n) {}
    void start() override {
        // Recorded before the possible throw, so a failed start still appears in the log.
        log_.events.push_back("start " + std::to_string(n_));
        if (log_.fail_start) throw std::runtime_error("port 3308 busy");
    }
    void stop() override { log_.events.push_back("stop " + std::to_string(n_)); }
    std::string mariadb_dir() const override { return "/opt/varnek/mariadb"; }

private:
    ServerLog& log_;
    int n_;
};

class ProbeMariaDB : public MariaDBAdapter {
public:
    // Without a factory, the adapter gets one that builds numbered FakeServers. It runs during a
    // later connect, after this constructor has returned, and works on the caller's log by
    // reference.
    ProbeMariaDB(ServerLog& log, const std::string& schema, EmbeddedServerFactory factory = nullptr)
        : MariaDBAdapter(varnek::test::test_db_config(), schema, std::string("/srv/shop"),
                         factory ? factory : [&log] { return std::make_unique<FakeServer>(log, ++log.made); }),
          log_(log) {}
    using BaseDBAdapter::preferred_drivers_;
    // Runs after "schema" has been logged, so a hook that throws still leaves that event behind.
    // Empty means preparation succeeds without doing anything.
    std::function<void()> schema_hook;

protected:
    void prepare_schema() override {
        log_.events.push_back("schema");
        if (schema_hook) schema_hook();
    }

private:
    ServerLog& log_;
};

class LogCapture {
public:
    LogCapture() {
        // The sink captures this object's address, so it has to be removed before the lines it
        // writes to are destroyed; the destructor does that.
        id_ = logging::add_sink([this](const LogRecord& r) { lines.push_back(r.message); });
    }
    ~LogCapture() { logging::remove_sink(id_); }
    std::vector<std::string> lines;

private:
    int id_;
};

TEST(MariaDBVariant, ConnectStartsTheServerThenPreparesTheSchema) {
    ServerLog log;
    ProbeMariaDB a(log, varnek::test::unique_schema("maria"));
    LogCapture lines;
    a.connect();
    EXPECT_TRUE(a.is_connected());
    EXPECT_TRUE(a.embedded_started());
    EXPECT_EQ(a.driver_name(), "pooled_client");
    EXPECT_EQ(log.events, (std::vector<std::string>{"start 1", "schema"}));
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"[DB] Backend: Windows Gomulu MariaDB Baslatiliyor..."}));

    a.connect();  // connected: nothing happens
    EXPECT_EQ(log.events.size(), 2u);
    EXPECT_EQ(lines.lines.size(), 1u);

    a.close();
    EXPECT_FALSE(a.is_connected());
    EXPECT_FALSE(a.embedded_started());
    EXPECT_EQ(a.embedded_db_server(), nullptr);
    a.connect();
    // close() dropped the server object, so the second connect asks the factory again: the counter
    // goes from 1 to 2, and the schema is prepared a second time.
    EXPECT_EQ(log.events, (std::vector<std::string>{"start 1", "schema", "stop 1", "start 2", "schema"}));
    a.execute("DROP DATABASE `" + a.database_name() + "`");
}

TEST(MariaDBVariant, FailedServerStartNamesTheFolder) {
    ServerLog log;
    log.fail_start = true;
    ProbeMariaDB a(log, varnek::test::unique_schema("maria"));
    try {
        a.connect();
        FAIL();
    } catch (const VarnekError& e) {
        // The folder is what FakeServer::mariadb_dir() returns, because here a server object
        // exists that can be asked.
        EXPECT_STREQ(e.what(), "Gomulu MariaDB baslatilamadi. /opt/varnek/mariadb klasorunu kontrol edin.");
        try {
            // Throws the stored cause if there is one. Reaching the next line therefore means the
            // original error was lost when the message was built.
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "no cause";
        } catch (const std::runtime_error& cause) {
            EXPECT_STREQ(cause.what(), "port 3308 busy");
        }
    }
    EXPECT_FALSE(a.is_connected());
    EXPECT_FALSE(a.embedded_started());
    EXPECT_EQ(a.driver_name(), "");  // no back-end was chosen
}

TEST(MariaDBVariant, ServerThatCannotBeMadeNamesTheProjectFolder) {
    ServerLog log;
    ProbeMariaDB a(log, "Varnk", [] () -> std::unique_ptr<EmbeddedServer> { throw std::runtime_error("no layout"); });
    try {
        a.connect();
        FAIL();
    } catch (const VarnekError& e) {
        // With no server object to ask, the folder is built from the project directory given to
        // the constructor: /srv/shop plus /mariadb.
        EXPECT_STREQ(e.what(), "Gomulu MariaDB baslatilamadi. /srv/shop/mariadb klasorunu kontrol edin.");
    }
}

TEST(MariaDBVariant, FailedBackEndChoiceLeavesTheServerRunningUntilClose) {
    ServerLog log;
    ProbeMariaDB a(log, varnek::test::unique_schema("maria"));
    // With this as the sole preference, connect fails after the server has started but before the
    // schema step.
    a.preferred_drivers_ = {"odbc"};
    EXPECT_THROW(a.connect(), VarnekError);
    EXPECT_FALSE(a.is_connected());
    EXPECT_TRUE(a.embedded_started());
    a.preferred_drivers_ = {"plain_client"};
    a.connect();  // the server is not started again
    // The first connect contributed "start 1" and the second "schema". A second start, or a stop
    // after the failure, would show up between them.
    EXPECT_EQ(log.events, (std::vector<std::string>{"start 1", "schema"}));
    a.execute("DROP DATABASE `" + a.database_name() + "`");
    a.close();
    EXPECT_EQ(log.events.back(), "stop 1");
}

TEST(MariaDBVariant, FailedSchemaPreparationStopsTheServer) {
    ServerLog log;
    ProbeMariaDB a(log, varnek::test::unique_schema("maria"));
    a.schema_hook = [] { throw DatabaseError("1005 (HY000): cannot create", 1005, "HY000"); };
    try {
        a.connect();
        FAIL();
    } catch (const DatabaseError& e) {
        // The error arrives with its own type and number, not wrapped in the start-up message used
        // for server failures.
        EXPECT_EQ(e.errnum(), 1005u);
    }
    // Unlike a failed back-end choice, a failed preparation stops the server at once, without
    // waiting for close().
    EXPECT_EQ(log.events, (std::vector<std::string>{"start 1", "schema", "stop 1"}));
    EXPECT_FALSE(a.is_connected());
    EXPECT_FALSE(a.embedded_started());
}

TEST(MariaDBVariant, CloseWithoutConnectStopsNothing) {
    ServerLog log;
    ProbeMariaDB a(log, "Varnk");
    a.close();
    a.close();
    EXPECT_TRUE(log.events.empty());
}

// ---- the variant for a server of its own ----------------------------------

class MySQLVariant : public ::testing::Test {
protected:
    // This separate connection makes the schema exist before the adapter under test connects, so a
    // test can decide which tables that adapter will find.
    void SetUp() override {
        schema_ = varnek::test::unique_schema("mysql");
        setup_ = std::make_unique<ProbeAdapter>(varnek::test::test_db_config(), schema_);
        setup_->connect();
    }
    void TearDown() override {
        setup_->execute("DROP DATABASE `" + schema_ + "`");
        setup_->close();
    }
    // Returns an unconnected adapter on the fixture's schema, so several can be compared against
    // the same tables.
    std::unique_ptr<ProbeAdapter> adapter(bool cloud) {
        Map c = varnek::test::test_db_config();
        if (cloud) c.set("_cloud_mode", true);
        return std::make_unique<ProbeAdapter>(c, schema_);
    }
    void create_tables(const std::vector<std::string>& names) {
        for (const auto& n : names) setup_->execute("CREATE TABLE `" + n + "` (id INT)");
    }
    std::string schema_;
    std::unique_ptr<ProbeAdapter> setup_;
};

TEST_F(MySQLVariant, CloudSchemaThatIsCompleteSkipsPreparation) {
    create_tables({"profiles", "app_settings", "users", "stock_items"});
    LogCapture lines;
    auto a = adapter(true);
    a->connect();
    EXPECT_EQ(a->schema_runs, 0);
    // Searched for rather than compared as a whole, since connect may log other lines too.
    EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(),
                        "[DB] Bulut semasi tespit edildi. Hizli baslatma devrede."),
              lines.lines.end());
    a->connect();
    EXPECT_EQ(a->schema_runs, 0);
    EXPECT_TRUE(a->is_connected());
}

TEST_F(MySQLVariant, IncompleteOrNonCloudSchemaIsPrepared) {
    create_tables({"profiles", "app_settings", "users"});
    auto cloud = adapter(true);
    cloud->connect();
    EXPECT_EQ(cloud->schema_runs, 1);
    // Three of the four tables are not enough, and the probe's preparation did not add the missing
    // one. Once stock_items is created the same adapter answers true, so the result is worked out
    // anew on each call.
    EXPECT_FALSE(cloud->_is_cloud_schema_ready());
    create_tables({"stock_items"});
    EXPECT_TRUE(cloud->_is_cloud_schema_ready());
    auto plain = adapter(false);
    plain->connect();
    // All four tables exist by now, yet preparation runs: completeness counts only in cloud mode.
    EXPECT_EQ(plain->schema_runs, 1);
}

TEST_F(MySQLVariant, WithoutCloudModeTheTablesAreNotCounted) {
    create_tables({"profiles", "app_settings", "users", "stock_items"});
    auto a = adapter(false);
    const auto statements = statements_during([&] { a->connect(); });
    EXPECT_EQ(a->schema_runs, 1);
    ASSERT_TRUE(std::any_of(statements.begin(), statements.end(), [](const std::string& s) {
        return s.rfind("CREATE DATABASE IF NOT EXISTS", 0) == 0;
    }));  // the log saw the connect
    // This loop would also pass on an empty list, which is why the assertion above first requires
    // a statement known to belong to connect.
    for (const auto& s : statements) EXPECT_EQ(s.find("table_count"), std::string::npos) << s;
}

TEST_F(MySQLVariant, CountThatFailsMeansNotReady) {
    // The port was free when picked, so the connection is expected to be refused; the failure must
    // come back as false, not as an exception.
    ProbeAdapter a(Map{{"host", "127.0.0.1"}, {"port", varnek::test::free_loopback_port()}, {"user", "root"}});
    EXPECT_FALSE(a._is_cloud_schema_ready());
}

TEST_F(MySQLVariant, FailedPreparationClosesAndPassesTheErrorOn) {
    auto a = adapter(false);
    a->schema_hook = [] { throw InvalidValueError("schema broke"); };
    EXPECT_THROW(a->connect(), InvalidValueError);
    EXPECT_FALSE(a->is_connected());
    EXPECT_EQ(a->pool(), nullptr);
    a->schema_hook = nullptr;
    a->connect();
    // The failed run counts as well: one for the attempt that threw, one for the retry.
    EXPECT_EQ(a->schema_runs, 2);
}

}  // namespace
}  // namespace varnek::db::test

namespace varnek::db::test {
namespace {

// The whole road on this machine: the built-in settings, the program's own
// server in the application data folder, the schema, and the stop on close.
TEST(MariaDBVariantOwnServer, StartsConnectsPreparesAndStops) {
    const int port = varnek::test::free_loopback_port();
    // Set before the adapter is built, because the constructor that takes just a schema name reads
    // its port from the settings.
    config::set_global_setting("db_port", port);
    // Resets the setting on every way out of the test, including an exception. Declared before the
    // adapter, it runs after the adapter is destroyed.
    struct RestorePort {
        ~RestorePort() { config::set_global_setting("db_port", Value()); }
    } restore;
    MariaDBAdapter a(varnek::test::unique_schema("own"));
    EXPECT_EQ(a.db_config().get("port"), Value(port));
    a.connect();
    EXPECT_TRUE(a.embedded_started());
    // Asks the server itself, which proves the connection reached the one started on this port and
    // not another on the machine.
    EXPECT_EQ(a.fetch_one("SELECT @@port AS p")->get("p"), Value(port));
    EXPECT_TRUE(a.has_column("profiles", "id"));
    a.close();
    EXPECT_FALSE(a.embedded_started());

    MYSQL* m = mysql_init(nullptr);
    // A null result means the connection failed, as it must once the server has stopped. The
    // handle still has to be closed afterwards.
    EXPECT_EQ(mysql_real_connect(m, "127.0.0.1", "root", "", nullptr, static_cast<unsigned>(port), nullptr, 0), nullptr)
        << "the server still answers after close";
    mysql_close(m);
}

}  // namespace
}  // namespace varnek::db::test
