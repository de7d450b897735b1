// Bookings that run at the same time on one batch: the stock ledger's row
// locks on each booking's cursor decide who gets the last pieces, and a
// booking that comes too late is refused whole.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "booking_fixture.h"

namespace varnek::sales::test {
namespace {

class ConcurrentBookings : public BookingDbTest {};

TEST_F(ConcurrentBookings, LastPiecesOfABatchAreNeverOversold) {
    constexpr int kBookings = 8;
    const std::string batch = add_batch(vitrin_, "Gram Altın", 5, 2500);

    // One data context and manager set per worker, as each screen has its own.
    std::vector<std::unique_ptr<db::DataManager>> contexts;
    std::vector<std::unique_ptr<BookingManagers>> managers;
    for (int i = 0; i < kBookings; ++i) {
        contexts.push_back(std::make_unique<db::DataManager>(profile_, &db()));
        managers.push_back(std::make_unique<BookingManagers>(*contexts.back()));
        managers.back()->add_account("cash", cash_);
    }

    std::atomic<int> booked{0};
    std::vector<std::string> refusals(kBookings);
    std::latch start(kBookings);
    std::vector<std::thread> workers;
    for (int i = 0; i < kBookings; ++i) {
        workers.emplace_back([&, i] {
            List lines{Map{{"type", "Gram Altın"}, {"quantity", 2}, {"unit_price", 3000.0}, {"subtotal", 6000.0},
                           {"depot_name", "Vitrin"}}};
            const Map ctx{{"cart", lines},
                          {"person_name", "Müşteri " + std::to_string(i)},
                          {"stock_type", "Product"},
                          {"is_sale", true},
                          {"payment_breakdown", List{Map{{"method_type", "cash"}, {"account_id", cash_},
                                                         {"total_val", 6000.0}, {"currency", "TRY"}}}},
                          {"products_sold_data", lines},
                          {"display_currency", "TRY"}};
            TransactionService svc(*contexts[i], managers[i]->map(), *currency_, admin_user());
            start.arrive_and_wait();
            try {
                svc.process_pos_transaction(ctx);
                ++booked;
            } catch (const std::exception& e) {
                refusals[i] = e.what();
            }
        });
    }
    for (auto& w : workers) w.join();

    // 5 pieces, 2 per booking: two bookings go through, one piece is left.
    EXPECT_EQ(booked.load(), 2);
    EXPECT_DOUBLE_EQ(quantity_of(batch), 1.0);
    for (const std::string& why : refusals) {
        if (why.empty()) continue;
        EXPECT_NE(why.find("Yetersiz stok!"), std::string::npos) << why;
    }
    // A refused booking left none of its rows.
    for (const char* table : {"customer_history_events", "financial_transactions", "stock_movements", "sales",
                              "tax_applications"})
        EXPECT_EQ(count(table), booked.load()) << table;
}

}  // namespace
}  // namespace varnek::sales::test
