// Eight threads booking removals from the same batches at once: no
// quantity goes below zero, and no removal, movement line, history entry
// or change event is lost.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Seeds stock batches and one barcode history, lets eight threads write to them through shared
// managers, then joins the threads and checks what the tables hold. In the first test an attempt
// puts a removal, a movement line and a sell entry on one cursor, so the booking is kept or
// dropped whole and the number of successes can be compared with the stored rows. The second test
// leaves stock out and sets two ways of writing history against each other on one barcode. The
// checks wait for the join, since counts and rows still change until then.
class ConcurrentRemoval : public StockDbTest {};

TEST_F(ConcurrentRemoval, EightThreadsNeverOverdrawNorLoseEntries) {
    constexpr int kThreads = 8;
    constexpr int kAttempts = 6;
    constexpr double kTake = 1.5;  // draws cross batch boundaries
    const std::string depot = add_depot("Vitrin");
    std::vector<std::string> batches;
    for (int i = 0; i < 5; ++i)
        batches.push_back(add_row(depot, "Gram", 10, 100 + i, "2026-01-0" + std::to_string(i + 1) + " 09:00:00", "",
                                  "Scrap"));
    StockManager stock(*data_, "Scrap");
    StockMovementManager log(*data_);
    BarcodeHistoryManager history(*data_);
    history.register_buy("C/1", "Gram", 1, "24", "Ali", 100, "POS Alis");

    std::atomic<int> booked{0}, refused{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while threads run.
        // The rest is captured by reference, which holds because the join comes before those
        // locals go out of scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kAttempts; ++i) {
                try {
                    db().transaction_scope([&](db::Cursor& c) {
                        // The removal goes first: when it throws for lack of stock, the scope is
                        // left before the log line and the sell entry are written, so a refused
                        // attempt adds to neither.
                        stock.remove_stock("Gram", kTake, "Vitrin", &c);
                        log.add_log("Scrap", "Gram", "Satis", kTake, "Vitrin", "Kasiyer " + std::to_string(t),
                                    "Satis Fisi", "Kasiyer", &c);
                        history.register_sell("C/1", "Kasiyer " + std::to_string(t), 10, "POS Satis", &c, "Vitrin");
                    });
                    // Reached only once the scope has returned, so this counts completed
                    // transactions, not attempts.
                    ++booked;
                } catch (const InsufficientStockError&) {
                    ++refused;
                } catch (const std::exception& e) {
                    ++failed;
                    // An exception leaving a thread's function would end the whole process, so an
                    // unexpected one becomes a test failure here.
                    ADD_FAILURE() << e.what();
                }
            }
        });
    }
    for (auto& th : threads) th.join();

    EXPECT_EQ(failed.load(), 0);
    // 33 draws take 49.5 of the 50 and leave 0.5, too little for another 1.5. That refuses 15 of
    // the 48 attempts, whatever order the threads run in.
    EXPECT_EQ(booked.load(), 33);  // 50 / 1.5, the rest refused
    EXPECT_EQ(refused.load(), kThreads * kAttempts - 33);
    double left = 0;
    for (const auto& id : batches) {
        EXPECT_GE(quantity_of(id), 0.0);
        left += quantity_of(id);
    }
    EXPECT_NEAR(left, 50 - 1.5 * booked.load(), 1e-9);
    EXPECT_EQ(rows("SELECT id FROM stock_movements WHERE profile_id = %s", {profile_}).size(),
              static_cast<std::size_t>(booked.load()));
    EXPECT_EQ(history.get_history("C/1")->get("movements").as_list().size(), 1u + booked.load());

    // Every batch's events chain: each before image is the previous after.
    std::map<std::string, double> last;
    // Each batch was seeded with 10, so its first event must start there. If two threads both read
    // 10 and wrote 8.5, the second event would say 10 where the chain expects 8.5.
    for (const auto& id : batches) last[id] = 10;
    for (const auto& e : events("stock_items")) {
        const std::string id = e.get("record_id").to_text();
        const double before = *e.get("payload")["before"]["quantity"].to_number();
        const double after = *e.get("payload")["after"]["quantity"].to_number();
        EXPECT_DOUBLE_EQ(before, last[id]) << id;
        EXPECT_LT(after, before);
        EXPECT_GE(after, 0.0);
        last[id] = after;
    }
    for (const auto& id : batches) EXPECT_DOUBLE_EQ(last[id], quantity_of(id));
    EXPECT_EQ(events("barcode_history").size(), 1u + booked.load());
}

// The buy gives one entry and 8 x 5 writes give 40 more, so 41 entries and 41 events must remain.
// A writer that stored the movement list from an outdated read would drop another's entry and
// leave the list short.
TEST_F(ConcurrentRemoval, ConcurrentHistoryWritersKeepEveryEntry) {
    constexpr int kThreads = 8;
    constexpr int kWrites = 5;
    BarcodeHistoryManager history(*data_);
    history.register_buy("C/2", "Yüzük", 3, "22", "Ali", 100, "POS Alis");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                // Half on a booking's cursor, half in transactions of their own.
                if (t % 2) {
                    db().transaction_scope([&](db::Cursor& c) {
                        history.register_sell("C/2", "Kasiyer", 10, "POS Satis", &c, "Vitrin");
                    });
                } else {
                    history.log_movement("C/2", "Merkez", "Kasa", "Depo Transferi (Yüzük)", "Kasiyer");
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(history.get_history("C/2")->get("movements").as_list().size(), 1u + kThreads * kWrites);
    EXPECT_EQ(events("barcode_history").size(), 1u + kThreads * kWrites);
}

}  // namespace
}  // namespace varnek::stock::test
