// One dashboard gathering for 5 accounts while each account's transactions
// grow from 1,000 to 100,000: the newest movements are read per account by
// the account and creation-time index with a limit, so that part stays
// flat; the balances are sums the database makes over each account's rows,
// so they grow with them.
// Starts a private server of its own in a temporary folder on a free
// loopback port and removes it at the end.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/cash/dashboard_feed.h"
#include "modules/cash/financial_transaction_manager.h"

namespace {

// Every account gets the full size, so at the last step the table holds 5 x 100,000 = 500,000
// rows.
constexpr int kAccounts = 5;
// Odd, so the median is a real middle reading: index 11 / 2 = 5, the sixth of the sorted times.
constexpr int kReads = 11;
// Must ascend, because each step only adds the rows missing since the one before.
const int kSizes[] = {1000, 10000, 100000};

// Adds rows `from` up to but not including `to` to one account. Values depend on the row number
// alone, so a later call carries on the same series; equal bounds insert nothing.
void grow(varnek::db::BaseDBAdapter& db, const std::string& profile, const std::string& account, int from, int to) {
    varnek::bench::insert_literal_rows(
        db,
        "INSERT INTO financial_transactions (id, profile_id, account_id, transaction_date, transaction_type, "
        "amount, currency, base_amount, description, created_at) VALUES ",
        from, to - from, [&](long long i) {
            // Row 4, for example, is an Income of 14 USD created at 00:04. Transaction dates
            // repeat after 2,000 rows while creation times keep rising by a minute, so the highest
            // row number is the newest.
            return "(UUID(), '" + profile + "', '" + account + "', '2020-01-01' + INTERVAL " + std::to_string(i % 2000) +
                   " DAY, '" + (i % 3 ? "Income" : "Expense") + "', " + std::to_string(10 + i % 90) + ", '" +
                   (i % 4 ? "TRY" : "USD") + "', 1, 'hareket', '2020-01-01' + INTERVAL " + std::to_string(i) +
                   " MINUTE)";
        });
}

}  // namespace

int main() {
    // Declared outside the try block so that it outlives the adapter and is stopped and its folder
    // removed after a failure too.
    varnek::bench::PrivateServer server("dashboard-bench", varnek::bench::LOADING_SERVER_ARGS);
    try {
        std::printf("starting a private server on port %d ...\n", server.port());
        const auto opened = varnek::bench::open_database(server, "bench_dashboard");
        varnek::db::MySQLAdapter& db = *opened;
        const std::string profile = varnek::bench::add_profile(db, "Merkez");
        varnek::db::DataManager data(profile, &db);
        varnek::cash::DashboardInput input;
        input.cash_subtitle = "Nakit";
        input.display_currency = "TRY";
        for (int a = 0; a < kAccounts; ++a) {
            const std::string id = varnek::db::new_uuid4();
            db.execute_non_query("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, 'cash')",
                                 {id, profile, "Kasa " + std::to_string(a)});
            input.accounts.push_back(
                {"cash", id, "Kasa " + std::to_string(a),
                 std::make_shared<varnek::cash::FinancialTransactionManager>(data, "cash_transactions_" + id)});
        }
        std::printf("%22s %14s %16s %16s\n", "rows per account", "gather (us)", "balances (us)", "newest 15 (us)");
        // Rows each account already has: the second step inserts rows 1,000 to 9,999, not 10,000
        // more.
        int held = 0;
        for (int rows : kSizes) {
            for (const auto& a : input.accounts) grow(db, profile, a.id, held, rows);
            held = rows;
            // Refreshes the table's index statistics after the bulk insert, outside the timings,
            // so the plans fit the new size.
            db.execute_non_query("ANALYZE TABLE financial_transactions");
            std::vector<double> whole, balances, newest;
            for (int i = 0; i < kReads; ++i) {
                // The three reads take turns within a round, so a slow spell of the machine
                // touches them alike.
                whole.push_back(varnek::bench::timed_us([&] {
                    const auto s = varnek::cash::gather_dashboard(input, [] { return false; });
                    // An empty result or a short list ends the run with status 1 instead of timing
                    // an incomplete gathering.
                    if (!s || s->get("recent_transactions").as_list().size() != 15) throw std::runtime_error("not 15");
                }));
                // One reading covers all five accounts in turn, as does the next.
                balances.push_back(varnek::bench::timed_us([&] {
                    for (const auto& a : input.accounts) a.ledger->calculate_balance();
                }));
                newest.push_back(varnek::bench::timed_us([&] {
                    for (const auto& a : input.accounts) a.ledger->get_newest(15);
                }));
            }
            std::printf("%22d %14.0f %16.0f %16.0f\n", rows, varnek::bench::median(whole),
                        varnek::bench::median(balances), varnek::bench::median(newest));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}
