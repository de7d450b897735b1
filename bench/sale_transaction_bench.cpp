// A sale is one transaction of about 20 statements. This compares the
// adapter's transaction scope (pooled connection, values bound by the
// adapter, session reset on return) with the same statements sent by a
// minimal Connector/C program on one connection in one transaction, on the
// program's own MariaDB server started in a temporary folder.
//
// Prints the median time per transaction of both and their ratio; the goal
// is a ratio of at most 1.3.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mysql.h>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/db_adapters/mysql_adapter.h"
#include "bench_server.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using varnek::Value;

namespace {

constexpr int kItemsPerSale = 9;  // 1 sale + 9 stock updates + 9 movements + 1 payment = 20 statements
constexpr int kSales = 2000;

void check(MYSQL* m, int rc) {
    if (rc != 0) {
        std::fprintf(stderr, "baseline: %s\n", mysql_error(m));
        std::exit(1);
    }
}

// The baseline: one connection, statements as plain text, one commit.
void baseline_sale(MYSQL* m, int sale) {
    char sql[256];
    std::snprintf(sql, sizeof sql, "INSERT INTO sales (total, note) VALUES (%d.50, 'sale %d')", sale, sale);
    check(m, mysql_query(m, sql));
    for (int i = 1; i <= kItemsPerSale; ++i) {
        std::snprintf(sql, sizeof sql, "UPDATE items SET qty = qty - 1 WHERE id = %d", i);
        check(m, mysql_query(m, sql));
        std::snprintf(sql, sizeof sql, "INSERT INTO movements (item_id, qty, note) VALUES (%d, -1, 'sale %d')", i, sale);
        check(m, mysql_query(m, sql));
    }
    std::snprintf(sql, sizeof sql, "INSERT INTO payments (amount, currency) VALUES (%d.50, 'TRY')", sale);
    check(m, mysql_query(m, sql));
    check(m, mysql_commit(m));
}

void adapter_sale(varnek::db::BaseDBAdapter& db, int sale) {
    db.transaction_scope([&](varnek::db::Cursor& c) {
        const std::string note = "sale " + std::to_string(sale);
        c.execute("INSERT INTO sales (total, note) VALUES (%s, %s)",
                  {Value(varnek::DecimalText{std::to_string(sale) + ".50"}), Value(note)});
        for (int i = 1; i <= kItemsPerSale; ++i) {
            c.execute("UPDATE items SET qty = qty - 1 WHERE id = %s", {Value(i)});
            c.execute("INSERT INTO movements (item_id, qty, note) VALUES (%s, %s, %s)", {Value(i), Value(-1), Value(note)});
        }
        c.execute("INSERT INTO payments (amount, currency) VALUES (%s, %s)",
                  {Value(varnek::DecimalText{std::to_string(sale) + ".50"}), Value("TRY")});
    });
}

template <typename F>
double timed_us(F&& run) {
    const auto t0 = clock_type::now();
    run();
    return std::chrono::duration<double, std::micro>(clock_type::now() - t0).count();
}

}  // namespace

int main() {
    varnek::bench::PrivateServer server("sale-bench");
    int rc = 0;
    try {
        std::printf("starting a private server on port %d ...\n", server.port());
        varnek::Map config = server.start();
        varnek::db::MySQLAdapter db(config, "bench_sale");
        db.connect();
        // Commits without a disk flush, so the figures show the client side
        // rather than the disk.
        db.execute("SET GLOBAL innodb_flush_log_at_trx_commit = 2");
        db.execute("DROP TABLE IF EXISTS items, movements, sales, payments");
        db.execute("CREATE TABLE items (id INT PRIMARY KEY, qty INT NOT NULL) ENGINE=InnoDB");
        db.execute("CREATE TABLE movements (id BIGINT AUTO_INCREMENT PRIMARY KEY, item_id INT, qty INT, note VARCHAR(64))");
        db.execute("CREATE TABLE sales (id BIGINT AUTO_INCREMENT PRIMARY KEY, total DECIMAL(19,4), note VARCHAR(64))");
        db.execute("CREATE TABLE payments (id BIGINT AUTO_INCREMENT PRIMARY KEY, amount DECIMAL(19,4), currency VARCHAR(10))");
        for (int i = 1; i <= kItemsPerSale; ++i)
            db.execute("INSERT INTO items VALUES (%s, %s)", {Value(i), Value(1000000)});

        MYSQL* m = mysql_init(nullptr);
        const std::string user = config.get("user").to_text(), password = config.get("password").to_text();
        if (!mysql_real_connect(m, "127.0.0.1", user.c_str(), password.c_str(), "bench_sale",
                                static_cast<unsigned>(server.port()), nullptr, 0))
            throw std::runtime_error(mysql_error(m));
        mysql_autocommit(m, 0);

        // Warm both paths, then alternate sale by sale so that the load of
        // the machine weighs on both alike; medians drop the outliers.
        for (int s = 0; s < 50; ++s) {
            baseline_sale(m, s);
            adapter_sale(db, s);
        }
        std::vector<double> base_us, adapter_us;
        for (int s = 0; s < kSales; ++s) {
            const int sale = 1000 + 2 * s;
            base_us.push_back(timed_us([&] { baseline_sale(m, sale); }));
            adapter_us.push_back(timed_us([&] { adapter_sale(db, sale + 1); }));
        }
        mysql_close(m);
        const double b = varnek::bench::median(base_us), a = varnek::bench::median(adapter_us);
        std::printf("statements per sale: %d\n", 2 + 2 * kItemsPerSale);
        std::printf("minimal Connector/C: %.1f us per sale\n", b);
        std::printf("adapter scope:       %.1f us per sale\n", a);
        std::printf("ratio: %.3f (goal: at most 1.3) %s\n", a / b, a / b <= 1.3 ? "OK" : "OVER");
        db.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
