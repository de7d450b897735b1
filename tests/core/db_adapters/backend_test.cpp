// Choosing the client back-end, its connection arguments and the creation
// of the schema database.
#include "adapter_fixture.h"

namespace varnek::db::test {
namespace {

// These tests cover how an adapter picks a client back-end, turns its settings into that client's
// connection arguments, and creates the schema database. A driver has to be selected before the
// argument and query tests mean anything, so they call _select_driver first, while the probe's
// unavailable set plays the part of clients that are not installed. The later tests talk to the
// test server under unique schema names and drop those schemas when done. The map built here feeds
// the tests that need no server; it holds keys that one back-end keeps and another renames or
// drops.
Map full_settings() {
    // The database value given here must not reach a client, since the adapter's own schema name
    // takes its place. There is no ssl_disabled key, which decides what plain_client does with
    // "ssl", and _cloud_mode must not show up among the connection arguments.
    return Map{{"host", "127.0.0.1"},
               {"port", 3308},
               {"user", "root"},
               {"password", "pw"},
               {"database", "ignored"},
               {"autocommit", false},
               {"charset", "utf8mb4"},
               {"pool_name", "varnek_pool"},
               {"pool_size", 10},
               {"pool_reset_session", true},
               {"allow_local_infile", true},
               {"auth_plugin", "mysql_native_password"},
               {"ssl_verify_cert", true},
               {"ssl_verify_identity", true},
               {"ssl", Map{{"ca", "/x/ca.pem"}}},
               {"_cloud_mode", true}};
}

// The result is compared as a vector, so the argument checks also pin the order of the keys, not
// just their presence.
std::vector<std::string> keys_of(const Map& m) { return m.keys(); }

TEST(DriverSelection, FirstAvailableOfThePreferenceWins) {
    struct Case {
        std::vector<std::string> preferred;
        std::set<std::string> unavailable;
        std::string chosen;
    };
    // In the third case two clients are unavailable, so the search goes on to mariadb_client. The
    // fourth case passes although no_such_client is unknown, because pooled_client is taken before
    // that name is looked at.
    const std::vector<Case> cases = {
        {{"pooled_client", "plain_client"}, {}, "pooled_client"},
        {{"plain_client", "pooled_client"}, {}, "plain_client"},
        {{"pooled_client", "plain_client", "mariadb_client"}, {"pooled_client", "plain_client"}, "mariadb_client"},
        {{"pooled_client", "no_such_client"}, {}, "pooled_client"},
    };
    for (const Case& c : cases) {
        ProbeAdapter a(full_settings());
        a.unavailable = c.unavailable;
        a._select_driver(c.preferred);
        EXPECT_EQ(a.driver_name(), c.chosen);
    }
}

TEST(DriverSelection, UnknownNameIsReportedOnlyWhenReached) {
    ProbeAdapter a(full_settings());
    // A successful choice comes first, so the last check can show that a failed selection leaves
    // the previous driver in place.
    a._select_driver({"plain_client"});
    a.unavailable = {"pooled_client"};
    try {
        a._select_driver({"pooled_client", "odbc"});
        FAIL();
    } catch (const MissingComponentError&) {
        // An unknown name must be told apart from a client that is not installed, so this handler
        // stands ahead of the more general one.
        FAIL() << "wrong error kind";
    } catch (const VarnekError& e) {
        EXPECT_STREQ(e.what(), "Bilinmeyen veritabani surucusu tercihi: odbc");
    }
    EXPECT_EQ(a.driver_name(), "plain_client");  // the earlier choice stays
}

TEST(DriverSelection, NoAvailableBackEnd) {
    ProbeAdapter a(full_settings());
    a.unavailable = {"pooled_client", "plain_client", "mariadb_client"};
    try {
        a._select_driver({"pooled_client", "plain_client", "mariadb_client"});
        FAIL();
    } catch (const MissingComponentError& e) {
        const std::string msg = e.what();
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The install hints between the prefix and the final newline are left open.
        EXPECT_EQ(msg.rfind("Hicbir MySQL/MariaDB surucusu bulunamadi. Lutfen birini kurun:\n  ", 0), 0u);
        EXPECT_EQ(msg.back(), '\n');
    }
    EXPECT_EQ(a.driver_name(), "");
}

TEST(ConnectArguments, PerBackEnd) {
    struct Case {
        std::string driver;
        std::vector<std::string> keys;
    };
    // plain_client loses the pool, auth_plugin and certificate keys and gets allow_local_infile
    // under the name local_infile. mariadb_client gets neither spelling of that option.
    const std::vector<Case> cases = {
        {"pooled_client",
         {"host", "port", "user", "password", "database", "autocommit", "charset", "pool_name", "pool_size",
          "pool_reset_session", "allow_local_infile", "auth_plugin", "ssl_verify_cert", "ssl_verify_identity",
          "ssl"}},
        // ssl_disabled missing counts as true, so "ssl" goes too.
        {"plain_client", {"host", "port", "user", "password", "database", "autocommit", "charset", "local_infile"}},
        {"mariadb_client", {"host", "port", "user", "password", "database", "autocommit", "charset"}},
    };
    for (const Case& c : cases) {
        ProbeAdapter a(full_settings());
        a._select_driver({c.driver});
        const Map args = a._driver_connect_kwargs(true);
        EXPECT_EQ(keys_of(args), c.keys) << c.driver;
        EXPECT_EQ(args.get("database"), Value("Varnk")) << c.driver;
        // A connection that names a database fails while that database does not exist, so the
        // arguments must also be available without it.
        EXPECT_FALSE(a._driver_connect_kwargs(false).contains("database")) << c.driver;
    }
}

TEST(ConnectArguments, PlainClientTlsAndLocalInfile) {
    Map s = full_settings();
    s.set("ssl_disabled", false);
    // The integer 0 is used here to show that the renamed option is compared as a boolean:
    // local_infile must equal false below.
    s.set("allow_local_infile", 0);
    ProbeAdapter a(s);
    a._select_driver({"plain_client"});
    Map args = a._driver_connect_kwargs();
    EXPECT_TRUE(args.contains("ssl"));
    EXPECT_FALSE(args.contains("ssl_disabled"));
    EXPECT_EQ(args.get("local_infile"), Value(false));

    s.set("local_infile", true);  // both present: both stay
    ProbeAdapter b(s);
    b._select_driver({"plain_client"});
    args = b._driver_connect_kwargs();
    // The rename gives way when local_infile is already set: the old key passes through with its
    // 0, and the explicit true is not overwritten.
    EXPECT_EQ(args.get("allow_local_infile"), Value(0));
    EXPECT_EQ(args.get("local_infile"), Value(true));
}

TEST(AdaptQuery, OnlyTheMariadbClientGetsQuestionMarks) {
    ProbeAdapter a(full_settings());
    const std::string sql = "SELECT '%s', %s";
    EXPECT_EQ(a._adapt_query(sql), sql);  // nothing chosen yet
    for (const char* d : {"pooled_client", "plain_client"}) {
        a._select_driver({d});
        EXPECT_EQ(a._adapt_query(sql), sql) << d;
    }
    // Selecting again on the same adapter replaces the driver, and the placeholder style follows
    // the current choice.
    a._select_driver({"mariadb_client"});
    EXPECT_EQ(a._adapt_query(sql), "SELECT '%s', ?");
}

TEST(SchemaCreation, RefusesMissingOrUnsafeNames) {
    // A schema name cannot be bound as a statement parameter, so it has to be checked before it
    // becomes part of the SQL text. Even "a-b", which MySQL accepts inside backticks, is refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Config icinde database adi eksik!"},
        {"x` ; DROP DATABASE mysql; -- ", "Gecersiz veritabani adi: x` ; DROP DATABASE mysql; -- "},
        {"a-b", "Gecersiz veritabani adi: a-b"},
    };
    for (const auto& [name, message] : cases) {
        ProbeAdapter a(varnek::test::test_db_config(), name);
        a._select_driver({"pooled_client"});
        try {
            a._ensure_database_exists();
            // ADD_FAILURE lets the loop go on to the next name, whereas FAIL would leave the whole
            // test.
            ADD_FAILURE() << name;
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(SchemaCreation, CreatesOnceAndToleratesAnExistingSchema) {
    // One name is shared by the three drivers below: the first pass creates the schema and the
    // later two must accept that it is already there.
    const std::string schema = varnek::test::unique_schema("create");
    for (const char* driver : {"pooled_client", "plain_client", "mariadb_client"}) {
        ProbeAdapter a(varnek::test::test_db_config(), schema);
        a._select_driver({driver});
        EXPECT_NO_THROW(a._ensure_database_exists()) << driver;
    }
    ProbeAdapter a(varnek::test::test_db_config(), schema);
    // The preference has to be set before the first statement, because fetch_one connects on
    // demand and nothing here calls connect.
    a.preferred_drivers_ = {"plain_client"};
    const auto row = a.fetch_one("SELECT DEFAULT_COLLATION_NAME AS c FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = %s",
                                 {Value(schema)});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("c"), Value("utf8mb4_unicode_ci"));
    a.execute("DROP DATABASE `" + schema + "`");
}

TEST(SchemaCreation, UnreachableServerFailsConnect) {
    // The port is a free one with no server behind it, so connecting fails at the network level
    // and the adapter must still report itself as not connected.
    ProbeAdapter a(Map{{"host", "127.0.0.1"}, {"port", varnek::test::free_loopback_port()}, {"user", "root"}});
    EXPECT_THROW(a.connect(), ConnectionError);
    EXPECT_FALSE(a.is_connected());
}

// Plain and MariaDB back-ends open a fresh connection per use.
TEST(FreshConnections, EachUseHasItsOwnConnection) {
    for (const char* driver : {"plain_client", "mariadb_client"}) {
        ProbeAdapter a(varnek::test::test_db_config(), varnek::test::unique_schema("fresh"));
        a.preferred_drivers_ = {driver};
        a.connect();
        EXPECT_EQ(a.pool(), nullptr);
        // The server numbers its connections, so two different ids prove that the two reads did
        // not share one.
        const auto first = a.fetch_one("SELECT CONNECTION_ID() AS id")->get("id");
        const auto second = a.fetch_one("SELECT CONNECTION_ID() AS id")->get("id");
        EXPECT_NE(first, second) << driver;
        a.execute("CREATE TABLE t (a INT)");
        EXPECT_THROW(a.transaction_scope([](Cursor& c) {
            c.execute("INSERT INTO t VALUES (%s)", {Value(1)});
            throw std::runtime_error("stop");
        }),
                     std::runtime_error);
        a.transaction_scope([](Cursor& c) { c.execute("INSERT INTO t VALUES (%s)", {Value(2)}); });
        // The insert of 1 was rolled back by the exception and the insert of 2 was committed, so
        // one row remains. Transactions therefore hold on a single connection even without a pool.
        EXPECT_EQ(a.fetch_all("SELECT a FROM t").size(), 1u) << driver;
        a.execute("DROP DATABASE `" + a.database_name() + "`");
    }
}

}  // namespace
}  // namespace varnek::db::test
