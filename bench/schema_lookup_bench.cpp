// Reads of the growing tables on a large data set, with the schema's
// lookup indexes and with each one ignored: shows what the indexes buy.
// Starts a private server of its own in a temporary folder on a free
// loopback port and removes it at the end.
//
//   schema_lookup_bench [rows per table, default 200000]

#include <QTcpServer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_server.h"
#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/db_mysql/database_repository.h"

using namespace varnek;
namespace fs = std::filesystem;

namespace {

// Rows are dealt out by i % 4, so 200,000 rows give each profile 50,000, except in
// financial_transactions, where all rows go to profile(0).
constexpr int kProfiles = 4;

// Listening on port 0 makes the system choose an unused port. The probe closes on return, which
// releases the port for the server to bind.
int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Takes any row number: profile(5) is the same id as profile(1). One digit completes the
// 36-character id, so kProfiles can't go above 10 without changing its length.
std::string profile(int i) { return "00000000-0000-4000-8000-00000000000" + std::to_string(i % kProfiles); }

// Fills one table with `rows` rows in batches; `values(i)` gives row i.
template <typename F>
void fill(db::DatabaseRepository& repo, const std::string& insert_head, int rows, F values) {
    // Each string from `values` is a whole "(...)" group placed in the SQL as it stands, so the
    // text in it must already be quoted.
    bench::insert_literal_rows(repo, insert_head, 0, rows, [&](long long i) { return values(static_cast<int>(i)); });
}

// One read to compare. `where` may also carry ORDER BY and LIMIT, as it ends the statement.
// `index` must exist on `table`, since the server rejects IGNORE INDEX with an unknown name.
struct Read {
    const char* what;
    const char* table;
    const char* index;
    std::string where;  // after "FROM <table> <hint> WHERE "
};

// Gives the mean, not the median, and includes bringing the rows to the client. `repeat` must be
// above zero.
double ms_per_read(db::DatabaseRepository& repo, const std::string& sql, int repeat) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) repo.fetch_all(sql);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    return took.count() / repeat;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::stoi(argv[1]) : 200000;
    // The process id keeps the folders of runs at the same time apart.
    const fs::path base = fs::temp_directory_path() / ("varnek-bench-" + std::to_string(::getpid()));
    db_embedded::EmbeddedDBOptions options;
    options.data_dir = (base / "data").string();
    options.option_file = (base / "db.cnf").string();
    options.port = free_port();
    // With the value 2, a commit writes the log but doesn't wait for a disk flush, which shortens
    // the fill.
    options.extra_server_args = {"--innodb-buffer-pool-size=256M", "--skip-log-bin",
                                 "--innodb-flush-log-at-trx-commit=2"};
    // Declared outside the try block so that the stop at the end can reach it after a failure too.
    db_embedded::EmbeddedDBManager server(std::nullopt, options);
    int rc = 0;
    try {
        server.start();
        // The login comes from the server's option file, so it is read after the start.
        const auto account = db_embedded::read_option_file(server.option_file());
        if (!account) throw std::runtime_error("no account in " + server.option_file());
        db::DatabaseRepository repo(
            "bench", Map{{"user", account->user}, {"password", account->password}, {"port", server.port()}});
        for (int p = 0; p < kProfiles; ++p)
            repo.execute_non_query("INSERT INTO profiles (id, name) VALUES (%s, %s)",
                                   {profile(p), "Şube " + std::to_string(p)});

        const auto t0 = std::chrono::steady_clock::now();
        const char* kinds[] = {"Product", "Ziynet", "Scrap"};
        // Kind and depot both follow i % 3, so every Ziynet row lies in depot-1. With the profile
        // from i % 4, profile(1) holds a Ziynet row wherever i % 12 == 1.
        fill(repo, "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, unique_barcode) VALUES ",
             rows, [&](int i) {
                 return "(UUID(), '" + profile(i) + "', 'depot-" + std::to_string(i % 3) + "', '" + kinds[i % 3] +
                        "', 'Ürün " + std::to_string(i % 50) + "', 'B" + std::to_string(i) + "')";
             });
        // Uses the same i for profile and barcode as stock_items, so each piece has one history
        // row under its own profile: 4001 % 4 = 1 puts B4001 in profile(1).
        fill(repo, "INSERT INTO barcode_history (id, profile_id, barcode) VALUES ", rows, [&](int i) {
            return "(UUID(), '" + profile(i) + "', 'B" + std::to_string(i) + "')";
        });
        // The ids acc-0 and acc-1 are the ones the next fill builds from i % 2.
        repo.execute_non_query("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES "
                               "('acc-0', %s, 'Kasa', 'cash'), ('acc-1', %s, 'Kart', 'card')",
                               {profile(0), profile(0)});
        // Odd rows go to acc-1 and so land on odd day offsets. March 2021 is offsets 425 to 455,
        // 16 of them odd; at 200,000 rows each offset occurs 100 times, so the month's read finds
        // 1,600 rows.
        fill(repo, "INSERT INTO financial_transactions (id, profile_id, account_id, transaction_date, amount) VALUES ",
             rows, [&](int i) {
                 return "(UUID(), '" + profile(0) + "', 'acc-" + std::to_string(i % 2) +
                        "', '2020-01-01' + INTERVAL " + std::to_string(i % 2000) + " DAY, 1)";
             });
        // Kişi 41 comes from i = 41, 541, 1041 and so on, all with i % 4 == 1, so the person's
        // rows are all in profile(1). The minutes wrap at 50,000, which keeps events within about
        // 35 days of 2020-01-01.
        fill(repo, "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date) VALUES ", rows,
             [&](int i) {
                 return "(UUID(), '" + profile(i) + "', 'Kişi " + std::to_string(i % 500) +
                        "', '2020-01-01' + INTERVAL " + std::to_string(i % 50000) + " MINUTE)";
             });
        fill(repo, "INSERT INTO debt_records (id, profile_id, person_full_name) VALUES ", rows, [&](int i) {
            return "(UUID(), '" + profile(i) + "', 'Kişi " + std::to_string(i % 500) + "')";
        });
        // Without fresh statistics the optimizer could choose its index from the sizes before the
        // fill.
        for (const char* t : {"stock_items", "barcode_history", "financial_transactions", "customer_history_events",
                              "debt_records"})
            repo.execute_non_query(std::string("ANALYZE TABLE ") + t);
        const std::chrono::duration<double> filled = std::chrono::steady_clock::now() - t0;
        std::printf("rows per table: %d (filled in %.1f s)\n\n", rows, filled.count());

        // Quoted here because the conditions are joined into the SQL as text, not bound as values.
        const std::string p1 = "'" + profile(1) + "'";
        const Read reads[] = {
            {"stock page of one kind", "stock_items", "idx_stock_profile_type_barcode",
             "profile_id = " + p1 + " AND is_deleted = 0 AND stock_type = 'Ziynet' LIMIT 20 OFFSET 200"},
            {"stock pieces by barcode", "stock_items", "idx_stock_profile_type_barcode",
             "profile_id = " + p1 + " AND depot_id = 'depot-1' AND stock_type = 'Ziynet' "
             "AND unique_barcode IN ('B1', 'B4001', 'B80001')"},
            {"barcode prefix of a kind", "stock_items", "idx_stock_profile_type_barcode",
             "profile_id = " + p1 + " AND stock_type = 'Ziynet' AND unique_barcode LIKE 'B4001%'"},
            {"history of one piece", "barcode_history", "idx_barcode_history_profile_barcode",
             "profile_id = " + p1 + " AND barcode = 'B4001'"},
            {"account rows in a month", "financial_transactions", "idx_trans_account_profile_date",
             "account_id = 'acc-1' AND profile_id = '" + profile(0) +
                 "' AND is_deleted = 0 AND transaction_date >= '2021-03-01' AND transaction_date <= '2021-03-31'"},
            {"person's lines in a period", "customer_history_events", "idx_hist_profile_person_date",
             "profile_id = " + p1 + " AND person_full_name = 'Kişi 41' AND event_date >= '2020-01-10' "
             "AND event_date <= '2020-01-20 23:59:59' ORDER BY event_date DESC, created_at DESC"},
            {"person's open debts", "debt_records", "idx_debt_profile_person",
             "profile_id = " + p1 + " AND person_full_name = 'Kişi 41' AND is_paid = 0 AND is_deleted = 0"},
        };
        std::printf("%-28s %14s %16s\n", "read", "with index ms", "index ignored ms");
        for (const Read& r : reads) {
            const std::string with = std::string("SELECT * FROM ") + r.table + " WHERE " + r.where;
            // The hint affects this statement alone; the index stays in place, and the optimizer
            // may still use another one.
            const std::string without =
                std::string("SELECT * FROM ") + r.table + " IGNORE INDEX (" + r.index + ") WHERE " + r.where;
            ms_per_read(repo, with, 3);  // warm the buffer pool
            // The read without the index gets 5 repeats instead of 50 to keep the run short; both
            // figures are per read, so they compare directly.
            std::printf("%-28s %14.3f %16.3f\n", r.what, ms_per_read(repo, with, 50), ms_per_read(repo, without, 5));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench failed: %s\n", e.what());
        rc = 1;
    }
    // Runs after success and failure alike. The repository went out of scope with the try block,
    // and the server has to stop before its data folder is removed.
    server.stop();
    std::error_code ec;
    // With the error code overload, a failed removal doesn't throw and leaves the exit status as
    // it was.
    fs::remove_all(base, ec);
    return rc;
}
