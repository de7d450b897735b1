// The debt tables of one person while the profile's other persons hold
// 1,000, 10,000 and then 100,000 debt records: both record types read for
// that person, ordered newest first and summed per currency and product,
// against a private MariaDB server started for the run. The reads go by
// the (profile, person) index, so the figure should stay flat as the other
// persons' records grow; the query plan is printed beside it.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/debt_tables_bench

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/debt_views.h"

namespace {

using namespace varnek;

constexpr int kRuns = 15;
constexpr int kOwn = 60;
const std::string kPerson = "Ayşe Kaya";

void add_debts(db::BaseDBAdapter& db, const std::string& profile, long long from, long long count,
               const std::function<std::string(long long)>& person) {
    bench::insert_rows(db,
                       "INSERT INTO debt_records (id, profile_id, person_full_name, record_type, transaction_date, "
                       "debt_category, currency, original_amount, total_amount_base, paid_amount_base, is_paid) VALUES ",
                       11, from, count, [&](long long k) -> db::Params {
                           const double total = 100.0 + static_cast<double>(k % 900);
                           return {db::new_uuid4(), profile, person(k), k % 3 ? "Receivable" : "Payable",
                                   Value(Date::today().add_days(-(k % 700))), k % 5 ? "Cash" : "Product",
                                   k % 4 ? "TRY" : "USD", total, total, k % 7 ? 0.0 : total, k % 7 ? 0 : 1};
                       });
}

}  // namespace

int main() {
    bench::PrivateServer server("debt-tables-bench", bench::LOADING_SERVER_ARGS);
    int status = 0;
    try {
        const auto opened = bench::open_database(server, "bench_debt_tables");
        db::MySQLAdapter& db = *opened;
        const std::string profile = bench::add_profile(db);
        db::DataManager dm(profile, &db);
        crm::DebtManager debts(dm);

        add_debts(db, profile, 0, kOwn, [](long long) { return kPerson; });
        std::printf("%12s %8s %10s\n", "other_rows", "shown", "tables_ms");
        long long others = 0;
        for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
            add_debts(db, profile, kOwn + others, target - others,
                      [](long long k) { return "Kişi " + std::to_string(k % 5000); });
            others = target;
            db.execute("ANALYZE TABLE debt_records");
            std::size_t shown = 0, summary = 0;
            const double ms = bench::median_ms(kRuns, [&] {
                shown = summary = 0;
                for (const char* type : {"Receivable", "Payable"}) {
                    const auto rows = crm::debts_newest_first(debts.get_debts_by_type_and_person(type, kPerson));
                    shown += rows.size();
                    summary += crm::debt_summary_html("Toplam", rows).size();
                }
            });
            std::printf("%12lld %8zu %10.2f\n", others, shown, ms);
            if (summary == 0) std::printf("    (no summary)\n");
        }
        std::printf("(ms, median of %d)\n", kRuns);
        bench::explain(db, "",
                       "SELECT * FROM debt_records WHERE profile_id = %s AND person_full_name = %s AND "
                       "record_type = 'Receivable' AND is_deleted = 0 ORDER BY transaction_date ASC, created_at ASC",
                       {profile, kPerson});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "debt_tables_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
