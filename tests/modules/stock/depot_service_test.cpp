// The depot reads and writes of the depots page: the exact depot name of
// the contents, the deletion test inside its transaction, and transfers
// that run beside a counter sale on the same bulk rows.

#include <atomic>
#include <thread>

#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/depot_service.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Exercises depot reads, deletion and bulk transfers with one stock manager per kind over the same
// tables. The contents and deletion tests seed rows directly and look at names, emptied rows and
// deleted rows. The last test lets two transfer threads and one sale thread draw on the same four
// batches, then adds up what is left, what arrived and what was logged. The shared totals are
// fixed in advance, but which thread gets how much is left open.
class DepotServiceTest : public StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        gold = std::make_unique<StockManager>(*data_, "Product");
        scrap = std::make_unique<StockManager>(*data_, "Scrap");
        ziynet = std::make_unique<StockManager>(*data_, "Ziynet");
        depots = std::make_unique<DepotManager>(*data_);
        movements = std::make_unique<StockMovementManager>(*data_);
    }
    // Bundles the three managers for the reads that cover all stock kinds at once.
    DepotKinds kinds() { return {*gold, *scrap, *ziynet}; }
    std::unique_ptr<StockManager> gold, scrap, ziynet;
    std::unique_ptr<DepotManager> depots;
    std::unique_ptr<StockMovementManager> movements;
};

TEST_F(DepotServiceTest, ContentsFollowTheExactDepotNameAndLeaveEmptiedRowsOut) {
    // The second name differs in case and by a trailing space, and a deleted depot shares the
    // first name, so loose matching would mix their contents.
    const std::string ana = add_depot("Ana"), other = add_depot("ana ");
    add_depot("Ana", /*deleted=*/true);
    add_row(ana, "Hurda 22", 2, 100, "2026-01-01 10:00:00", "", "Scrap", 2);
    add_row(ana, "Hurda 14", 0, 100, "2026-01-01 10:00:00", "", "Scrap");
    add_row(ana, "Bilezik", 1, 500, "2026-01-01 10:00:00", "B-1", "Product", 7.5);
    add_row(ana, "Eski", 1, 500, "2026-01-01 10:00:00", "", "Product", 0, /*deleted=*/true);
    add_row(other, "Kolye", 1, 900, "2026-01-01 10:00:00", "K-1", "Product");
    const auto rows = depot_contents(kinds(), "Ana");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].type, "Altın");
    EXPECT_EQ(rows[0].detail, "B-1");
    EXPECT_DOUBLE_EQ(rows[0].gram, 7.5);
    EXPECT_DOUBLE_EQ(rows[0].value, 500);
    EXPECT_EQ(rows[1].type, "Hurda");
    // A row without a barcode is shown as bulk, and its value is quantity times unit price: 2 x
    // 100 = 200.
    EXPECT_EQ(rows[1].detail, "(Yığın)");
    EXPECT_DOUBLE_EQ(rows[1].value, 200);
    EXPECT_EQ(rows[1].manager, "scrap");
    ASSERT_EQ(depot_contents(kinds(), "ana ").size(), 1u);
    EXPECT_TRUE(depot_contents(kinds(), "ANA").empty());
    // With emptied rows when asked.
    EXPECT_EQ(rows_in_depot(*scrap, "Ana", false).size(), 2u);
}

TEST_F(DepotServiceTest, OnlyAnEmptyDepotIsDeleted) {
    const std::string full = add_depot("Dolu"), empty = add_depot("Boş");
    add_row(full, "Çeyrek", 0, 10, "2026-01-01 10:00:00", "", "Ziynet");
    // A row with quantity 0 is enough to keep the depot, and the flag read at the end shows that
    // the refusal changed nothing. Deleting the other depot twice reports it as not found the
    // second time.
    EXPECT_EQ(delete_empty_depot(*depots, full), DepotDeletion::HoldsStock);
    EXPECT_EQ(delete_empty_depot(*depots, empty), DepotDeletion::Deleted);
    EXPECT_EQ(delete_empty_depot(*depots, empty), DepotDeletion::NotFound);
    EXPECT_EQ(rows("SELECT is_deleted FROM depots WHERE id = %s", {full})[0].get("is_deleted").as_int(), 0);
}

TEST_F(DepotServiceTest, TwoTransfersAndACounterSaleNeverOverdrawNorLoseALine) {
    constexpr int kRounds = 12;
    const std::string kasa = add_depot("Kasa");
    add_depot("Vitrin");
    add_depot("Depo");
    std::vector<std::string> batches;
    for (int i = 0; i < 4; ++i)
        batches.push_back(add_row(kasa, "Hurda 22", 5, 100 + i, "2026-01-0" + std::to_string(i + 1) + " 09:00:00",
                                  "", "Scrap"));
    std::atomic<int> moved{0}, sold{0}, refused{0}, failed{0};
    // Runs one attempt and sorts its outcome into a counter. Success is counted after the call
    // returns, a shortfall is an expected result, and anything else fails the test instead of
    // escaping the thread.
    const auto attempt = [&](const std::function<void()>& f, std::atomic<int>& done) {
        try {
            f();
            ++done;
        } catch (const InsufficientStockError&) {
            ++refused;
        } catch (const std::exception& e) {
            ++failed;
            ADD_FAILURE() << e.what();
        }
    };
    std::vector<std::thread> threads;
    for (const char* dest : {"Vitrin", "Depo"})
        threads.emplace_back([&, dest] {
            for (int i = 0; i < kRounds; ++i)
                attempt([&] { transfer_bulk(*scrap, *movements, "Hurda 22", 1.25, "Kasa", dest, "Kasiyer"); }, moved);
        });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i)
            attempt(
                [&] {
                    // A sale is one transaction too; a conflict with a
                    // transfer rolls it back whole and it runs again.
                    retry_lock_conflicts([&] {
                        db().transaction_scope([&](db::Cursor& c) {
                            scrap->remove_stock("Hurda 22", 1.25, "Kasa", &c);
                            movements->add_log("Scrap", "Hurda 22", "Satış", 1.25, "Kasa", "Müşteri", "Satış Fişi",
                                               "Kasiyer", &c);
                        });
                    });
                },
                sold);
    });
    for (auto& t : threads) t.join();

    EXPECT_EQ(failed.load(), 0);
    // The four batches of 5 hold 20, enough for exactly 16 draws of 1.25. Three threads make 36
    // attempts, so 20 are refused, however the 16 are shared between transfers and sales.
    EXPECT_EQ(moved.load() + sold.load(), 16);  // 20 / 1.25
    EXPECT_EQ(refused.load(), 3 * kRounds - 16);
    double left = 0;
    for (const auto& id : batches) {
        EXPECT_GE(quantity_of(id), 0.0);
        left += quantity_of(id);
    }
    EXPECT_NEAR(left, 0.0, 1e-9);
    // Sales take from Kasa without putting stock anywhere, so whatever lies in other depots came
    // from transfers. COALESCE gives 0 if the sales won every draw.
    const auto moved_in = rows(
        "SELECT COALESCE(SUM(s.quantity), 0) AS q FROM stock_items s JOIN depots d ON d.id = s.depot_id "
        "WHERE s.profile_id = %s AND d.name <> 'Kasa'",
        {profile_});
    EXPECT_NEAR(*moved_in[0].get("q").to_number(), 1.25 * moved.load(), 1e-9);
    // One line per successful transfer or sale. More than 16 would mean that a refused or rolled
    // back try had left its line behind.
    EXPECT_EQ(rows("SELECT id FROM stock_movements WHERE profile_id = %s", {profile_}).size(), 16u);
}

}  // namespace
}  // namespace varnek::stock::test
