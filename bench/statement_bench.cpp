// One person's statement on a busy shop: the 200 lines of one person read,
// sorted and summed into balances while the profile holds 1,000, 10,000
// and then 100,000 lines of 1,000 other persons, against a private MariaDB
// server started for the run. The statement reads the person's lines by
// index, so its time should stay flat as the other persons' lines grow.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/statement_bench

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/statement_texts.h"

namespace {

using namespace varnek;

// Loads one person's lines once, then tops up the other persons' lines step by step and times the
// same statement at each size: first the whole read with its sums, then the sums over lines
// already in memory. Both kinds of rows come from fill_to, which advances the counter its caller
// passes, so a larger size adds just the missing rows. A line count is checked before a size's
// figures are printed, and the query plan is taken once at the end, on the largest table.
constexpr int kOtherPersons = 1000;
constexpr int kOwnLines = 200;

// A consideration sale's description, as the postings write it.
std::string consideration(long long n) {
    // The TRY amount cycles from 1000 to 1096 and is independent of the row's own debt: n = 100
    // writes 1003 here, while fill_to books 200.
    return json::dump(Map{{"main_desc", "1.000 Bilezik"},
                          {"exchange_items", List{Map{{"amount", 1000.0 + static_cast<double>(n % 97)}, {"type", "TRY"}},
                                                  Map{{"amount", 1.0}, {"type", "Çeyrek"}, {"gram", 1.75},
                                                      {"karat", "22"}}}},
                          {"mode", "ProductPaidOut"},
                          {"main_product", "Bilezik"},
                          {"main_qty", 1.0},
                          {"main_depot", "Merkez"},
                          {"main_total_gram", 0},
                          {"main_karats", List{}},
                          {"barcodes", List{}}});
}

// Adds lines, in multi-row inserts, until `rows` of them; every fourth is
// a consideration sale, the others plain money lines.
void fill_to(db::BaseDBAdapter& db, const std::string& profile, const std::function<std::string(long long)>& person,
             long long& rows, long long target) {
    // The 10 must match the columns named in the statement and the values returned for a row, in
    // the same order.
    bench::insert_rows(
        db,
        "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
        "description, debt_original, credit_original, currency, transaction_amount) VALUES ",
        10, rows, target - rows, [&](long long k) -> db::Params {
            const bool json_line = k % 4 == 0;
            const double amount = 100.0 + static_cast<double>(k % 991);
            // Days stop at 28, so the date is valid in every month: k = 59 gives 4 December,
            // 11:59. Neighbouring k fall in different months, so rows are not inserted in date
            // order and the statement has real sorting to do. Either the debt or the credit is
            // zero, never both.
            return {db::new_uuid4(), profile, person(k),
                    DateTime{Date{2025, static_cast<int>(k % 12) + 1, static_cast<int>(k % 28) + 1},
                             static_cast<int>(k % 24), static_cast<int>(k % 60)},
                    json_line ? "Bedelli Altın Çıkışı" : "NAKİT GİRİŞ (TAHSİLAT)",
                    json_line ? consideration(k) : "Tahsilat", json_line ? amount : 0.0, json_line ? 0.0 : amount,
                    "TRY", amount};
        });
    rows = std::max(rows, target);
}

}  // namespace

int main() {
    // Declared outside the try block so that it outlives the database connection opened inside it,
    // also when an exception ends the run.
    bench::PrivateServer server("statement-bench", bench::LOADING_SERVER_ARGS);
    int status = 0;
    try {
        const auto opened = bench::open_database(server, "bench_statement");
        db::MySQLAdapter& db = *opened;

        const std::string profile = bench::add_profile(db);
        db::DataManager dm(profile, &db);
        crm::CustomerHistoryManager history(dm);

        long long own = 0;
        fill_to(db, profile, [](long long) { return std::string("Ayşe Kaya"); }, own, kOwnLines);
        // Counts the other persons' lines alone: when 1,000 is printed, the table holds 1,200
        // rows.
        long long rows = 0;
        const auto other = [](long long n) { return "Müşteri " + std::to_string(n % kOtherPersons); };

        std::printf("%11s %12s %12s\n", "other_lines", "statement", "balances");
        // The sizes must ascend, because fill_to only adds rows.
        for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
            fill_to(db, profile, other, rows, target);
            // Refreshes the index statistics after the bulk load, so the optimizer plans for the
            // current size.
            db.execute("ANALYZE TABLE customer_history_events");
            std::size_t listed = 0;
            std::string debtor;
            const double statement = bench::median_ms(15, [&] {
                const auto lines = crm::statement_lines(history, "Ayşe Kaya");
                crm::StatementBalances balances;
                for (const auto& line : lines) balances.add_line(line.fields());
                listed = lines.size();
                debtor = balances.debtor_text();
            });
            // Read once outside the timer, so the second figure leaves out the query and the
            // sorting.
            const auto lines = crm::statement_lines(history, "Ayşe Kaya");
            const double balances_only = bench::median_ms(15, [&] {
                crm::StatementBalances balances;
                for (const auto& line : lines) balances.add_line(line.fields());
            });
            // The other names never equal this person's, so the count must stay 200 at every size;
            // a mismatch ends the run with status 1.
            if (listed != static_cast<std::size_t>(kOwnLines)) throw std::runtime_error("the statement lost lines");
            std::printf("%11lld %12.2f %12.2f\n", rows, statement, balances_only);
        }
        std::printf("(ms; median of 15: the person's %d lines read, sorted and summed; the sums alone)\n",
                    kOwnLines);
        bench::explain(db, "statement",
                       "SELECT * FROM customer_history_events WHERE profile_id = %s AND person_full_name = %s "
                       "ORDER BY event_date ASC, created_at ASC",
                       {profile, "Ayşe Kaya"});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "statement_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
