// The stock ledger on a large profile: a page of 50 (by number, next and
// previous by key, a deep jump by number, a filtered page), its exact total,
// one FIFO removal and its neighbours, timed at 1,000, 10,000 and 100,000
// stock rows of one profile, first alone in the table and then beside four
// other profiles with as many rows each, against a private MariaDB server
// started for the run with the program's own configuration. The figures
// should stay flat as the table grows, because every statement reads by
// index; the statements and round trips of a page and the query plans are
// printed beside them.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/stock_bench

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/stock/stock_manager.h"

namespace {

using namespace varnek;

constexpr int kDepots = 20;
constexpr int kItems = 5000;

// Fills the profile's stock up to `target` rows: unbarcoded batches and
// barcoded pieces of many items in many depots, in multi-row inserts.
void fill_to(db::BaseDBAdapter& db, const std::string& profile, const std::vector<std::string>& depots,
             long long& rows, long long target) {
    bench::insert_rows(db, bench::STOCK_ROWS_INSERT, bench::STOCK_ROW_COLUMNS, rows, target - rows, [&](long long k) {
        return bench::stock_row(k, profile, depots[k % kDepots], k % 3 ? "Product" : "Ziynet",
                                "Item " + std::to_string(k % kItems), 5.0, "BN" + std::to_string(k) + "/001");
    });
    rows = std::max(rows, target);
}

// How the query plans are printed under the figures.
const bench::PlanLine kPlan{.indent = "    ", .label_width = 14};

// The server's count of buffer pool page reads (all clients): what a read
// touches, whatever the machine's load.
long long pages_read(bench::PlainClient& counter) {
    MYSQL* m = counter.handle();
    const std::string sql = "SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_read_requests'";
    if (mysql_real_query(m, sql.data(), static_cast<unsigned long>(sql.size())) != 0) return -1;
    MYSQL_RES* r = mysql_store_result(m);
    long long v = -1;
    if (MYSQL_ROW row = mysql_fetch_row(r)) v = std::stoll(row[1]);
    mysql_free_result(r);
    return v;
}

// One table layout: the measured profile alone, or beside `others` other
// profiles with as many rows each.
void run_layout(const Map& settings, bench::PlainClient& counter, int others) {
    db::MySQLAdapter db(settings, others ? "bench_stock_shared" : "bench_stock_alone");
    db.connect();
    const std::string profile = db::new_uuid4();
    db.execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {profile, "Bench " + profile});
    struct Other {
        std::string profile;
        std::vector<std::string> depots;
        long long rows = 0;
    };
    std::vector<Other> neighbours(static_cast<std::size_t>(others));
    auto make_depots = [&](const std::string& owner, std::vector<std::string>* names) {
        std::vector<std::string> ids;
        for (int i = 0; i < kDepots; ++i) {
            ids.push_back(db::new_uuid4());
            const std::string name = "Depo " + std::to_string(i);
            if (names) names->push_back(name);
            db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {ids.back(), owner, name});
        }
        return ids;
    };
    for (auto& n : neighbours) {
        n.profile = db::new_uuid4();
        db.execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {n.profile, "Komşu " + n.profile});
        n.depots = make_depots(n.profile, nullptr);
    }
    db::DataManager dm(profile, &db);
    std::vector<std::string> names;
    const std::vector<std::string> depots = make_depots(profile, &names);
    stock::StockManager stock(dm, "Product");
    // The item the removals draw from: five batches in one depot.
    for (int i = 0; i < 5; ++i) stock.add_or_update_stock("Hedef", 1e6, 10 + i, names[0]);

    long long rows = 5;
    long long next_piece = 0;
    std::printf("\n%s\n", others ? "beside four other profiles with as many rows each" : "the profile alone");
    std::printf("%8s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %9s\n", "rows", "count", "page1", "next", "prev",
                "jump", "filt", "f_cnt", "totals", "fifo", "add", "barcode", "trips/pg");
    for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
        fill_to(db, profile, depots, rows, target);
        for (auto& n : neighbours) fill_to(db, n.profile, n.depots, n.rows, target);
        db.execute("ANALYZE TABLE stock_items");
        // A key half way through the kind's rows: where next and previous
        // are timed (a screen reaches it page by page).
        const auto mid = db.fetch_one(
            "SELECT id FROM stock_items WHERE profile_id = %s AND is_deleted = 0 AND stock_type = 'Product' "
            "ORDER BY id LIMIT 1 OFFSET " + std::to_string(target / 6),
            {profile});
        const std::string key = mid ? mid->get("id").to_text() : "";
        const Map filter{{"depot_id", depots[3]}};
        const double count = bench::median_ms(15, [&] {
            db.fetch_one("SELECT COUNT(*) FROM stock_items WHERE profile_id = %s AND is_deleted = 0 "
                         "AND stock_type = %s",
                         {profile, "Product"});
        });
        const double page1 = bench::median_ms(15, [&] { stock.get_page(1, 50); });
        const double next = bench::median_ms(15, [&] { stock.get_page_after(key, 50); });
        const double prev = bench::median_ms(15, [&] { stock.get_page_before(key, 50); });
        const double jump = bench::median_ms(15, [&] { stock.get_page(target / 150, 50); });
        const double filtered = bench::median_ms(15, [&] { stock.get_page_after(key, 50, filter); });
        const double filtered_count = bench::median_ms(15, [&] {
            db.fetch_one("SELECT COUNT(*) FROM stock_items WHERE profile_id = %s AND is_deleted = 0 "
                         "AND stock_type = %s AND depot_id = %s",
                         {profile, "Product", depots[3]});
        });
        const double totals = bench::median_ms(15, [&] { stock.get_stock_by_type_and_depot("Item 4", names[4]); });
        const double fifo = bench::median_ms(15, [&] { stock.remove_stock("Hedef", 1.5, names[0]); });
        const double add = bench::median_ms(15, [&] { stock.add_or_update_stock("Hedef", 1.5, 10, names[0]); });
        const double barcode = bench::median_ms(15, [&] {
            // Rows 20, 80, 140, ... are Product pieces in depot 0; each goes once.
            const long long n = (next_piece++) * 3 * kDepots + kDepots;
            stock.remove_stock_by_barcodes({"BN" + std::to_string(n) + "/001"}, names[0]);
        });
        const bench::ServerCounts before = bench::server_counts(counter);
        stock.get_page_after(key, 50);
        const bench::ServerCounts cost = bench::server_counts(counter) - before;
        auto pages_of = [&](const std::function<void()>& read) {
            const long long p0 = pages_read(counter);
            read();
            return pages_read(counter) - p0;
        };
        const long long next_pages = pages_of([&] { stock.get_page_after(key, 50); });
        const long long jump_pages = pages_of([&] { stock.get_page(target / 150, 50); });
        const long long filtered_pages = pages_of([&] { stock.get_page_after(key, 50, filter); });
        const long long count_pages = pages_of([&] {
            db.fetch_one("SELECT COUNT(*) FROM stock_items WHERE profile_id = %s AND is_deleted = 0 "
                         "AND stock_type = %s",
                         {profile, "Product"});
        });
        std::printf("%8lld %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %4lld/%-4lld\n", rows,
                    count, page1, next, prev, jump, filtered, filtered_count, totals, fifo, add, barcode,
                    cost.statements, cost.round_trips());
        std::printf("%8s buffer pool page reads: total alone %lld, next %lld, jump %lld, filtered next %lld "
                    "(each page with its total)\n",
                    "", count_pages, next_pages, jump_pages, filtered_pages);
    }
    std::printf("(ms, median of 15; a page is 50 rows with their depot names and the exact total; next/prev by key "
                "from a sixth of the way in; jump by number to page rows/150; filt/f_cnt one depot's page and "
                "total; trips/pg: statements/round trips of one page at the server)\n");
    std::printf("query plans at %lld rows:\n", rows);
    bench::explain(db, "page count",
                   "SELECT COUNT(*) FROM stock_items WHERE profile_id = %s AND is_deleted = 0 AND stock_type = %s",
                   {profile, "Product"}, kPlan);
    bench::explain(db, "next page",
                   "SELECT `stock_items`.*, d.name FROM stock_items LEFT JOIN depots d "
                   "ON d.id = `stock_items`.depot_id AND d.profile_id = %s AND d.is_deleted = 0 "
                   "WHERE `stock_items`.profile_id = %s "
                   "AND `stock_items`.is_deleted = 0 AND `stock_items`.stock_type = %s AND `stock_items`.id > %s "
                   "ORDER BY `stock_items`.id LIMIT 50",
                   {profile, profile, "Product", ""}, kPlan);
    bench::explain(db, "filtered next",
                   "SELECT `stock_items`.*, d.name FROM stock_items LEFT JOIN depots d "
                   "ON d.id = `stock_items`.depot_id AND d.profile_id = %s AND d.is_deleted = 0 "
                   "WHERE `stock_items`.profile_id = %s AND `stock_items`.is_deleted = 0 "
                   "AND `stock_items`.stock_type = %s AND `stock_items`.depot_id = %s AND `stock_items`.id > %s "
                   "ORDER BY `stock_items`.id LIMIT 50",
                   {profile, profile, "Product", depots[3], ""}, kPlan);
    bench::explain(db, "jump",
                   "SELECT `stock_items`.* FROM `stock_items` JOIN (SELECT `id` FROM `stock_items` "
                   "WHERE profile_id = %s AND is_deleted = 0 AND stock_type = %s ORDER BY `id` LIMIT 50 OFFSET " +
                       std::to_string(rows / 3) + ") AS k ON k.id = `stock_items`.id ORDER BY `stock_items`.id",
                   {profile, "Product"}, kPlan);
    bench::explain(db, "fifo",
                   "SELECT * FROM stock_items WHERE profile_id = %s AND depot_id = %s AND item_type_name = %s "
                   "AND stock_type = %s AND quantity > 0 AND is_deleted = 0 ORDER BY created_at ASC",
                   {profile, depots[0], "Hedef", "Product"}, kPlan);
    bench::explain(db, "barcodes",
                   "SELECT * FROM stock_items WHERE profile_id = %s AND depot_id = %s AND stock_type = %s "
                   "AND unique_barcode IN (%s)",
                   {profile, depots[0], "Product", "BN0/001"}, kPlan);
    db.close();
}

}  // namespace

int main() {
    bench::PrivateServer server("stock-bench", {"--innodb-flush-log-at-trx-commit=2"});
    int status = 0;
    try {
        Map settings = server.start();
        bench::PlainClient counter(settings, "");
        run_layout(settings, counter, 0);
        run_layout(settings, counter, 4);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stock_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
