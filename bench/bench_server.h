#pragma once
// What the database benchmarks share: a free loopback port, the program's
// own MariaDB server in a temporary folder (removed on exit) with the
// connection settings for it and the shop's database on it, the options of
// a server that loads large tables, new profiles and multi-row inserts,
// medians of timings, and the printed query plans.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mysql.h>

#include <stdexcept>

#include "core/db_adapters/mysql_adapter.h"
#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/db_mysql/random_id.h"
#include "core/value.h"

namespace varnek::bench {

inline int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Wall time of one call, in microseconds.
template <typename F>
double timed_us(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A private server under a temporary folder named after `tag`; HOME is
// moved into that folder too, so settings and caches stay out of the
// user's own.
class PrivateServer {
public:
    explicit PrivateServer(const std::string& tag, std::vector<std::string> extra_server_args = {})
        : base_(std::filesystem::temp_directory_path() / ("varnek-" + tag + "-" + std::to_string(getpid()))),
          options_(make_options(base_, std::move(extra_server_args))),
          server_(base_.string(), options_) {}
    ~PrivateServer() {
        server_.stop();
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Starts the server; returns the adapter settings for it.
    Map start() {
        server_.start();
        const auto account = db_embedded::read_option_file(*options_.option_file);
        if (!account) throw std::runtime_error("no account in the option file");
        return Map{{"host", "127.0.0.1"},         {"port", *options_.port}, {"user", account->user},
                   {"password", account->password}, {"autocommit", false},   {"charset", "utf8mb4"},
                   {"pool_name", "varnek_pool"},     {"pool_size", 10},       {"pool_reset_session", true}};
    }
    int port() const { return *options_.port; }
    long server_pid() const { return server_.server_pid(); }
    const std::string& data_dir() const { return server_.data_dir(); }

private:
    static db_embedded::EmbeddedDBOptions make_options(const std::filesystem::path& base,
                                                       std::vector<std::string> extra_server_args) {
        std::filesystem::create_directories(base / "home");
        setenv("HOME", (base / "home").c_str(), 1);
        db_embedded::EmbeddedDBOptions o;
        o.data_dir = (base / "data").string();
        o.port = free_port();
        o.option_file = (base / "db.cnf").string();
        o.extra_server_args = std::move(extra_server_args);
        return o;
    }

    std::filesystem::path base_;
    db_embedded::EmbeddedDBOptions options_;
    db_embedded::EmbeddedDBManager server_;
};

// Server options for the benchmarks that load large tables before they
// measure reads: room for the tables in memory, no binary log, commits
// without a disk flush and no local infile.
inline const std::vector<std::string> LOADING_SERVER_ARGS = {
    "--innodb-buffer-pool-size=256M", "--skip-log-bin", "--innodb-flush-log-at-trx-commit=2", "--local-infile=0"};

// Median wall time of `runs` calls, in milliseconds.
inline double median_ms(int runs, const std::function<void()>& call) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(timed_us(call) / 1000.0);
    return median(times);
}

// Starts the server and connects an adapter of the program's own to the
// database `name` on it, which the adapter makes with the shop's schema.
inline std::unique_ptr<db::MySQLAdapter> open_database(PrivateServer& server, const std::string& name) {
    auto db = std::make_unique<db::MySQLAdapter>(server.start(), name);
    db->connect();
    return db;
}

// A new store profile's id.
inline std::string add_profile(db::BaseDBAdapter& db, const std::string& name = "Bench") {
    const std::string profile = db::new_uuid4();
    db.execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {profile, name});
    return profile;
}

// Multi-row inserts of `count` rows of `columns` values, 500 a statement,
// row i's values from `row(from + i)`.
inline void insert_rows(db::BaseDBAdapter& db, const std::string& head, int columns, long long from, long long count,
                        const std::function<db::Params(long long)>& row) {
    constexpr long long kChunk = 500;
    std::string marks = "(";
    for (int c = 0; c < columns; ++c) marks += c ? ", %s" : "%s";
    marks += ")";
    for (long long done = 0; done < count;) {
        const long long n = std::min(kChunk, count - done);
        std::string sql = head;
        db::Params params;
        for (long long i = 0; i < n; ++i, ++done) {
            sql += i ? ", " + marks : marks;
            const db::Params values = row(from + done);
            params.insert(params.end(), values.begin(), values.end());
        }
        db.execute(sql, params);
    }
}

// The same for rows whose values are SQL text of their own (UUID(), date
// arithmetic): `tuple(from + i)` gives row i's "(...)", 1,000 rows a
// statement, on any database handle with execute_non_query.
template <typename Db>
void insert_literal_rows(Db& db, const std::string& head, long long from, long long count,
                         const std::function<std::string(long long)>& tuple) {
    constexpr long long kChunk = 1000;
    for (long long done = 0; done < count;) {
        const long long n = std::min(kChunk, count - done);
        std::string sql = head;
        for (long long i = 0; i < n; ++i, ++done) sql += (i ? "," : "") + tuple(from + done);
        db.execute_non_query(sql);
    }
}

// The columns the stock benchmarks fill stock_items by, with
// `stock_row`'s values.
inline const std::string STOCK_ROWS_INSERT =
    "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
    "purchase_price_base, unique_barcode, created_at) VALUES ";
inline constexpr int STOCK_ROW_COLUMNS = 10;

// One stock row of those columns: row k is a barcoded piece of 2.5 g when
// even, a batch of `batch_quantity` without barcode when odd, with a unit
// cost of 100 + k % 997, all made at the same moment.
inline db::Params stock_row(long long k, const std::string& profile, const std::string& depot,
                            const std::string& kind, const std::string& item, double batch_quantity,
                            const std::string& barcode) {
    const bool piece = k % 2 == 0;
    return {db::new_uuid4(), profile, depot, kind, item, piece ? 1.0 : batch_quantity, piece ? 2.5 : 0.0,
            100.0 + static_cast<double>(k % 997), piece ? barcode : std::string(), "2026-01-01 00:00:00"};
}

// How a query plan is printed: one line per table the read touches,
// "<indent>plan <label> [table=<table>] key=<index> rows=<estimate>
// [<extra>]", the label padded to `label_width` (left out when empty).
struct PlanLine {
    std::string indent;
    int label_width = 0;
    bool table = false;        // "table=" and the plan row's table before the key
    bool table_label = false;  // the plan row's table as the label
    bool extra = false;        // the plan row's Extra column after the rows
};

// Prints the server's plan for a read.
inline void explain(db::BaseDBAdapter& db, const std::string& label, const std::string& sql,
                    const db::Params& params, const PlanLine& line = {}) {
    for (const auto& row : db.fetch_all("EXPLAIN " + sql, params)) {
        std::string shown = line.table_label ? row.get("table").to_text() : label;
        if (shown.size() < static_cast<std::size_t>(line.label_width)) shown.resize(line.label_width, ' ');
        std::string text = line.indent + "plan " + (shown.empty() ? "" : shown + " ");
        if (line.table) text += "table=" + row.get("table").to_text() + " ";
        text += "key=" + row.get("key").to_text() + " rows=" + row.get("rows").to_text();
        if (line.extra) text += " " + row.get("Extra").to_text();
        std::printf("%s\n", text.c_str());
    }
}

// A bare Connector/C connection: what a plain client of the server costs,
// and the reader of the server's status counters.
class PlainClient {
public:
    PlainClient(const Map& settings, const std::string& database) : m_(mysql_init(nullptr)) {
        const unsigned int no_infile = 0;
        mysql_options(m_, MYSQL_OPT_LOCAL_INFILE, &no_infile);
        mysql_options(m_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(m_, settings.get("host").to_text().c_str(), settings.get("user").to_text().c_str(),
                                settings.get("password").to_text().c_str(),
                                database.empty() ? nullptr : database.c_str(),
                                static_cast<unsigned int>(settings.get("port").to_number().value_or(0)), nullptr, 0))
            fail();
        mysql_autocommit(m_, 0);
    }
    ~PlainClient() { mysql_close(m_); }
    PlainClient(const PlainClient&) = delete;
    PlainClient& operator=(const PlainClient&) = delete;

    // Runs one statement and reads (and drops) its result.
    void run(const std::string& sql) {
        if (mysql_real_query(m_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) fail();
        if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
    }
    // The first column of the first row of a read, empty when it has none.
    std::string first_value(const std::string& sql) {
        if (mysql_real_query(m_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) fail();
        std::string out;
        if (MYSQL_RES* r = mysql_store_result(m_)) {
            if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) out = row[0];
            mysql_free_result(r);
        }
        return out;
    }
    std::string quoted(const std::string& text) {
        std::string out(text.size() * 2 + 1, '\0');
        out.resize(mysql_real_escape_string(m_, out.data(), text.data(), static_cast<unsigned long>(text.size())));
        return "'" + out + "'";
    }
    void commit() {
        if (mysql_commit(m_) != 0) fail();
    }
    MYSQL* handle() { return m_; }

private:
    [[noreturn]] void fail() { throw std::runtime_error(std::string("plain client: ") + mysql_error(m_)); }
    MYSQL* m_;
};

// What the server has been asked and what it did, all clients together:
// statements, the other commands of a round trip of their own (ping,
// session reset: Com_admin_commands; the server counts them among its
// Questions too, so they are taken out of the statements), the rows its
// handlers read (every Handler_read_* counter), the pages it asked the
// buffer pool for and the bytes it wrote to the redo log. Read over a
// connection of its own; what each reading costs by itself is taken off.
struct ServerCounts {
    long long statements = 0, admin = 0, rows_read = 0, pages = 0, log_bytes = 0;
    long long round_trips() const { return statements + admin; }
    ServerCounts operator-(const ServerCounts& o) const {
        return {statements - o.statements, admin - o.admin, rows_read - o.rows_read, pages - o.pages,
                log_bytes - o.log_bytes};
    }
    // Per item of a run of n: the counts divided, rounded to the nearest.
    ServerCounts operator/(long long n) const {
        auto per = [n](long long v) { return (v + n / 2) / n; };
        return {per(statements), per(admin), per(rows_read), per(pages), per(log_bytes)};
    }
    ServerCounts operator+(const ServerCounts& o) const {
        return {statements + o.statements, admin + o.admin, rows_read + o.rows_read, pages + o.pages,
                log_bytes + o.log_bytes};
    }
};

namespace detail {

inline ServerCounts raw_server_counts(PlainClient& reader) {
    ServerCounts c;
    const std::string sql =
        "SHOW GLOBAL STATUS WHERE Variable_name IN ('Questions', 'Com_admin_commands', 'Innodb_os_log_written', "
        "'Innodb_buffer_pool_read_requests') OR Variable_name LIKE 'Handler\\_read\\_%'";
    if (mysql_real_query(reader.handle(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error("status counters unreadable");
    MYSQL_RES* r = mysql_store_result(reader.handle());
    long long questions = 0;
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const std::string name = row[0];
        const long long v = std::stoll(row[1]);
        if (name == "Questions") questions = v;
        else if (name == "Com_admin_commands") c.admin = v;
        else if (name == "Innodb_os_log_written") c.log_bytes = v;
        else if (name == "Innodb_buffer_pool_read_requests") c.pages = v;
        else c.rows_read += v;
    }
    mysql_free_result(r);
    c.statements = questions - c.admin;
    return c;
}

}  // namespace detail

inline ServerCounts server_counts(PlainClient& reader) {
    // One reading's own cost (its statement and the rows of the status
    // table it scans), measured once by two readings in a row.
    static const ServerCounts one_reading = [&] {
        const ServerCounts a = detail::raw_server_counts(reader);
        return detail::raw_server_counts(reader) - a;
    }();
    static ServerCounts taken_off;
    taken_off = taken_off + one_reading;
    return detail::raw_server_counts(reader) - taken_off;
}

}  // namespace varnek::bench
