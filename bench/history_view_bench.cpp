// One person's history view on a busy shop: the person's 300 lines read,
// run through the running balances and turned into the shown rows of a
// three-month window, while the profile holds 1,000, 10,000 and then
// 100,000 lines of 1,000 other persons, against a private MariaDB server
// started for the run. The view reads the person's lines by index, so its
// time should stay flat as the other persons' lines grow.
//
// Run: build with -DVARNEK_BUILD_BENCH=ON, then ./bench/history_view_bench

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
#include "modules/crm/history_view.h"

namespace {

using namespace varnek;

// Times load_history_view and the building of its texts while the table grows around one person's
// fixed 300 lines. history_line makes the values of one row from its number and add_lines sends a
// range of such rows to the server. main lays in the person's own lines once, then at each size
// adds the missing lines of the others, refreshes the table statistics and takes the median of 15
// runs. The sizes have to rise, because each step inserts just the difference from the one before.
constexpr int kOthers = 1000;
constexpr int kOwn = 300;

// Line n of a person: every third a gold consideration line, the others
// money in TRY or USD.
db::Params history_line(const std::string& profile, const std::string& person, long long n) {
    const bool gold = n % 3 == 0;
    const std::string description =
        gold ? json::dump(Map{{"mode", n % 2 ? "ProductPaidOut" : "ProductPaidIn"},
                              {"main_product", "Bilezik"},
                              {"main_qty", 1.0},
                              {"exchange_items", List{Map{{"type", "Bilezik"}, {"amount", 1.0},
                                                          {"gram", 5.0 + static_cast<double>(n % 4)},
                                                          {"karat", "22"}}}}})
             : std::string("Nakit");
    const double amount = 50.0 + static_cast<double>(n % 713);
    // Days stop at 28 so that the date exists in every month. An odd n lands in 2026 and in an
    // even month, so of the person's 300 lines those with n % 12 == 1 fall between January and
    // March 2026: 25 lines, all in February.
    const DateTime when{Date{2025 + static_cast<int>(n % 2), static_cast<int>(n % 12) + 1,
                             static_cast<int>(n % 28) + 1},
                        static_cast<int>(n % 24), static_cast<int>(n % 60)};
    return {db::new_uuid4(), profile, person, when, gold ? "Bedelli" : "Tahsilat", description,
            n % 2 ? amount : 0.0, n % 2 ? 0.0 : amount, gold ? "Karma" : (n % 5 ? "TRY" : "USD")};
}

void add_lines(db::BaseDBAdapter& db, const std::string& profile, const std::function<std::string(long long)>& person,
               long long from, long long to) {
    // The 9 is the number of columns named in the statement; history_line must return as many
    // values, in the same order. `to` is exclusive.
    bench::insert_rows(db,
                       "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
                       "description, debt_original, credit_original, currency) VALUES ",
                       9, from, to - from, [&](long long n) { return history_line(profile, person(n), n); });
}

}  // namespace

int main() {
    // Declared outside the try block, so the adapter inside it is destroyed before the server,
    // also when an exception ends the run.
    bench::PrivateServer server("history-view-bench", {"--innodb-buffer-pool-size=256M", "--skip-log-bin",
                                                       "--innodb-flush-log-at-trx-commit=2", "--local-infile=0"});
    int status = 0;
    try {
        Map settings = server.start();
        settings.set("database", "Varnk");
        db::MySQLAdapter db(settings, "bench_history_view");
        db.connect();
        const std::string profile = db::new_uuid4();
        db.execute("INSERT INTO profiles (id, name) VALUES (%s, 'Bench')", {profile});
        db::DataManager dm(profile, &db);
        crm::CustomerHistoryManager history(dm);
        add_lines(db, profile, [](long long) { return std::string("Ayşe Kaya"); }, 0, kOwn);

        const DateTime start{Date{2026, 1, 1}};
        const DateTime end{Date{2026, 3, 31}, 23, 59, 59};
        const config::SafeLangDict lang;
        long long others = 0;
        std::printf("%11s %10s %8s\n", "other_lines", "view_ms", "shown");
        for (long long target : {1'000LL, 10'000LL, 100'000LL}) {
            add_lines(db, profile, [](long long n) { return "Müşteri " + std::to_string(n % kOthers); }, others,
                      target);
            others = target;
            // Fresh statistics after each load let the optimizer choose its plan by the current
            // number of lines.
            db.execute("ANALYZE TABLE customer_history_events");
            std::vector<double> times;
            std::size_t shown = 0;
            for (int run = 0; run < 15; ++run)
                times.push_back(bench::timed_us([&] {
                                    const crm::HistoryView view =
                                        crm::load_history_view(history, "Ayşe Kaya", start, end);
                                    // The texts are thrown away; they are built here so that their
                                    // cost counts in the time. Line i belongs with balance i.
                                    for (std::size_t i = 0; i < view.lines.size(); ++i) {
                                        crm::history_row(lang, view.lines[i].fields());
                                        crm::history_balance_text(view.balances[i]);
                                    }
                                    shown = view.lines.size();
                                }) /
                                1000.0);
            // An empty window would give a fast but meaningless time, so it ends the run with
            // status 1.
            if (shown == 0) throw std::runtime_error("the window shows no line");
            std::printf("%11lld %10.2f %8zu\n", others, bench::median(times), shown);
        }
        std::printf("(ms; median of 15: the person's %d lines read, balanced and the window's rows built)\n", kOwn);
        // The plan is taken at the last size, with 100,300 lines in the table; `rows` is the
        // optimizer's estimate, not a count.
        for (const auto& row : db.fetch_all("EXPLAIN SELECT * FROM customer_history_events WHERE profile_id = %s "
                                            "AND person_full_name = %s ORDER BY event_date ASC, created_at ASC",
                                            {profile, "Ayşe Kaya"}))
            std::printf("plan key=%s rows=%s\n", row.get("key").to_text().c_str(), row.get("rows").to_text().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history_view_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
