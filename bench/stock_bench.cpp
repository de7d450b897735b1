// The stock ledger on a large profile: a page of 50 and one FIFO removal
// (with their neighbours) timed at 1,000, 10,000 and 100,000 stock rows in
// one profile, against a private MariaDB server started for the run. The
// figures should stay flat as the table grows, because every statement
// reads by index; the query plans are printed beside them.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/stock_bench

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "bench_server.h"
#include "core/db_mysql/random_id.h"
#include "modules/stock/stock_manager.h"

namespace {

using namespace varnek;

// Median wall time of `runs` calls, in milliseconds.
double median_ms(int runs, const std::function<void()>& call) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        call();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

constexpr int kDepots = 20;
constexpr int kItems = 5000;

// Fills the profile's stock up to `target` rows: unbarcoded batches and
// barcoded pieces of many items in many depots, in multi-row inserts.
void fill_to(db::BaseDBAdapter& db, const std::string& profile, const std::vector<std::string>& depots,
             long long& rows, long long target) {
    constexpr int kChunk = 500;
    while (rows < target) {
        std::string sql =
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, created_at) VALUES ";
        db::Params params;
        const long long n = std::min<long long>(kChunk, target - rows);
        for (long long i = 0; i < n; ++i, ++rows) {
            const bool piece = rows % 2 == 0;
            sql += i ? ", (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s)" : "(%s, %s, %s, %s, %s, %s, %s, %s, %s, %s)";
            params.insert(params.end(),
                          {db::new_uuid4(), profile, depots[rows % kDepots], rows % 3 ? "Product" : "Ziynet",
                           "Item " + std::to_string(rows % kItems), piece ? 1.0 : 5.0, piece ? 2.5 : 0.0,
                           100.0 + static_cast<double>(rows % 997), piece ? "BN" + std::to_string(rows) + "/001" : "",
                           "2026-01-01 00:00:00"});
        }
        db.execute(sql, params);
    }
}

void explain(db::BaseDBAdapter& db, const char* label, const std::string& sql, const db::Params& params) {
    for (const auto& row : db.fetch_all("EXPLAIN " + sql, params))
        std::printf("    plan %-14s key=%s rows=%s\n", label, row.get("key").to_text().c_str(),
                    row.get("rows").to_text().c_str());
}

}  // namespace

int main() {
    bench::PrivateServer server("stock-bench", {"--innodb-buffer-pool-size=256M", "--skip-log-bin",
                                                "--innodb-flush-log-at-trx-commit=2", "--local-infile=0"});
    int status = 0;
    try {
        Map settings = server.start();
        settings.set("database", "Varnk");
        db::MySQLAdapter db(settings, "bench_stock");
        db.connect();

        const std::string profile = db::new_uuid4();
        db.execute("INSERT INTO profiles (id, name) VALUES (%s, 'Bench')", {profile});
        db::DataManager dm(profile, &db);
        std::vector<std::string> depots, names;
        for (int i = 0; i < kDepots; ++i) {
            depots.push_back(db::new_uuid4());
            names.push_back("Depo " + std::to_string(i));
            db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)",
                       {depots.back(), profile, names.back()});
        }
        stock::StockManager stock(dm, "Product");
        // The item the removals draw from: five batches in one depot.
        for (int i = 0; i < 5; ++i) stock.add_or_update_stock("Hedef", 1e6, 10 + i, names[0]);

        long long rows = 5;
        long long next_piece = 0;
        const std::string page_sql =
            "SELECT * FROM stock_items WHERE profile_id = %s AND is_deleted = 0 AND stock_type = %s LIMIT 50 OFFSET 0";
        const std::string count_sql =
            "SELECT COUNT(*) FROM stock_items WHERE profile_id = %s AND is_deleted = 0 AND stock_type = %s";
        std::printf("%8s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "rows", "page_rows", "count", "page1", "page_deep",
                    "page_dep", "totals", "fifo", "add", "barcode");
        for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
            fill_to(db, profile, depots, rows, target);
            db.execute("ANALYZE TABLE stock_items");
            // The 50 rows of a page, read and mapped, without the page's total.
            const double page_rows = median_ms(15, [&] {
                for (const auto& row : db.fetch_all(page_sql, {profile, "Product"})) stock._map_sql_to_dataclass(row);
            });
            const double count = median_ms(15, [&] { db.fetch_one(count_sql, {profile, "Product"}); });
            const double page1 = median_ms(15, [&] { stock.get_page(1, 50); });
            const double page_deep = median_ms(15, [&] { stock.get_page(target / 100, 50); });
            const double page_dep =
                median_ms(15, [&] { stock.get_page(1, 50, Map{{"depot_id", depots[3]}, {"item_type_name", "Item 3"}}); });
            const double totals = median_ms(15, [&] { stock.get_stock_by_type_and_depot("Item 4", names[4]); });
            const double fifo = median_ms(15, [&] { stock.remove_stock("Hedef", 1.5, names[0]); });
            const double add = median_ms(15, [&] { stock.add_or_update_stock("Hedef", 1.5, 10, names[0]); });
            const double barcode = median_ms(15, [&] {
                // Rows 20, 80, 140, ... are Product pieces in depot 0; each goes once.
                const long long n = (next_piece++) * 3 * kDepots + kDepots;
                stock.remove_stock_by_barcodes({"BN" + std::to_string(n) + "/001"}, names[0]);
            });
            std::printf("%8lld %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", rows, page_rows, count, page1,
                        page_deep, page_dep, totals, fifo, add, barcode);
        }
        std::printf("(ms, median of 15; page_deep reads page rows/100, its OFFSET growing with the table)\n");
        std::printf("query plans at %lld rows:\n", rows);
        explain(db, "fifo", "SELECT * FROM stock_items WHERE profile_id = %s AND depot_id = %s AND item_type_name = %s "
                            "AND stock_type = %s AND quantity > 0 AND is_deleted = 0 ORDER BY created_at ASC",
                {profile, depots[0], "Hedef", "Product"});
        explain(db, "page", "SELECT * FROM stock_items WHERE profile_id = %s AND is_deleted = 0 AND stock_type = %s "
                            "LIMIT 50 OFFSET 0",
                {profile, "Product"});
        explain(db, "page count", "SELECT COUNT(*) FROM stock_items WHERE profile_id = %s AND is_deleted = 0 "
                                  "AND stock_type = %s",
                {profile, "Product"});
        explain(db, "barcodes", "SELECT * FROM stock_items WHERE profile_id = %s AND depot_id = %s AND stock_type = %s "
                                "AND unique_barcode IN (%s)",
                {profile, depots[0], "Product", "BN0/001"});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stock_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
