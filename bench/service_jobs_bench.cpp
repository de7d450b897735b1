// One service type's job list on a busy workshop: the 40 jobs of one type
// read while the profile holds 1,000, 10,000 and then 100,000 jobs of 20
// other types, against a private MariaDB server started for the run. The
// list reads its type's jobs by index, so its time should stay flat as the
// other types grow; the whole-profile read is printed beside it for scale.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/service_jobs_bench

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/services/service_manager.h"

namespace {

using namespace varnek;

constexpr int kOtherTypes = 20;
constexpr int kOwnJobs = 40;

// Adds jobs of the other types, in multi-row inserts, until `rows` of them.
void fill_to(db::BaseDBAdapter& db, const std::string& profile, const std::vector<std::string>& types,
             long long& rows, long long target) {
    bench::insert_rows(db,
                       "INSERT INTO service_jobs (id, profile_id, service_def_id, customer_name, description, status, "
                       "fee, currency, start_date, dynamic_data_json) VALUES ",
                       10, rows, target - rows, [&](long long k) -> db::Params {
                           return {db::new_uuid4(), profile, types[k % kOtherTypes],
                                   "Müşteri " + std::to_string(k % 3000), "Yüzük tamiri", "Islemde",
                                   100.0 + static_cast<double>(k % 997), "TRY",
                                   Date{2025, static_cast<int>(k % 12) + 1, static_cast<int>(k % 28) + 1},
                                   R"({"Model No": "M-)" + std::to_string(k) + R"("})"};
                       });
    rows = std::max(rows, target);
}

}  // namespace

int main() {
    bench::PrivateServer server("service-jobs-bench", bench::LOADING_SERVER_ARGS);
    int status = 0;
    try {
        const auto opened = bench::open_database(server, "bench_services");
        db::MySQLAdapter& db = *opened;

        const std::string profile = bench::add_profile(db);
        db::DataManager dm(profile, &db);
        services::ServiceManager manager(dm);

        auto add_type = [&](const std::string& name) {
            db::Record def = db::records::ServiceDefinition().make({{"name", name}, {"custom_columns", List{"Model No"}}});
            manager.add_definition(def);
            return def.text("id");
        };
        const std::string own = add_type("Taş Mıhlama");
        std::vector<std::string> others;
        for (int i = 0; i < kOtherTypes; ++i) others.push_back(add_type("Tür " + std::to_string(i)));
        for (int i = 0; i < kOwnJobs; ++i)
            manager.add_job(db::records::ServiceJob().make({{"service_def_id", own},
                                                           {"customer_name", "Ayşe"},
                                                           {"description", "Pırlanta"},
                                                           {"status", "Alindi"},
                                                           {"fee", 500.0},
                                                           {"currency", "TRY"},
                                                           {"dynamic_data", Map{{"Model No", "P-" + std::to_string(i)}}}}));

        long long rows = 0;
        std::printf("%10s %12s %12s\n", "other_jobs", "type_list", "all_jobs");
        for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
            fill_to(db, profile, others, rows, target);
            db.execute("ANALYZE TABLE service_jobs");
            std::size_t listed = 0;
            const double type_list = bench::median_ms(15, [&] { listed = manager.get_jobs_by_def_id(own).size(); });
            const double all_jobs = bench::median_ms(3, [&] { manager.jobs(); });
            if (listed != kOwnJobs) throw std::runtime_error("the type's list lost jobs");
            std::printf("%10lld %12.2f %12.2f\n", rows, type_list, all_jobs);
        }
        std::printf("(ms; type_list median of 15 reads of the type's %d jobs, all_jobs median of 3)\n", kOwnJobs);
        bench::explain(db, "type_list",
                       "SELECT * FROM service_jobs WHERE profile_id = %s AND service_def_id = %s ORDER BY id",
                       {profile, own});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "service_jobs_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
