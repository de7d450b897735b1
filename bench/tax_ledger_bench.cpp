// The tax screen's ledger read (the 50 newest tax applications of a store
// profile) as the profile's applications grow from 1,000 to 100,000, with
// the profile and creation-time index and with that index ignored. With
// the index the time stays flat; without it the read sorts every row of
// the profile. Starts a private server of its own in a temporary folder on
// a free loopback port and removes it at the end.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/tax/tax_ledger.h"

using varnek::Value;

namespace {

constexpr int kReads = 50;
const int kSizes[] = {1000, 10000, 100000};

// Adds applications of the profile until it holds `rows`; their creation
// times are spread over the last years, a minute apart.
void grow_to(varnek::db::BaseDBAdapter& db, const std::string& profile, int& held, int rows) {
    varnek::bench::insert_literal_rows(
        db,
        "INSERT INTO tax_applications (id, source_table, source_id, profile_id, subtotal, tax_total, "
        "grand_total, currency, snapshot_json, created_at) VALUES ",
        held, rows - held, [&](long long i) {
            return "(UUID(), 'sales', UUID(), '" + profile +
                   "', 1000, 200, 1200, 'TRY', '{\"customer_name\": \"Ayşe\", \"applied_taxes_summary\": \"KDV\"}', "
                   "'2020-01-01' + INTERVAL " + std::to_string((i * 7919) % 3000000) + " MINUTE)";
        });
    held = std::max(held, rows);
    db.execute_non_query("ANALYZE TABLE tax_applications");
}

double median_read_us(const std::function<void()>& read) {
    std::vector<double> times;
    for (int i = 0; i < kReads; ++i) times.push_back(varnek::bench::timed_us(read));
    return varnek::bench::median(times);
}

}  // namespace

int main() {
    varnek::bench::PrivateServer server("tax-ledger-bench", varnek::bench::LOADING_SERVER_ARGS);
    try {
        std::printf("starting a private server on port %d ...\n", server.port());
        const auto opened = varnek::bench::open_database(server, "bench_tax_ledger");
        varnek::db::MySQLAdapter& db = *opened;
        const std::string profile = varnek::db::new_uuid4(), other = varnek::db::new_uuid4();
        db.execute_non_query("INSERT INTO profiles (id, name) VALUES (%s, 'Merkez'), (%s, 'Şube')",
                             {profile, other});
        int others = 0;
        grow_to(db, other, others, 20000);  // another branch's rows beside them
        varnek::db::DataManager data(profile, &db);

        const std::string unindexed =
            "SELECT id, source_table, source_id, currency, subtotal, tax_total, grand_total, snapshot_json, "
            "created_at FROM tax_applications IGNORE INDEX (idx_tax_app_profile_created) WHERE profile_id = %s "
            "ORDER BY created_at DESC LIMIT 50";
        std::printf("%12s %18s %22s\n", "applications", "ledger read (us)", "without the index (us)");
        int held = 0;
        for (int rows : kSizes) {
            grow_to(db, profile, held, rows);
            const double indexed = median_read_us([&] {
                if (varnek::tax::recent_tax_applications(data).size() != 50) throw std::runtime_error("not 50 rows");
            });
            const double plain = median_read_us([&] { db.fetch_all(unindexed, {profile}); });
            std::printf("%12d %18.0f %22.0f\n", rows, indexed, plain);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}
