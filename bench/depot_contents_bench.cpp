// The contents of one depot of 100 rows while the profile holds 0, 1,000,
// 10,000 and 100,000 rows in other depots, against a private MariaDB
// server started for the run with the program's own configuration. The
// read goes from the depot through the stock index (profile, depot, ...),
// so its time should not grow with the other depots; the query plan is
// printed beside the figures.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/depot_contents_bench

#include <cstdio>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/stock/depot_service.h"
#include "modules/stock/stock_manager.h"

namespace {

using namespace varnek;

const char* const KINDS[] = {"Product", "Scrap", "Ziynet"};

// `count` rows spread over the depots, in multi-row inserts.
void insert_rows(db::BaseDBAdapter& db, const std::string& profile, const std::vector<std::string>& depots,
                 long long first, long long count) {
    bench::insert_rows(db, bench::STOCK_ROWS_INSERT, bench::STOCK_ROW_COLUMNS, first, count, [&](long long k) {
        return bench::stock_row(k, profile, depots[static_cast<std::size_t>(k) % depots.size()], KINDS[k % 3],
                                "Item " + std::to_string(k % 700), 4.0, "BN" + std::to_string(k));
    });
}

}  // namespace

int main() {
    bench::PrivateServer server("depot-contents-bench");
    int status = 0;
    try {
        const auto opened = bench::open_database(server, "bench_depot_contents");
        db::MySQLAdapter& db = *opened;
        const std::string profile = bench::add_profile(db);
        const std::string measured = db::new_uuid4();
        db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Vitrin')", {measured, profile});
        std::vector<std::string> others;
        for (int i = 0; i < 20; ++i) {
            others.push_back(db::new_uuid4());
            db.execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)",
                       {others.back(), profile, "Depo " + std::to_string(i)});
        }
        insert_rows(db, profile, {measured}, 0, 100);
        db::DataManager dm(profile, &db);
        stock::StockManager gold(dm, "Product"), scrap(dm, "Scrap"), ziynet(dm, "Ziynet");
        const stock::DepotKinds kinds{gold, scrap, ziynet};

        std::printf("%12s %10s %8s\n", "other rows", "median ms", "listed");
        long long inserted = 0;
        for (const long long target : {0LL, 1000LL, 10000LL, 100000LL}) {
            insert_rows(db, profile, others, 100 + inserted, target - inserted);
            inserted = target;
            std::size_t listed = 0;
            std::vector<double> times;
            for (int run = 0; run < 21; ++run)
                times.push_back(bench::timed_us([&] { listed = stock::depot_contents(kinds, "Vitrin").size(); }));
            std::printf("%12lld %10.2f %8zu\n", target, bench::median(times) / 1000.0, listed);
        }
        // A line per table of the join, named by its alias.
        bench::explain(db, "",
                       "SELECT s.*, d.name AS _depot_name FROM depots d JOIN stock_items s ON s.profile_id = "
                       "d.profile_id AND s.depot_id = d.id WHERE d.profile_id = %s AND d.is_deleted = 0 "
                       "AND d.name = %s AND s.stock_type = %s AND s.is_deleted = 0 AND s.quantity > 0",
                       {profile, "Vitrin", "Scrap"}, {.label_width = 4, .table_label = true});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "depot_contents_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
