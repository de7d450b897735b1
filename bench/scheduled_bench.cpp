// The checks of a profile's opening while the profile's history grows: the
// due plans (the pending query and the due-date filter) with 20 pending
// plans beside 1,000, 10,000 and 100,000 completed ones, and the debts
// falling due this week beside as many settled and later debts, against a
// private MariaDB server started for the run. Both read by index, so the
// figures should stay flat as the tables grow; the query plans are printed
// beside them.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/scheduled_bench

#include <cstdio>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/scheduled_plans.h"
#include "modules/cash/scheduled_transaction_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/startup_reminders.h"

namespace {

using namespace varnek;

// Each printed time is the median of this many runs of the same check.
constexpr int kRuns = 15;
constexpr int kPending = 20;

// Each row is worked out from its number i, so a later call that starts at `from` carries on the
// same pattern. Due dates run from today back to 399 days ago and then repeat; none lies in the
// future, so a pending plan made here has already reached its date.
void add_plans(db::BaseDBAdapter& db, const std::string& profile, const std::string& status, long long from,
               long long count, const Date& today) {
    // The 9 is the number of columns in the insert head and must match the values the lambda
    // returns, in the same order.
    bench::insert_rows(db,
                       "INSERT INTO scheduled_transactions (id, profile_id, due_date, transaction_type, amount, "
                       "currency, description, target, status) VALUES ",
                       9, from, count, [&](long long i) {
                           return db::Params{db::new_uuid4(), profile, Value(today.add_days(-(i % 400))), "Expense",
                                             100.0 + static_cast<double>(i % 97), "TRY", "Kira " + std::to_string(i),
                                             "hesap", status};
                       });
}

// Settled debts and open ones due after the week, as history grows.
void add_debts(db::BaseDBAdapter& db, const std::string& profile, long long from, long long count,
               const Date& today) {
    // Nine columns again, this time with is_paid set for every row.
    bench::insert_rows(db,
                       "INSERT INTO debt_records (id, profile_id, person_full_name, record_type, transaction_date, "
                       "debt_category, total_amount_base, due_date, is_paid) VALUES ",
                       9, from, count, [&](long long i) {
                           // Even rows are paid and due today or up to 28 days back; odd rows are
                           // open and due 31 to 329 days ahead, e.g. i = 7 gives today + 37. No
                           // open row falls within the coming week. Paid rows with i % 30 == 0 are
                           // due today, so only the is_paid condition keeps them out of the week's
                           // debts.
                           const bool paid = i % 2 == 0;
                           return db::Params{db::new_uuid4(), profile, "Kişi " + std::to_string(i % 3000),
                                             "Receivable", Value(today), "Cash", 500.0,
                                             Value(paid ? today.add_days(-(i % 30)) : today.add_days(30 + i % 300)),
                                             paid ? 1 : 0};
                       });
}

// How the query plans are printed under the figures.
const bench::PlanLine kPlan{.indent = "    ", .label_width = 10};

}  // namespace

int main() {
    bench::PrivateServer server("scheduled-bench", bench::LOADING_SERVER_ARGS);
    int status = 0;
    try {
        // `opened` holds the adapter, and `db` and the managers below refer to it. They are
        // declared after it in the same block, so they are destroyed first.
        const auto opened = bench::open_database(server, "bench_scheduled");
        db::MySQLAdapter& db = *opened;

        // Read once, so that rows, checks and query plans share one day even if the run passes
        // midnight.
        const Date today = Date::today();
        const std::string profile = bench::add_profile(db);
        db::DataManager dm(profile, &db);
        cash::CurrencyManager currency;
        cash::ScheduledTransactionManager plans(dm);
        cash::ScheduledPlanService service(dm, plans, currency);
        crm::DebtManager debts(dm);
        crm::StartupReminders reminders(nullptr, debts, currency);
        const crm::ReminderLabels labels{"Ajanda", "Vadeler", "Vade"};

        // Added once, before the loop: due from today back to 19 days ago, the same set at every
        // table size.
        add_plans(db, profile, cash::PLAN_PENDING, 0, kPending, today);
        // Ten debts inside the week: i % 8 gives today to today + 7, then today and tomorrow again
        // for i = 8 and 9. is_paid is not among the 8 columns, so the table's default applies.
        bench::insert_rows(db,
                           "INSERT INTO debt_records (id, profile_id, person_full_name, record_type, transaction_date, "
                           "debt_category, total_amount_base, due_date) VALUES ",
                           8, 0, 10, [&](long long i) {
                               return db::Params{db::new_uuid4(), profile, "Vadeli " + std::to_string(i),
                                                 "Receivable", Value(today), "Cash", 250.0,
                                                 Value(today.add_days(i % 8))};
                           });

        std::printf("%10s %8s %10s %10s %10s\n", "completed", "due", "due_plans", "reminders", "debts");
        long long completed = 0;
        // The targets are running totals and must rise: the passes add 1,000, then 9,000, then
        // 90,000 rows to each table.
        for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
            add_plans(db, profile, cash::PLAN_COMPLETED, completed, target - completed, today);
            add_debts(db, profile, completed, target - completed, today);
            completed = target;
            // Refreshes the table statistics after the bulk insert, so the optimizer picks its
            // index from the current sizes.
            db.execute("ANALYZE TABLE scheduled_transactions");
            db.execute("ANALYZE TABLE debt_records");
            // Set inside the timed lambda; after the runs it holds the count from the last one.
            std::size_t due = 0;
            const double check = bench::median_ms(kRuns, [&] { due = service.due_plans(today).size(); });
            std::size_t chars = 0;
            const double told = bench::median_ms(kRuns, [&] { chars = reminders.text(today, "TRY", labels).size(); });
            // The last column adds the ten debts of the week to the settled and later ones.
            std::printf("%10lld %8zu %10.2f %10.2f %10lld\n", completed, due, check, told, completed + 10);
            if (chars == 0) std::printf("    (no reminder text)\n");
        }
        std::printf("(ms, median of %d)\n", kRuns);
        std::printf("query plans at %lld completed plans:\n", completed);
        // The SQL is written out here, not taken from the service, so a change to the service's
        // query has to be repeated here for this plan to describe it.
        bench::explain(db, "pending",
                       "SELECT * FROM scheduled_transactions WHERE status = 'Pending' AND profile_id = %s "
                       "AND is_deleted = 0",
                       {profile}, kPlan);
        // BETWEEN includes both ends, so the range covers eight days, the same 0 to 7 offsets the
        // ten debts use.
        bench::explain(db, "due debts",
                       "SELECT * FROM debt_records WHERE profile_id = %s AND is_paid = 0 AND is_deleted = 0 "
                       "AND due_date BETWEEN %s AND %s ORDER BY due_date, created_at",
                       {profile, Value(today), Value(today.add_days(7))}, kPlan);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scheduled_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
