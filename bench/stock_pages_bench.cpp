// The stock pages on a large profile: the stock list's first page (one
// line per row for gold, grouped with every row's sums for scrap), its
// exact total, a staff user's list of two depots, the movement log of one
// day and the sold list of one day, timed at 1,000, 10,000 and 100,000
// stock rows, movement lines and barcode histories in one profile,
// against a private MariaDB server started for the run with the program's
// own configuration. The page rows, the day's log and the day's sales
// should stay flat as the data grows: each read goes through an index (the
// plans are printed). The list's total stays exact: it counts the
// profile's rows of the kind through the same index, so it grows with
// them, and it is printed beside the others; a list sends its count, page
// and group sums in one round trip (statements and round trips printed).
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/stock_pages_bench

#include <cstdio>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/stock_list.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"

namespace {

using namespace varnek;

constexpr int kDepots = 20;
constexpr int kItems = 2000;

// The two statements of a gold list's read, as the list sends them.
const std::string kCountSql =
    "SELECT COUNT(*) AS n FROM stock_items AS s WHERE s.profile_id IN (%s) AND s.stock_type = %s AND "
    "s.is_deleted = 0 AND s.quantity > 0";
const std::string kPageSql =
    "SELECT s.*, d.name AS _depot_name FROM stock_items AS s LEFT JOIN depots AS d ON d.id = s.depot_id AND "
    "d.profile_id = s.profile_id AND d.is_deleted = 0 WHERE s.profile_id IN (%s) AND s.stock_type = %s AND "
    "s.is_deleted = 0 AND s.quantity > 0 ORDER BY s.item_type_name, s.depot_id, s.created_at, s.id LIMIT 50 OFFSET 0";

// Rows `done` up to `target`, `row(n, params)` adding row n's values.
template <typename Row>
void insert_rows(db::BaseDBAdapter& db, const std::string& head, int columns, long long& done, long long target,
                 Row&& row) {
    bench::insert_rows(db, head, columns, done, target - done, [&](long long n) {
        db::Params p;
        row(n, p);
        return p;
    });
    done = std::max(done, target);
}

std::string past_day(long long n) { return Date::today().add_days(-1 - n % 365).iso(); }

// How the query plans are printed under the figures: each table the read
// touches, with the server's remarks.
const bench::PlanLine kPlan{.indent = "    ", .label_width = 12, .table = true, .extra = true};

void run(const Map& settings, bench::PlainClient& counter) {
    db::MySQLAdapter db(settings, "bench_stock_pages");
    db.connect();
    const std::string profile = db::new_uuid4();
    db.execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {profile, "Bench"});
    std::vector<std::string> depots, names;
    for (int i = 0; i < kDepots; ++i) {
        depots.push_back(db::new_uuid4());
        names.push_back("Depo " + std::to_string(i));
        db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {depots.back(), profile, names.back()});
    }
    db::DataManager dm(profile, &db);
    stock::StockManager gold(dm, "Product"), scrap(dm, "Scrap");
    stock::StockMovementManager moves(dm);
    stock::BarcodeHistoryManager history(dm);
    // Today's sales: twenty pieces sold in depot 0.
    for (int i = 0; i < 20; ++i) {
        const std::string b = "T-" + std::to_string(i);
        history.register_buy(b, "Item 1", 5.0, "22", "Toptancı", 100.0, "Nakit");
        history.register_sell(b, "Müşteri", 150.0, "Nakit", nullptr, names[0]);
    }
    const Date today = Date::today();

    long long stock_rows = 0, lines = 0, pieces = 0;
    std::printf("%8s %8s %8s %8s %8s %8s %8s %8s %10s %10s\n", "rows", "rows50", "gold", "scrap", "staff", "count",
                "log_day", "sold_day", "total", "trips/list");
    for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
        insert_rows(db, bench::STOCK_ROWS_INSERT, bench::STOCK_ROW_COLUMNS, stock_rows, target, [&](long long n, db::Params& p) {
                        const bool piece = n % 2 == 0;
                        p.insert(p.end(), {db::new_uuid4(), profile, depots[n % kDepots], n % 3 ? "Product" : "Scrap",
                                           "Item " + std::to_string(n % kItems), n % 7 ? 1.0 : 0.0,
                                           piece ? 2.5 : 0.0, 100.0 + static_cast<double>(n % 997),
                                           piece ? "P" + std::to_string(n) : "", past_day(n) + " 10:00:00"});
                    });
        insert_rows(db,
                    "INSERT INTO stock_movements (id, profile_id, date, item_type, product_name, operation_type, "
                    "quantity, source, destination, description, user) VALUES ",
                    11, lines, target, [&](long long n, db::Params& p) {
                        p.insert(p.end(), {db::new_uuid4(), profile, past_day(n) + " 11:00:00",
                                           n % 2 ? "Scrap" : "Ziynet", "Item " + std::to_string(n % kItems),
                                           "Transfer", 1.0, names[n % kDepots], names[(n + 1) % kDepots], "", "Ali"});
                    });
        insert_rows(db,
                    "INSERT INTO barcode_history (id, profile_id, barcode, product_type, gram, karat, is_sold, "
                    "sell_date, sell_to, sell_method, movements_json, updated_at) VALUES ",
                    12, pieces, target, [&](long long n, db::Params& p) {
                        const std::string day = past_day(n);
                        const std::string shown = day.substr(8, 2) + "." + day.substr(5, 2) + "." + day.substr(0, 4);
                        p.insert(p.end(), {db::new_uuid4(), profile, "H" + std::to_string(n), "Item 1", 5.0, "22", 1,
                                           day + " 12:00:00", "Müşteri", "Nakit",
                                           "[{\"date\": \"" + shown + " 12:00\", \"event\": \"sell\", \"depot\": \"" +
                                               names[n % kDepots] + "\"}]",
                                           day + " 12:00:00"});
                    });
        db.execute("ANALYZE TABLE stock_items, stock_movements, barcode_history");

        stock::StockListPage page;
        const double gold_ms = bench::median(std::vector<double>{
            bench::timed_us([&] { page = stock::read_stock_list(gold, 1, 50, {}, false); }),
            bench::timed_us([&] { page = stock::read_stock_list(gold, 1, 50, {}, false); }),
            bench::timed_us([&] { page = stock::read_stock_list(gold, 1, 50, {}, false); })}) / 1000;
        const std::int64_t total = page.total;
        const auto timed = [](auto&& f) {
            std::vector<double> t;
            for (int i = 0; i < 9; ++i) t.push_back(bench::timed_us(f));
            return bench::median(t) / 1000;
        };
        const double scrap_ms = timed([&] { stock::read_stock_list(scrap, 1, 50, {}, true); });
        const stock::StockListFilter staff{std::nullopt, std::nullopt, std::vector<std::string>{names[2], names[5]}};
        const double staff_ms = timed([&] { stock::read_stock_list(gold, 1, 50, staff, false); });
        const double count_ms = timed([&] { db.fetch_one(kCountSql, {profile, "Product"}); });
        const double rows_ms = timed([&] { db.fetch_all(kPageSql, {profile, "Product"}); });
        const double log_ms = timed([&] { moves.get_lines("Scrap", std::nullopt, today.add_days(-3)); });
        std::size_t sold = 0;
        const double sold_ms =
            timed([&] { sold = history.get_sold_entries(today.format("%d.%m.%Y"), std::nullopt).size(); });
        const bench::ServerCounts before = bench::server_counts(counter);
        stock::read_stock_list(scrap, 1, 50, {}, true);
        const bench::ServerCounts cost = bench::server_counts(counter) - before;
        std::printf("%8lld %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %10lld %4lld/%-5lld\n", target, rows_ms, gold_ms,
                    scrap_ms,
                    staff_ms, count_ms, log_ms, sold_ms, static_cast<long long>(total), cost.statements,
                    cost.round_trips());
        if (sold != 20) std::printf("    (the sold list of today held %zu entries, not 20)\n", sold);
    }
    std::printf("(ms, median; rows50: the gold list's page of 50 rows alone; gold/scrap: the first page of 50 with its exact total (and the scrap groups' sums); "
                "staff: two depots' page; count: the exact total alone; log_day: one day of the scrap log; "
                "sold_day: today's sold list; total: the gold list's exact row count; trips/list: statements/round "
                "trips of one scrap list at the server)\n");
    std::printf("query plans at %lld rows:\n", stock_rows);
    bench::explain(db, "list count", kCountSql, {profile, "Product"}, kPlan);
    bench::explain(db, "list page", kPageSql, {profile, "Product"}, kPlan);
    bench::explain(db, "log day",
                   "SELECT * FROM stock_movements WHERE profile_id = %s AND item_type = %s "
                   "AND BINARY item_type = %s AND date >= %s AND date < %s "
                   "ORDER BY date IS NULL, date DESC, created_at, id",
                   {profile, "Scrap", "Scrap", today.iso(), today.add_days(1).iso()}, kPlan);
    bench::explain(db, "sold day", "SELECT * FROM barcode_history WHERE profile_id = %s AND updated_at >= %s",
                   {profile, today.add_days(-1).iso()}, kPlan);
    db.close();
}

}  // namespace

int main() {
    bench::PrivateServer server("stock-pages-bench", {"--innodb-flush-log-at-trx-commit=2"});
    int status = 0;
    try {
        Map settings = server.start();
        bench::PlainClient counter(settings, "");
        run(settings, counter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stock_pages_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
