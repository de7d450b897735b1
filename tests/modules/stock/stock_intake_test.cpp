// Taking stock in: batches keyed by item and unit cost, incremented in
// place, with one change event per write and the caller's transaction
// deciding what stays.

#include <gtest/gtest.h>

#include <map>

#include "core/db/aggregate_data_manager.h"
#include "core/db_mysql/random_id.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_manager.h"
#include "stock_fixture.h"
#include "support/log_capture.h"

namespace varnek::stock::test {
namespace {

// Runs StockManager's intake against the test database and checks what is stored afterwards, both
// the stock rows and the change events. Each test starts with one live depot, Vitrin, and a
// manager of kind Ziynet. Existing batches are laid down with add_row, which bypasses the manager
// and raises no change event, so the events counted are the manager's own. Calls without a cursor
// stand alone, while calls given one take part in the caller's transaction and share its fate.
class StockIntake : public StockDbTest {
protected:
    // The base set-up comes first, because the depot and the manager are built on the profile and
    // the data manager that the base supplies.
    void SetUp() override {
        StockDbTest::SetUp();
        depot_ = add_depot("Vitrin");
        stock_ = std::make_unique<StockManager>(*data_, "Ziynet");
    }
    std::string depot_;
    std::unique_ptr<StockManager> stock_;
};

// Three intakes of one item meet two existing batches: the first two find a batch by cost and
// raise its quantity, the third finds none and opens a row.
TEST_F(StockIntake, WorkedExampleMatchesByCostAndKeepsFifoPlace) {
    const std::string first = add_row(depot_, "Çeyrek", 5, 100, "2026-01-01 10:00:00", "", "Ziynet");
    // An emptied batch still takes stock of its cost: 0 + 2 = 2 further down, with the same row
    // id.
    const std::string emptied = add_row(depot_, "Çeyrek", 0, 120, "2026-01-02 10:00:00", "", "Ziynet");

    // The cost is 0.00004 away from the 100 of the first batch and still counts as equal, so 5 + 3
    // = 8 and no row is added.
    stock_->add_or_update_stock("Çeyrek", 3, 100.00004, "Vitrin");
    stock_->add_or_update_stock("Çeyrek", 2, 120, "Vitrin");
    // 101 lies a whole unit from 100 and 19 from 120, so neither batch fits.
    stock_->add_or_update_stock("Çeyrek", 1, 101, "Vitrin");

    // Rows come oldest first. The new batch is expected last, which needs its creation time to
    // fall after the two fixed January dates.
    const Rows rows = stock_rows("Çeyrek");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].get("id").to_text(), first);
    EXPECT_DOUBLE_EQ(to_float(rows[0].get("quantity")), 8);
    // An increment must not touch created_at; a fresh time would move the old pieces behind newer
    // batches in the FIFO order.
    EXPECT_EQ(timestamp_text(rows[0].get("created_at")), "2026-01-01 10:00:00");
    EXPECT_EQ(rows[1].get("id").to_text(), emptied);
    EXPECT_DOUBLE_EQ(to_float(rows[1].get("quantity")), 2);
    EXPECT_DOUBLE_EQ(to_float(rows[2].get("purchase_price_base")), 101);
    EXPECT_EQ(rows[2].get("unique_barcode").to_text(), "");
    EXPECT_EQ(rows[2].get("stock_type").to_text(), "Ziynet");

    // One event per call, in call order: the two increments, then the insert. The two directly
    // written rows add none.
    const Rows ev = events("stock_items");
    ASSERT_EQ(ev.size(), 3u);
    const char* actions[] = {"UPDATE", "UPDATE", "ADD"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].get("action_type").to_text(), actions[i]);
        EXPECT_EQ(ev[i].get("payload")["meta"]["source"].to_text(), "StockManager._execute_add_stock_sql");
    }
    // An update event carries both states, so the 3 pieces added can be read off as 8 - 5.
    EXPECT_DOUBLE_EQ(*ev[0].get("payload")["before"]["quantity"].to_number(), 5);
    EXPECT_DOUBLE_EQ(*ev[0].get("payload")["after"]["quantity"].to_number(), 8);
    // An inserted row has no earlier state, so "before" is null, and the record id ties the event
    // to the new row.
    EXPECT_TRUE(ev[2].get("payload")["before"].is_null());
    EXPECT_EQ(ev[2].get("record_id").to_text(), rows[2].get("id").to_text());
}

// Each item has exactly one older row that its intake could land in. Gram is refused for its cost,
// Yarım because the row is a barcoded piece, and only Tam is added to.
TEST_F(StockIntake, CostToleranceBarcodedPiecesAndDeletedBatches) {
    const std::string batch = add_row(depot_, "Gram", 1, 100, "2026-01-01 10:00:00", "", "Ziynet");
    const std::string piece = add_row(depot_, "Yarım", 1, 50, "2026-01-01 10:00:00", "B/001", "Ziynet");
    const std::string gone = add_row(depot_, "Tam", 4, 70, "2026-01-01 10:00:00", "", "Ziynet", 0, true);

    stock_->add_or_update_stock("Gram", 1, 100.001, "Vitrin");  // 0.001 away: a batch of its own
    stock_->add_or_update_stock("Yarım", 2, 50, "Vitrin");      // never into a piece
    stock_->add_or_update_stock("Tam", 1, 70, "Vitrin");        // the deleted batch comes back

    EXPECT_DOUBLE_EQ(quantity_of(batch), 1);
    EXPECT_EQ(stock_rows("Gram").size(), 2u);
    EXPECT_DOUBLE_EQ(quantity_of(piece), 1);
    // The count is asserted before the second row is indexed. The piece keeps its 1 and the 2 new
    // ones stand in a later row.
    ASSERT_EQ(stock_rows("Yarım").size(), 2u);
    EXPECT_DOUBLE_EQ(to_float(stock_rows("Yarım")[1].get("quantity")), 2);
    // Read by id with plain SQL to see the deleted flag too. The revived batch keeps what it held
    // when it was deleted: 4 + 1 = 5.
    auto revived = db().fetch_one("SELECT quantity, is_deleted FROM stock_items WHERE id = %s", {gone});
    EXPECT_DOUBLE_EQ(to_float(revived->get("quantity")), 5);
    EXPECT_EQ(revived->get("is_deleted").to_text(), "0");
}

TEST_F(StockIntake, NothingToAddAndMissingDepots) {
    LogCapture log;
    // No depot is called Yok, yet nothing is logged: a quantity of zero or less returns before the
    // depot could be reported missing.
    stock_->add_or_update_stock("Çeyrek", 0, 10, "Yok");
    stock_->add_or_update_stock("Çeyrek", -2, 10, "Yok");
    EXPECT_TRUE(log.records().empty());

    // Without a caller's transaction a missing depot is logged and passed over.
    add_depot("Eski", true);
    // The depot exists but is marked deleted, and that counts as missing just as an unknown name
    // does.
    stock_->add_or_update_stock("Çeyrek", 1, 10, "Eski");
    EXPECT_TRUE(log.any_contains("Depo bulunamadı: Eski"));
    EXPECT_TRUE(stock_rows("Çeyrek").empty());

    // Inside one it raises, so the business operation rolls back whole.
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        // This intake succeeds on its own; it is here so that the failure of the next one has
        // something to undo.
        stock_->add_or_update_stock("Çeyrek", 1, 10, "Vitrin", &c);
        stock_->add_or_update_stock("Çeyrek", 1, 10, "Yok", &c);
    }),
                 NotFoundError);
    EXPECT_TRUE(stock_rows("Çeyrek").empty());
    EXPECT_TRUE(events("stock_items").empty());
}

// Gold, scrap and Ziynet stock of one name, unit cost and depot are rows
// of their own (a shop may name a gold product and a scrap definition
// alike); each kind's next intake and transfer in finds its own row.
TEST_F(StockIntake, KindsOfOneNameCostAndDepotAreKeptApart) {
    add_depot("Kasa");
    // The three managers share one data manager and differ only in their kind.
    StockManager gold(*data_, "Product"), scrap(*data_, "Scrap");
    // Sums Vitrin's stock per kind over every row there, emptied ones included, so a kind that is
    // used up shows as 0 and not as a missing key.
    const auto held = [this] {
        std::map<std::string, double> per_kind;
        for (const Row& r : rows("SELECT stock_type, quantity FROM stock_items WHERE depot_id = %s", {depot_}))
            per_kind[r.get("stock_type").to_text()] += to_float(r.get("quantity"));
        return per_kind;
    };
    using Held = std::map<std::string, double>;

    gold.add_or_update_stock("22 Ayar", 2, 100, "Vitrin");
    scrap.add_or_update_stock("22 Ayar", 5, 100, "Vitrin");
    stock_->add_or_update_stock("22 Ayar", 7, 100, "Vitrin");
    // Three rows now share name, cost and depot, and only the kind tells them apart: gold must go
    // from 2 to 3.
    gold.add_or_update_stock("22 Ayar", 1, 100, "Vitrin");
    scrap.add_or_update_stock("22 Ayar", 4, 100, "Kasa");
    // The transfer returns the unit cost of the moved pieces, 100, not their value of 400. They
    // join the scrap row in Vitrin: 5 + 4 = 9.
    EXPECT_DOUBLE_EQ(scrap.transfer_stock_bulk("22 Ayar", 4, "Kasa", "Vitrin"), 100.0);
    EXPECT_EQ(held(), (Held{{"Product", 3}, {"Scrap", 9}, {"Ziynet", 7}}));
    // Still one row per kind, so neither the second gold intake nor the transfer opened a fourth.
    EXPECT_EQ(rows("SELECT id FROM stock_items WHERE depot_id = %s", {depot_}).size(), 3u);

    // A removal draws on its own kind only.
    EXPECT_FALSE(scrap.remove_stock("22 Ayar", 10, "Vitrin"));
    // The refused removal of 10 took nothing, although the three kinds together hold 19; all 9
    // scrap pieces are still there to be removed, and the row stays with 0.
    EXPECT_TRUE(scrap.remove_stock("22 Ayar", 9, "Vitrin"));
    EXPECT_EQ(held(), (Held{{"Product", 3}, {"Scrap", 0}, {"Ziynet", 7}}));
}

TEST_F(StockIntake, FailuresAreLoggedAndRaised) {
    LogCapture log;
    // A name longer than the column holds is refused by the server.
    const std::string too_long(151, 'x');
    EXPECT_THROW(stock_->add_or_update_stock(too_long, 1, 10, "Vitrin"), DatabaseError);
    // Only the prefix is compared, since the rest of the message comes from the database error.
    EXPECT_TRUE(log.any_contains("Stok ekleme hatası: "));
    EXPECT_TRUE(rows("SELECT id FROM stock_items WHERE profile_id = %s", {profile_}).empty());

    // The aggregate manager refuses additions even when it spans a single profile.
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    StockManager read_only(all, "Ziynet");
    // Caught by hand because the text of the exception is compared as well; FAIL covers the case
    // that nothing is thrown.
    try {
        read_only.add_or_update_stock("Çeyrek", 1, 10, "Vitrin");
        FAIL() << "no refusal";
    } catch (const PermissionError& e) {
        EXPECT_STREQ(e.what(), db::READ_ONLY_ADD_MESSAGE);
    }
    EXPECT_TRUE(log.has("core.config", LogLevel::Error,
                        std::string("Stok ekleme hatası: ") + db::READ_ONLY_ADD_MESSAGE));
    EXPECT_TRUE(stock_rows("Çeyrek").empty());
}

// The intake itself succeeds and the throw comes after it. The change event is written in the same
// transaction as the batch, so a rollback removes both.
TEST_F(StockIntake, CallerRollbackLeavesNeitherBatchNorEvent) {
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        stock_->add_or_update_stock("Çeyrek", 3, 10, "Vitrin", &c);
        throw std::runtime_error("booking failed later");
    }),
                 std::runtime_error);
    EXPECT_TRUE(stock_rows("Çeyrek").empty());
    EXPECT_TRUE(events("stock_items").empty());
}

TEST_F(StockIntake, DepotsAreResolvedInTheCallersTransaction) {
    // A depot written earlier in the same transaction is visible only on
    // its cursor; a depot deleted there is gone for it.
    db().transaction_scope([&](db::Cursor& c) {
        const std::string fresh = db::new_uuid4();
        c.execute("INSERT INTO depots (id, profile_id, name, is_deleted) VALUES (%s, %s, 'Yeni', 0)",
                  {fresh, profile_});
        EXPECT_EQ(stock_->depot_manager().get_id_by_name("Yeni", &c), fresh);
        // Without the cursor the look-up runs outside the open transaction, where the uncommitted
        // depot does not exist yet.
        EXPECT_EQ(stock_->depot_manager().get_id_by_name("Yeni"), std::nullopt);

        // All three operations have to find Yeni through the cursor. Of the 4 pieces 1 is removed
        // and 1 moved, which leaves 2 in Yeni and 1 in Vitrin.
        stock_->add_or_update_stock("Çeyrek", 4, 10, "Yeni", &c);
        EXPECT_TRUE(stock_->remove_stock("Çeyrek", 1, "Yeni", &c));
        EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Çeyrek", 1, "Yeni", "Vitrin", &c), 10.0);
    });
    // After the commit the depot is found without a cursor too.
    const std::string fresh = *stock_->depot_manager().get_id_by_name("Yeni");
    for (const auto& [depot, left] : {std::pair{fresh, 2.0}, std::pair{depot_, 1.0}}) {
        const Rows held = rows("SELECT quantity FROM stock_items WHERE profile_id = %s AND depot_id = %s",
                               {profile_, depot});
        ASSERT_EQ(held.size(), 1u);
        EXPECT_DOUBLE_EQ(held[0].get("quantity").as_double(), left);
    }

    // Here the depot is deleted first and the intake follows on the same cursor, so it must see
    // the deletion and raise.
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        c.execute("UPDATE depots SET is_deleted = 1 WHERE id = %s", {depot_});
        stock_->add_or_update_stock("Çeyrek", 1, 10, "Vitrin", &c);
    }),
                 NotFoundError);
    // The exception rolled the deletion back as well, so Vitrin is live again.
    EXPECT_EQ(stock_->depot_manager().get_id_by_name("Vitrin"), depot_);
}

}  // namespace
}  // namespace varnek::stock::test
