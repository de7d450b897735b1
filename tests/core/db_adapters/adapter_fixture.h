#pragma once
// An adapter over the test server whose internals the tests can reach: the
// back-end probes can be switched off, schema preparation replaced, and the
// pool's limits set small.

#include <functional>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <mysql.h>
#include <set>
#include <string>

#include "core/db_adapters/client_drivers.h"
#include "core/db_adapters/connection_pool.h"
#include "core/db_adapters/mysql_adapter.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::db::test {

class ProbeAdapter : public MySQLAdapter {
public:
    explicit ProbeAdapter(Map config, std::string db_name = "Varnk") : MySQLAdapter(std::move(config), std::move(db_name)) {}

    using BaseDBAdapter::_adapt_query;
    using BaseDBAdapter::_driver_connect_kwargs;
    using BaseDBAdapter::_ensure_database_exists;
    using BaseDBAdapter::_select_driver;
    using BaseDBAdapter::pool;
    using BaseDBAdapter::pool_wait_limit_;
    using BaseDBAdapter::preferred_drivers_;
    using BaseDBAdapter::reconnect_delay_;

    std::set<std::string> unavailable;
    // Replaces the schema manager; none means no schema work.
    std::function<void()> schema_hook;
    int schema_runs = 0;

protected:
    const ClientDriver* _probe_pooled_client() const override { return probe(kPooledClient, pooled_client_driver()); }
    const ClientDriver* _probe_plain_client() const override { return probe(kPlainClient, plain_client_driver()); }
    const ClientDriver* _probe_mariadb_client() const override {
        return probe(kMariadbClient, mariadb_client_driver());
    }
    void prepare_schema() override {
        ++schema_runs;
        if (schema_hook) schema_hook();
    }

private:
    const ClientDriver* probe(std::string_view name, const ClientDriver& d) const {
        return unavailable.count(std::string(name)) ? nullptr : &d;
    }
};

// Settings for the test server with a different pool size.
inline Map config_with_pool(int size) {
    Map c = varnek::test::test_db_config();
    c.set("pool_size", size);
    return c;
}

// Runs one statement on a connection of the test's own (outside any
// adapter), e.g. to kill another connection.
inline void admin_query(const std::string& sql) {
    const auto& s = varnek::test::test_server();
    MYSQL* m = mysql_init(nullptr);
    ASSERT_NE(mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), nullptr,
                                 static_cast<unsigned>(s.port), nullptr, 0),
              nullptr)
        << mysql_error(m);
    EXPECT_EQ(mysql_query(m, sql.c_str()), 0) << mysql_error(m);
    mysql_close(m);
}

// The rows of one read on a connection of the test's own, as texts.
inline std::vector<std::vector<std::string>> admin_rows(const std::string& sql) {
    const auto& s = varnek::test::test_server();
    std::vector<std::vector<std::string>> out;
    MYSQL* m = mysql_init(nullptr);
    if (mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), nullptr,
                           static_cast<unsigned>(s.port), nullptr, 0) &&
        mysql_query(m, sql.c_str()) == 0) {
        MYSQL_RES* res = mysql_store_result(m);
        const unsigned int n = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            std::vector<std::string> r;
            for (unsigned int i = 0; i < n; ++i) r.emplace_back(row[i] ? row[i] : "");
            out.push_back(std::move(r));
        }
        mysql_free_result(res);
    }
    mysql_close(m);
    return out;
}

// A global status counter of the server.
inline long long global_status(const std::string& name) {
    const auto rows = admin_rows("SHOW GLOBAL STATUS LIKE '" + name + "'");
    return rows.empty() ? -1 : std::stoll(rows[0][1]);
}

// The commands (type and text) one server connection received while `run`
// ran, from the server's general log.
inline std::vector<std::pair<std::string, std::string>> commands_of_during(const std::string& connection_id,
                                                                           const std::function<void()>& run) {
    admin_query("SET GLOBAL log_output = 'TABLE'");
    admin_query("TRUNCATE mysql.general_log");
    admin_query("SET GLOBAL general_log = 1");
    run();
    admin_query("SET GLOBAL general_log = 0");
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : admin_rows("SELECT command_type, CONVERT(argument USING utf8mb4) FROM mysql.general_log "
                                    "WHERE thread_id = " + connection_id + " ORDER BY event_time"))
        out.emplace_back(r[0], r[1]);
    return out;
}

// The statements the server received while `run` ran, from its general log.
inline std::vector<std::string> statements_during(const std::function<void()>& run) {
    admin_query("SET GLOBAL log_output = 'TABLE'");
    admin_query("TRUNCATE mysql.general_log");
    admin_query("SET GLOBAL general_log = 1");
    run();
    admin_query("SET GLOBAL general_log = 0");
    const auto& s = varnek::test::test_server();
    std::vector<std::string> out;
    MYSQL* m = mysql_init(nullptr);
    if (mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), nullptr,
                           static_cast<unsigned>(s.port), nullptr, 0) &&
        mysql_query(m, "SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE command_type = 'Query'") == 0) {
        MYSQL_RES* res = mysql_store_result(m);
        while (MYSQL_ROW row = mysql_fetch_row(res)) out.emplace_back(row[0] ? row[0] : "");
        mysql_free_result(res);
    }
    mysql_close(m);
    return out;
}

// An adapter on a fresh schema with the table items(id, name), built with
// the back-end `driver` chosen first.
class AdapterTest : public ::testing::Test {
protected:
    void make_adapter(Map config = varnek::test::test_db_config(), const std::string& driver = "pooled_client") {
        adapter_ = std::make_unique<ProbeAdapter>(std::move(config), schema_);
        adapter_->preferred_drivers_ = {driver};
        adapter_->connect();
    }
    void SetUp() override {
        schema_ = varnek::test::unique_schema("adapter");
        make_adapter();
        db().execute("CREATE TABLE items (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(64) NOT NULL)");
    }
    void TearDown() override {
        if (adapter_) {
            adapter_->execute("DROP DATABASE IF EXISTS `" + schema_ + "`");
            adapter_->close();
        }
    }
    ProbeAdapter& db() { return *adapter_; }
    std::int64_t count_items() {
        return db().fetch_one("SELECT COUNT(*) AS n FROM items")->get("n").as_int();
    }
    int lent() { return db().pool() ? db().pool()->lent() : 0; }

    std::string schema_;
    std::unique_ptr<ProbeAdapter> adapter_;
};

}  // namespace varnek::db::test
