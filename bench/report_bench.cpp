// Three reports of the report page while the rows they do not cover grow
// from 1,000 to 100,000: the statement of one person (200 lines) beside
// other persons' lines, the stock report of one depot (100 rows) beside
// other depots' rows, and the tax report of one month (100 records) beside
// records of other months. Each read goes by its index, so the times stay
// flat. Starts a private server of its own in a temporary folder on a free
// loopback port and removes it at the end.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_server.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_mysql/random_id.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/reports/report_views.h"
#include "modules/stock/stock_manager.h"
#include "modules/tax/tax_managers.h"

using varnek::Value;

namespace {

// Times three report reads, each with the building of its view, while rows outside the reports
// pile up. The row builders turn a row number into one SQL tuple and insert_rows sends a range of
// them. main first lays in the fixed rows that the reports must find, then at each size tops up
// the others, refreshes the statistics and takes a median per report. Each timed run also checks
// its number of rows, so a report that picks up foreign rows or loses its own stops the benchmark.
constexpr int kReads = 15;
// Must rise: main inserts from the count already held up to the next size, so a smaller size would
// ask for a negative number of rows.
const int kSizes[] = {1000, 10000, 100000};

// Inserts rows `from` to `to` (exclusive), `row(i)` giving one VALUES tuple.
void insert_rows(varnek::db::BaseDBAdapter& db, const std::string& head, int from, int to,
                 const std::function<std::string(int)>& row) {
    varnek::bench::insert_literal_rows(db, head, from, to - from,
                                       [&](long long i) { return row(static_cast<int>(i)); });
}

// Each head ends in VALUES because the tuples are appended to it. history_row, stock_row and
// tax_row must follow the column order of their heads.
const std::string kHistory =
    "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, description, "
    "debt_original, credit_original, currency) VALUES ";
const std::string kStock =
    "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, purchase_price_base) "
    "VALUES ";
const std::string kTax =
    "INSERT INTO tax_applications (id, source_table, source_id, profile_id, subtotal, tax_total, grand_total, "
    "currency, snapshot_json, created_at) VALUES ";

std::string history_row(const std::string& profile, const std::string& person, int i) {
    // Texts are put between quotes unescaped, so a name must not contain a quote. The offset stays
    // below 500,000 minutes, about 347 days, which keeps each line within 2026; the chosen
    // person's 200 lines lie in the first hours of 1 January.
    return "(UUID(), '" + profile + "', '" + person + "', '2026-01-01' + INTERVAL " + std::to_string(i % 500000) +
           " MINUTE, 'Satış', 'not', " + std::to_string(100 + i % 7) + ", " + std::to_string(i % 5) + ", 'TRY')";
}

std::string stock_row(const std::string& profile, const std::string& depot, int i) {
    return "(UUID(), '" + profile + "', '" + depot + "', 'Product', 'Ürün " + std::to_string(i) + "', " +
           std::to_string(1 + i % 9) + ", " + std::to_string(1000 + i % 100) + ")";
}

// Inside December 2026 for `inside`, else in an earlier year.
std::string tax_row(const std::string& profile, int i, bool inside) {
    const std::string base = inside ? "'2026-12-01'" : "'2020-01-01'";
    // 40,000 minutes are under 28 days, so an inside record never leaves December; 3,000,000
    // minutes from 2020 end in September 2025. The factor scatters the records: i = 6 gives 47,514
    // % 40,000 = 7,514 minutes, or 6 December 05:14. The product fits an int up to i = 271,181,
    // well above the largest size.
    const int spread = inside ? 40000 : 3000000;
    return "(UUID(), 'sales', UUID(), '" + profile + "', 1000, 200, 1200, 'TRY', '{}', " + base + " + INTERVAL " +
           std::to_string((i * 7919) % spread) + " MINUTE)";
}

double median_us(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kReads; ++i) times.push_back(varnek::bench::timed_us(run));
    return varnek::bench::median(times);
}

}  // namespace

int main() {
    // Outlives the connection opened inside the try block, on a normal return as well as after an
    // exception.
    varnek::bench::PrivateServer server("report-bench", varnek::bench::LOADING_SERVER_ARGS);
    try {
        std::printf("starting a private server on port %d ...\n", server.port());
        const auto opened = varnek::bench::open_database(server, "bench_reports");
        varnek::db::MySQLAdapter& db = *opened;
        const std::string profile = varnek::db::new_uuid4();
        const std::string chosen = varnek::db::new_uuid4(), other_depot = varnek::db::new_uuid4();
        db.execute_non_query("INSERT INTO profiles (id, name) VALUES (%s, 'Merkez')", {profile});
        db.execute_non_query("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Vitrin'), (%s, %s, 'Arka')",
                             {chosen, profile, other_depot, profile});
        // These rows stay as they are for the whole run; the sizes count just the rows added
        // later.
        insert_rows(db, kHistory, 0, 200, [&](int i) { return history_row(profile, "Ayşe Demir", i); });
        insert_rows(db, kStock, 0, 100, [&](int i) { return stock_row(profile, chosen, i); });
        insert_rows(db, kTax, 0, 100, [&](int i) { return tax_row(profile, i, true); });

        varnek::db::DataManager data(profile, &db);
        varnek::crm::CustomerHistoryManager history(data);
        varnek::stock::StockManager stock(data, "Product");
        varnek::tax::TaxApplicationManager taxes(data);
        varnek::cash::CurrencyManager currency;
        const varnek::reports::MoneyFormat money{currency, "TRY"};
        const varnek::config::SafeLangDict lang;
        const auto start = varnek::DateTime::at_midnight({2026, 12, 1});
        const varnek::Date end{2026, 12, 31};

        std::printf("%14s %16s %16s %16s\n", "other rows", "statement (us)", "stock (us)", "tax month (us)");
        int held = 0;
        for (int rows : kSizes) {
            insert_rows(db, kHistory, held, rows, [&](int i) { return history_row(profile, "Kişi " + std::to_string(i % 997), i); });
            // Shifted by 100 because the chosen depot took numbers 0 to 99, so the product names
            // go on without repeating. At the first size this inserts 100 to 1,099.
            insert_rows(db, kStock, held + 100, rows + 100, [&](int i) { return stock_row(profile, other_depot, i); });
            insert_rows(db, kTax, held, rows, [&](int i) { return tax_row(profile, i, false); });
            held = rows;
            for (const char* table : {"customer_history_events", "stock_items", "tax_applications"})
                db.execute_non_query(std::string("ANALYZE TABLE ") + table);

            const double statement = median_us([&] {
                const auto v = varnek::reports::statement_view(history.get_all_by_person("Ayşe Demir"), "Ayşe Demir",
                                                               varnek::DateTime::at_midnight({2026, 1, 1}), end,
                                                               nullptr, lang);
                // The 200 lines all lie in the period, so any other number means that the read or
                // the view went wrong. The check runs inside the timed call, where its cost hardly
                // shows.
                if (v.rows.size() != 200) throw std::runtime_error("statement: not 200 rows");
            });
            const double stock_us = median_us([&] {
                const auto v = varnek::reports::stock_view(stock.get_all_in_depot(std::string("Vitrin")),
                                                           {"Vitrin", "Arka"}, std::string("Vitrin"), money, lang);
                if (v.rows.size() != 100) throw std::runtime_error("stock: not 100 rows");
            });
            const double tax = median_us([&] {
                // The read takes moments, so its upper bound is midnight of 1 January 2027, which
                // leaves the whole of 31 December before it. The view is given the last day
                // itself.
                const auto v = varnek::reports::tax_view(
                    taxes.get_created_between(start, varnek::DateTime::at_midnight(end.add_days(1))), start, end);
                if (v.rows.size() != 100) throw std::runtime_error("tax: not 100 rows");
            });
            std::printf("%14d %16.0f %16.0f %16.0f\n", rows, statement, stock_us, tax);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}
