// First-in-first-out removal and the depot transfer of unbarcoded stock:
// oldest rows first, a shortfall refused before any change, emptied rows
// kept at 0, the cost travelling with the goods.

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "core/db/change_capture.h"
#include "core/errors.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Every test starts with one depot, Vitrin, and a manager bound to the kind Scrap, so a row of
// another kind or in another depot can be laid beside the counted ones to show that it is left
// alone.
class StockRemoval : public StockDbTest {
protected:
    void SetUp() override {
        // The base set-up goes first because both the depot and the manager are built on what it
        // prepares.
        StockDbTest::SetUp();
        depot_ = add_depot("Vitrin");
        stock_ = std::make_unique<StockManager>(*data_, "Scrap");
    }
    // Rows of the item, one per quantity, oldest first.
    std::vector<std::string> lay_out(const std::vector<double>& quantities, const std::string& item = "Hurda") {
        std::vector<std::string> ids;
        // Row i costs 100 * (i + 1) and is dated day i + 1 of January: {2, 3} gives 2 at cost 100
        // on the 1st and 3 at cost 200 on the 2nd. The day is appended to a fixed leading 0, so a
        // list longer than nine would give invalid dates.
        for (std::size_t i = 0; i < quantities.size(); ++i)
            ids.push_back(add_row(depot_, item, quantities[i], 100.0 * static_cast<double>(i + 1),
                                  "2026-01-0" + std::to_string(i + 1) + " 09:00:00", "", "Scrap"));
        return ids;
    }
    // Reads the stored quantities anew in the order of the ids given, so the result can be
    // compared position by position with the list handed to lay_out.
    std::vector<double> quantities(const std::vector<std::string>& ids) {
        std::vector<double> out;
        for (const auto& id : ids) out.push_back(quantity_of(id));
        return out;
    }
    std::string depot_;
    std::unique_ptr<StockManager> stock_;
};

// Asking 4 of {2, 3, 5} empties the first row, takes the remaining 2 from the second and never
// reaches the third. Asking 11 fails as a whole because the total is checked before the walk
// writes anything, which is why the rows stay {2, 3, 5} and no event appears.
TEST_F(StockRemoval, WalksOldestFirstAndRefusesShortfalls) {
    struct Case {
        std::vector<double> rows;
        double ask;
        bool ok;
        std::vector<double> after;
        // One change event is expected for each row written. Rows the walk does not reach, or does
        // not need to touch because the amount is within the tolerance, add none.
        std::size_t events;
        const char* log;  // the shortfall line, if any
    } cases[] = {
        {{2, 3, 5}, 4, true, {0, 1, 5}, 2, nullptr},
        {{2, 3, 5}, 10, true, {0, 0, 0}, 3, nullptr},
        {{2, 3, 5}, 11, false, {2, 3, 5}, 0, "Stok düşme hatası: Yetersiz stok! İstenen: 11.0, Mevcut: 10.0"},
        {{}, 1, false, {}, 0, "Stok düşme hatası: Yetersiz stok! İstenen: 1.0, Mevcut: 0"},
        {{1, 5}, 1.0001, true, {0, 5}, 1, nullptr},  // what is left is within the walk's tolerance
        {{1}, 0.00005, true, {1}, 0, nullptr},
        {{2.75, 1}, 3, true, {0, 0.75}, 2, nullptr},
    };
    // The counter gives each case its own item name; otherwise rows left by earlier cases would
    // count as stock for the later ones.
    int n = 0;
    for (const auto& c : cases) {
        const std::string item = "Hurda " + std::to_string(++n);
        const auto ids = lay_out(c.rows, item);
        // Events pile up over the whole loop, so each case is judged by the difference and not by
        // the total.
        const std::size_t before = events("stock_items").size();
        LogCapture log;
        EXPECT_EQ(stock_->remove_stock(item, c.ask, "Vitrin"), c.ok) << item;
        // Exact comparison of doubles works here because the expected quantities are whole numbers
        // or quarters. In the 1.0001 case the first row goes to exactly 0 and the leftover 0.0001
        // is dropped rather than drawn from the second row.
        EXPECT_EQ(quantities(ids), c.after) << item;
        EXPECT_EQ(events("stock_items").size() - before, c.events) << item;
        if (c.log) EXPECT_TRUE(log.has("core.config", LogLevel::Error, c.log)) << item;
        else EXPECT_TRUE(log.records().empty()) << item;
        EXPECT_EQ(stock_rows(item).size(), c.rows.size()) << "emptied rows stay: " << item;
    }
}

TEST_F(StockRemoval, OnlyLiveRowsWithStockTakePartAndPiecesCountByAge) {
    // This row is the oldest live one but holds nothing, so it must be passed over at first. Its
    // cost of 1 and empty barcode matter later: they make it the batch that the refill below lands
    // in.
    const std::string empty = add_row(depot_, "Hurda", 0, 1, "2026-01-01 09:00:00", "", "Scrap");
    // Deleted, yet with 9 in it: if it were counted, the request for 4.5 below would succeed.
    const std::string gone = add_row(depot_, "Hurda", 9, 1.5, "2026-01-01 09:00:00", "", "Scrap", 0, true);
    const std::string piece = add_row(depot_, "Hurda", 1, 1, "2026-01-02 09:00:00", "P/001", "Scrap", 2.5);
    const std::string batch = add_row(depot_, "Hurda", 3, 2, "2026-01-03 09:00:00", "", "Scrap");
    // Older than every Scrap row and holding 5, so a removal that ignored the kind would draw from
    // it first.
    const std::string other_kind = add_row(depot_, "Hurda", 5, 3, "2025-12-01 09:00:00", "", "Product");

    EXPECT_FALSE(stock_->remove_stock("Hurda", 4.5, "Vitrin"));  // 1 + 3 only
    // The piece is a day older than the batch, so its 1 goes first and the batch gives the other
    // 0.5, leaving 2.5.
    EXPECT_TRUE(stock_->remove_stock("Hurda", 1.5, "Vitrin"));
    EXPECT_EQ(quantities({empty, gone, piece, batch, other_kind}), (std::vector<double>{0, 9, 0, 2.5, 5}));
    // A piece drawn down to 0 keeps its barcode on the row.
    auto row = db().fetch_one("SELECT unique_barcode FROM stock_items WHERE id = %s", {piece});
    EXPECT_EQ(row->get("unique_barcode").to_text(), "P/001");

    // A batch filled again keeps its first creation time and goes first.
    const std::string newer = add_row(depot_, "Hurda", 4, 7, "2026-02-01 09:00:00", "", "Scrap");
    // The piece also has cost 1 but carries a barcode, so the 2 go to the unbarcoded row. That row
    // still dates from 1 January, and therefore the next removal empties it before touching the
    // batch of 3 January or the newer row.
    stock_->add_or_update_stock("Hurda", 2, 1, "Vitrin");  // refills the emptied batch at cost 1
    EXPECT_TRUE(stock_->remove_stock("Hurda", 2, "Vitrin"));
    EXPECT_EQ(quantities({empty, batch, newer}), (std::vector<double>{0, 2.5, 4}));
}

TEST_F(StockRemoval, AnswersWithoutACursorAndRaisesWithOne) {
    lay_out({2});
    LogCapture log;
    // A zero or negative quantity and an unknown depot all answer false without a log line, unlike
    // a shortfall, which is logged as an error.
    EXPECT_FALSE(stock_->remove_stock("Hurda", 0, "Yok"));
    EXPECT_FALSE(stock_->remove_stock("Hurda", -1, "Vitrin"));
    EXPECT_FALSE(stock_->remove_stock("Hurda", 1, "Yok"));
    EXPECT_TRUE(log.records().empty());

    // In a caller's transaction a missing depot or a shortfall undoes the
    // whole operation, including what was removed before it.
    const auto run = [&](const std::string& depot, double second) {
        // The first removal takes 1 of the 2 in stock and succeeds; the second one fails inside
        // the same scope, so its exception leaves the scope and rolls the first back too.
        db().transaction_scope([&](db::Cursor& c) {
            EXPECT_TRUE(stock_->remove_stock("Hurda", 1, "Vitrin", &c));
            stock_->remove_stock("Hurda", second, depot, &c);
        });
    };
    EXPECT_THROW(run("Yok", 1), NotFoundError);
    try {
        // The message must say 1.0 available. It shows that the second removal sees the
        // uncommitted first one, and also that the earlier run with the missing depot was undone,
        // since otherwise less would be left.
        run("Vitrin", 5);
        FAIL() << "no shortfall";
    } catch (const InsufficientStockError& e) {
        EXPECT_STREQ(e.what(), "Yetersiz stok! İstenen: 5.0, Mevcut: 1.0");
    }
    EXPECT_EQ(quantity_of(stock_rows("Hurda")[0].get("id").to_text()), 2);
    // The events are queued in the same transaction as the rows, so the rollback takes them away
    // as well.
    EXPECT_TRUE(events("stock_items").empty());

    // A manager over the aggregate data manager cannot write. Without a cursor that refusal is
    // also turned into false plus a logged error instead of an exception.
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    StockManager read_only(all, "Scrap");
    EXPECT_FALSE(read_only.remove_stock("Hurda", 1, "Vitrin"));
    EXPECT_TRUE(log.has("core.config", LogLevel::Error,
                        std::string("Stok düşme hatası: ") + db::READ_ONLY_UPDATE_MESSAGE));
}

TEST_F(StockRemoval, EventsCarryBothImages) {
    const auto ids = lay_out({2, 3});
    // Taking 4 from {2, 3} empties the first row and brings the second from 3 to 1, so exactly two
    // rows are written.
    ASSERT_TRUE(stock_->remove_stock("Hurda", 4, "Vitrin"));
    const Rows ev = events("stock_items");
    ASSERT_EQ(ev.size(), 2u);
    // Events are queued in the order of the walk, which is what lets event i be matched with the
    // i-th oldest row.
    for (std::size_t i = 0; i < 2; ++i) {
        const Value& p = ev[i].get("payload");
        EXPECT_EQ(ev[i].get("action_type").to_text(), "UPDATE");
        EXPECT_EQ(ev[i].get("record_id").to_text(), ids[i]);
        EXPECT_EQ(p["meta"]["source"].to_text(), "StockManager._execute_remove_stock_sql");
        EXPECT_EQ(p["profile_id"].to_text(), profile_);
    }
    EXPECT_DOUBLE_EQ(*ev[1].get("payload")["before"]["quantity"].to_number(), 3);
    EXPECT_DOUBLE_EQ(*ev[1].get("payload")["after"]["quantity"].to_number(), 1);
}

// Several items' rows locked with one statement: each item gets exactly
// the rows its own read gives, in the same order, locked; what cannot be
// handed out safely is left to the removal's own read.
TEST_F(StockRemoval, ItemsLockedTogetherGetWhatTheirOwnReadGives) {
    // A second depot holding the same item shows that the joint read keeps rows apart by depot as
    // well as by item name.
    const std::string kasa = add_depot("Kasa");
    const auto hurda = lay_out({2, 3}, "Hurda");
    const auto kunye = lay_out({4}, "Künye");
    // Two rows of one creation time: the order among them must be the one
    // the item's own read gives.
    add_row(depot_, "Bilezik", 1, 5, "2026-01-05 09:00:00", "", "Scrap");
    add_row(depot_, "Bilezik", 1, 6, "2026-01-05 09:00:00", "", "Scrap");
    add_row(kasa, "Hurda", 5, 7, "2026-01-01 09:00:00", "", "Scrap");
    add_row(depot_, "Kolye", 2, 8, "2026-01-01 09:00:00", "", "Scrap");
    const std::string unasked = add_row(depot_, "Yüzük", 2, 9, "2026-01-01 09:00:00", "", "Scrap");

    auto ids_of = [](const Rows& rows) {
        std::vector<std::string> ids;
        for (const Row& r : rows) ids.push_back(r.get("id").to_text());
        return ids;
    };
    // Everything below runs in one transaction, because the locks are held only until it ends and
    // the rows handed out are valid only while they are held.
    db().transaction_scope([&](db::Cursor& cursor) {
        LockedStock locked = stock_->lock_stock_rows({{"Vitrin", "Hurda"},
                                                      {"Vitrin", "Künye"},
                                                      {"Vitrin", "Bilezik"},
                                                      {"Kasa", "Hurda"},
                                                      {"Vitrin", "Kolye"},
                                                      {"Vitrin", "KOLYE"},  // the same rows by the server's comparison
                                                      {"Vitrin", "Künye"},  // asked twice
                                                      {"Yok", "Hurda"}},
                                                     cursor);
        for (const auto& [depot, item] : {std::pair{depot_, "Hurda"}, std::pair{depot_, "Künye"},
                                          std::pair{depot_, "Bilezik"}, std::pair{kasa, "Hurda"}}) {
            SCOPED_TRACE(item);
            const auto rows = locked.take(depot, item);
            // Künye was asked for twice in one call, so its rows are not handed out at all,
            // although they exist and are locked.
            if (std::string(item) == "Künye") {
                EXPECT_FALSE(rows);
                continue;
            }
            ASSERT_TRUE(rows);
            // This is the reference read for one item. Comparing ids in order covers the two
            // Bilezik rows with equal creation times, whose order the query itself leaves open.
            cursor.execute("SELECT * FROM stock_items WHERE profile_id = %s AND depot_id = %s AND item_type_name = %s "
                           "AND stock_type = 'Scrap' AND quantity > 0 AND is_deleted = 0 ORDER BY created_at ASC",
                           {profile_, depot, item});
            const Rows alone = cursor.fetchall();
            EXPECT_EQ(ids_of(*rows), ids_of(alone));
            ASSERT_FALSE(rows->empty());
            EXPECT_EQ(rows->front().keys(), alone.front().keys()) << "no column of the joint read is left in";
            EXPECT_FALSE(locked.take(depot, item)) << "handed out once";
        }
        // Kolye and KOLYE match the same rows on the server, so handing them out under both names
        // could let two removals draw on one quantity. Neither name gets them.
        EXPECT_FALSE(locked.take(depot_, "Kolye"));
        EXPECT_FALSE(locked.take(depot_, "KOLYE"));

        // The rows are locked for other writers until the transaction ends.
        for (const std::string& id : {hurda[0], kunye[0]})
            EXPECT_THROW(db().fetch_one("SELECT id FROM stock_items WHERE id = %s FOR UPDATE NOWAIT", {id}),
                         DatabaseError);
        // Yüzük was not in the request, so its row must stay free for other writers.
        EXPECT_NO_THROW(db().fetch_one("SELECT id FROM stock_items WHERE id = %s FOR UPDATE NOWAIT", {unasked}));

        // A removal takes its rows from there; the item's second removal
        // reads anew and sees what the first left.
        LockedStock again = stock_->lock_stock_rows({{"Vitrin", "Hurda"}, {"Vitrin", "Künye"}}, cursor);
        // Hurda holds 2 + 3. Taking 4 leaves 0 and 1, and the next removal of 1 must find that
        // last 1. Had it reused the rows as first locked, it would start again from 2 and 3.
        EXPECT_TRUE(stock_->remove_stock("Hurda", 4, "Vitrin", &cursor, &again));
        EXPECT_TRUE(stock_->remove_stock("Hurda", 1, "Vitrin", &cursor, &again));
        cursor.execute("SELECT quantity FROM stock_items WHERE id IN (%s, %s)", {hurda[0], hurda[1]});
        for (const Row& r : cursor.fetchall()) EXPECT_DOUBLE_EQ(to_float(r.get("quantity")), 0.0);
        // Künye has 4, so 5 is refused from the prefetched rows just as from an own read. The
        // exception is caught here inside the scope, so it does not roll the transaction back.
        EXPECT_THROW(stock_->remove_stock("Künye", 5, "Vitrin", &cursor, &again), InsufficientStockError);
    });
}

TEST_F(StockRemoval, FewerThanTwoItemsAreLeftToTheirOwnRead) {
    lay_out({2}, "Hurda");
    db().transaction_scope([&](db::Cursor& cursor) {
        // The second request names two items, but depot Yok does not exist, so only one item is
        // left to lock. Both requests therefore count as fewer than two.
        for (const auto& asked : {std::vector<std::pair<std::string, std::string>>{{"Vitrin", "Hurda"}},
                                  {{"Vitrin", "Hurda"}, {"Yok", "Künye"}}}) {
            LockedStock locked = stock_->lock_stock_rows(asked, cursor);
            EXPECT_FALSE(locked.take(depot_, "Hurda"));
        }
    });
}

// Adds a second depot, Kasa, as the destination; Vitrin stays the source.
class DepotTransfer : public StockRemoval {
protected:
    void SetUp() override {
        StockRemoval::SetUp();
        dest_ = add_depot("Kasa");
    }
    // Filters neither by kind nor by quantity nor by the deleted flag, so any extra row that a
    // transfer left in the destination would show up in the counts.
    Rows dest_rows(const std::string& item = "Hurda") {
        return rows("SELECT * FROM stock_items WHERE depot_id = %s AND item_type_name = %s ORDER BY created_at",
                    {dest_, item});
    }
    std::string dest_;
};

TEST_F(DepotTransfer, WithoutCaptureTheRowsMoveAndNoEventIsQueued) {
    const std::string a = add_row(depot_, "Hurda", 5, 100, "2026-01-01 09:00:00", "", "Scrap");
    // The first pass has the profile's sync off; the second has it on but runs inside a replay
    // scope. Either way no event may be queued. Each pass moves 2 of the 5, leaving 1 in the
    // source and one merged row of 4 in the destination.
    for (const bool replay : {false, true}) {
        set_profile_sync(replay);
        db::SyncReplayScope scope(replay);
        EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Hurda", 2, "Vitrin", "Kasa"), 100);
    }
    EXPECT_EQ(quantities({a}), (std::vector<double>{1}));
    const Rows dest = dest_rows();
    ASSERT_EQ(dest.size(), 1u);
    EXPECT_DOUBLE_EQ(to_float(dest[0].get("quantity")), 4);
    EXPECT_TRUE(events("stock_items").empty());
}

TEST_F(DepotTransfer, MovesAtTheFifoCost) {
    const std::string a = add_row(depot_, "Hurda", 2, 100, "2026-01-01 09:00:00", "", "Scrap");
    const std::string b = add_row(depot_, "Hurda", 3, 200, "2026-01-02 09:00:00", "", "Scrap");
    // The draw takes 2 at 100 and 2 at 200, so the average is 600 / 4 = 150, and the goods arrive
    // as one batch at that cost.
    EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Hurda", 4, "Vitrin", "Kasa"), 150);
    EXPECT_EQ(quantities({a, b}), (std::vector<double>{0, 1}));
    Rows dest = dest_rows();
    ASSERT_EQ(dest.size(), 1u);
    EXPECT_DOUBLE_EQ(to_float(dest[0].get("quantity")), 4);
    EXPECT_DOUBLE_EQ(to_float(dest[0].get("purchase_price_base")), 150);

    // A later transfer at the same average merges into that batch.
    const std::string third = add_depot("Atölye");
    add_row(third, "Hurda", 1, 150, "2026-01-03 09:00:00", "", "Scrap");
    EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Hurda", 1, "Atölye", "Kasa"), 150);
    dest = dest_rows();
    ASSERT_EQ(dest.size(), 1u);
    EXPECT_DOUBLE_EQ(to_float(dest[0].get("quantity")), 5);

    const Rows ev = events("stock_items");
    ASSERT_EQ(ev.size(), 5u);  // two drawn rows and an add, then one drawn row and an increment
    // Transfers name their own source in the event, different from the one plain removals write.
    EXPECT_EQ(ev[0].get("payload")["meta"]["source"].to_text(), "StockManager._execute_transfer_stock_sql");
    EXPECT_EQ(ev[2].get("action_type").to_text(), "ADD");
    EXPECT_EQ(ev[4].get("action_type").to_text(), "UPDATE");
}

TEST_F(DepotTransfer, CostsPiecesTinyQuantitiesAndTheSameDepot) {
    // A row without a cost lowers the average; a piece is drawn like a batch.
    db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                 "purchase_price_base, unique_barcode, created_at) VALUES (UUID(), %s, %s, 'Scrap', 'Hurda', 2, "
                 "NULL, '', '2026-01-01 09:00:00')",
                 {profile_, depot_});
    add_row(depot_, "Hurda", 1, 90, "2026-01-02 09:00:00", "H/001", "Scrap");
    add_row(depot_, "Hurda", 1, 110, "2026-01-03 09:00:00", "", "Scrap");
    // The row without a cost counts as 0: (2 * 0 + 1 * 90 + 1 * 110) / 4 = 50.
    EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Hurda", 4, "Vitrin", "Kasa"), 50);

    // Nothing is drawn for a quantity within the tolerance, yet it arrives.
    add_row(depot_, "Tel", 1, 80, "2026-01-01 09:00:00", "", "Scrap");
    // With nothing drawn there is no cost to average, so the result is 0 and the source row keeps
    // its full 1.
    EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Tel", 0.0001, "Vitrin", "Kasa"), 0);
    EXPECT_DOUBLE_EQ(quantity_of(stock_rows("Tel")[0].get("id").to_text()), 1);
    ASSERT_EQ(dest_rows("Tel").size(), 1u);
    EXPECT_DOUBLE_EQ(to_float(dest_rows("Tel")[0].get("quantity")), 0.0001);

    // The same depot: drawn down and back as one batch at the average.
    add_row(depot_, "Toz", 1, 10, "2026-01-01 09:00:00", "", "Scrap");
    add_row(depot_, "Toz", 1, 30, "2026-01-02 09:00:00", "", "Scrap");
    EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Toz", 2, "Vitrin", "Vitrin"), 20);
    auto toz = db().fetch_one(
        "SELECT SUM(quantity) AS q, COUNT(*) AS n FROM stock_items WHERE item_type_name = 'Toz' AND profile_id = %s",
        {profile_});
    EXPECT_DOUBLE_EQ(to_float(toz->get("q")), 2);
    // The two drawn rows stay at 0 and the average of 20 matches neither old cost, so the 2 come
    // back as a third row.
    EXPECT_EQ(toz->get("n").to_text(), "3");
}

TEST_F(DepotTransfer, RefusalsChangeNothing) {
    const std::string a = add_row(depot_, "Hurda", 2, 100, "2026-01-01 09:00:00", "", "Scrap");
    // A zero quantity returns 0.0 before the depots are looked up, so even two unknown names raise
    // nothing.
    EXPECT_DOUBLE_EQ(stock_->transfer_stock_bulk("Hurda", 0, "Yok", "Yok"), 0.0);
    for (auto [from, to] : {std::pair{"Yok", "Kasa"}, std::pair{"Vitrin", "Yok"}}) {
        try {
            stock_->transfer_stock_bulk("Hurda", 1, from, to);
            FAIL() << from << " -> " << to;
        } catch (const NotFoundError& e) {
            EXPECT_STREQ(e.what(), "Depo bulunamadı.");
        }
    }
    try {
        stock_->transfer_stock_bulk("Hurda", 3, "Vitrin", "Kasa");
        FAIL() << "no shortfall";
    } catch (const InsufficientStockError& e) {
        EXPECT_STREQ(e.what(), "Yetersiz stok! İstenen: 3.0, Mevcut: 2.0");
    }
    try {
        // The amount lies within the walk's tolerance, but an item with no stock at all is still
        // refused. The tolerance covers a remainder, not an empty shelf.
        stock_->transfer_stock_bulk("Yok", 0.00005, "Vitrin", "Kasa");
        FAIL() << "no shortfall";
    } catch (const InsufficientStockError& e) {
        EXPECT_STREQ(e.what(), "Yetersiz stok! İstenen: 5e-05, Mevcut: 0");
    }
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    StockManager read_only(all, "Scrap");
    // Unlike a removal without a cursor, a transfer lets the read-only refusal out as an
    // exception.
    EXPECT_THROW(read_only.transfer_stock_bulk("Hurda", 1, "Vitrin", "Kasa"), PermissionError);
    // The caller's scope decides: rolled back, both depots are as before.
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        // The transfer itself succeeds; passing the cursor ties it to the caller's transaction, so
        // the later failure undoes both the draw and the arrival.
        stock_->transfer_stock_bulk("Hurda", 2, "Vitrin", "Kasa", &c);
        throw std::runtime_error("later step failed");
    }),
                 std::runtime_error);
    EXPECT_DOUBLE_EQ(quantity_of(a), 2);
    EXPECT_TRUE(dest_rows().empty());
    EXPECT_TRUE(events("stock_items").empty());
}

}  // namespace
}  // namespace varnek::stock::test
