// The hand corrections of the stock pages against the real server: the
// group price update, the manual entry and exit, and the quick gold batch,
// each one transaction that leaves nothing behind when a write fails.

#include <atomic>
#include <thread>

#include "core/db/records.h"
#include "core/db/aggregate_data_manager.h"
#include "core/errors.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/gold_batch_booking.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_corrections.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

class CorrectionsTest : public StockDbTest {
protected:
    void TearDown() override {
        // A trigger belongs to the database and not to a transaction, so no rollback removes it.
        // Left in place it would still be there for later tests.
        for (const auto& t : triggers) db().execute_non_query("DROP TRIGGER IF EXISTS " + t);
        StockDbTest::TearDown();
    }
    // A write that fails: the server refuses `event` on `table` for this
    // profile's rows (when `when` holds, a condition on NEW).
    void fail_on(const std::string& name, const std::string& event, const std::string& table,
                 const std::string& when = "1") {
        // An earlier run that stopped before its TearDown may have left the name in use, and
        // CREATE TRIGGER would then be refused.
        db().execute_non_query("DROP TRIGGER IF EXISTS " + name);
        // The condition reads NEW, which exists for INSERT and UPDATE but not for DELETE, so
        // `event` must be one of the first two. The profile id and the condition are pasted into
        // the text because a trigger body takes no bound parameters.
        db().execute_non_query("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table +
                               " FOR EACH ROW BEGIN IF NEW.profile_id = '" + profile_ + "' AND (" + when +
                               ") THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'forced failure'; END IF; END");
        triggers.push_back(name);
    }
    // The id must exist, since the result is used unchecked. Rows marked deleted are found as
    // well, which the checks on merged rows depend on.
    Row row(const std::string& id) { return *db().fetch_one("SELECT * FROM stock_items WHERE id = %s", {id}); }
    // The statement needs one placeholder, filled with the profile id, and must name its result
    // "n".
    std::size_t count(const std::string& sql) {
        return static_cast<std::size_t>(to_float(db().fetch_one(sql, {profile_})->get("n")));
    }
    std::vector<std::string> triggers;
};

// ---- group price update -------------------------------------------------------------

TEST_F(CorrectionsTest, PriceUpdateRepricesTheGroupAndFoldsItsBulkRowsIntoTheFirst) {
    // One barcoded piece and two bulk rows form the group; the same item in another depot must
    // stay out of it.
    const std::string depot = add_depot("Merkez");
    const std::string piece = add_row(depot, "Bilezik", 1, 100, "2026-01-01 10:00:00", "B-1", "Product", 5.2);
    const std::string bulk = add_row(depot, "Bilezik", 3, 100, "2026-01-02 10:00:00", "", "Product", 30.5);
    const std::string emptied = add_row(depot, "Bilezik", 0, 98, "2026-01-03 10:00:00");
    const std::string elsewhere = add_row(add_depot("Vitrin"), "Bilezik", 2, 100, "2026-01-01 10:00:00");
    StockManager gold(*data_, "Product");

    // The three are the piece, the bulk row and the emptied bulk row. The row in "Vitrin" is
    // neither changed nor counted.
    EXPECT_EQ(update_stock_group_price(gold, piece, "Bilezik", "Merkez", 105), 3);

    EXPECT_DOUBLE_EQ(to_float(row(piece).get("purchase_price_base")), 105);
    // The older bulk row is the keeper. It takes the new cost and the summed quantity, here 3 + 0
    // = 3.
    const Row keeper = row(bulk);
    EXPECT_DOUBLE_EQ(to_float(keeper.get("quantity")), 3);
    EXPECT_DOUBLE_EQ(to_float(keeper.get("quantity_gr")), 30.5);
    EXPECT_DOUBLE_EQ(to_float(keeper.get("purchase_price_base")), 105);
    const Row merged = row(emptied);
    // A folded row is kept but marked deleted, under a barcode made from the mark and its own id,
    // which no other row can share. Its old cost of 98 stays readable.
    EXPECT_EQ(merged.get("unique_barcode").to_text(), std::string(MERGED_MARK) + emptied);
    EXPECT_EQ(to_float(merged.get("is_deleted")), 1);
    EXPECT_DOUBLE_EQ(to_float(merged.get("purchase_price_base")), 98);
    EXPECT_DOUBLE_EQ(to_float(row(elsewhere).get("purchase_price_base")), 100);

    const Rows updates = events("stock_items");
    ASSERT_EQ(updates.size(), 3u);
    std::set<std::string> changed;
    for (const Row& e : updates) {
        EXPECT_EQ(e.get("action_type").to_text(), "UPDATE");
        EXPECT_EQ(e.get("payload")["meta"]["source"].to_text(), PRICE_UPDATE_SOURCE);
        changed.insert(e.get("record_id").to_text());
    }
    EXPECT_EQ(changed, (std::set<std::string>{piece, bulk, emptied}));
}

// The new cost equals that of the row about to be folded, so for a moment two bulk rows of the
// group lay claim to it.
TEST_F(CorrectionsTest, PriceUpdateTakesACostAnotherBulkRowOfTheGroupAlreadyHas) {
    const std::string depot = add_depot("Merkez");
    const std::string first = add_row(depot, "Ayar", 4, 90, "2026-01-01 10:00:00", "", "Scrap");
    const std::string second = add_row(depot, "Ayar", 6, 120, "2026-01-02 10:00:00", "", "Scrap");
    StockManager scrap(*data_, "Scrap");

    update_stock_group_price(scrap, first, "Ayar", "Merkez", 120);

    // 4 + 6 = 10 on the older row, while the folded row is emptied, so the sum over the group
    // doesn't change.
    EXPECT_DOUBLE_EQ(to_float(row(first).get("quantity")), 10);
    EXPECT_DOUBLE_EQ(to_float(row(first).get("purchase_price_base")), 120);
    EXPECT_EQ(to_float(row(second).get("is_deleted")), 1);
    EXPECT_DOUBLE_EQ(to_float(row(second).get("quantity")), 0);
}

TEST_F(CorrectionsTest, PriceUpdateOfALineWhoseDepotIsGoneRepricesThatRowAlone) {
    const std::string gone = add_depot("Eski", /*deleted=*/true);
    const std::string a = add_row(gone, "Ayar", 4, 90, "2026-01-01 10:00:00", "", "Scrap");
    const std::string b = add_row(gone, "Ayar", 6, 95, "2026-01-02 10:00:00", "", "Scrap");
    StockManager scrap(*data_, "Scrap");
    // With its depot deleted there is no group to look up. The one row named by its id is
    // repriced, and the result is 0 although that row did change.
    EXPECT_EQ(update_stock_group_price(scrap, a, "Ayar", "Eski", 70), 0);
    EXPECT_DOUBLE_EQ(to_float(row(a).get("purchase_price_base")), 70);
    EXPECT_DOUBLE_EQ(to_float(row(b).get("purchase_price_base")), 95);
    EXPECT_EQ(to_float(row(b).get("is_deleted")), 0);
}

TEST_F(CorrectionsTest, PriceUpdateRefusalsAndAFailedWriteLeaveEverythingAsItWas) {
    const std::string depot = add_depot("Merkez");
    const std::string piece = add_row(depot, "Bilezik", 1, 100, "2026-01-01 10:00:00", "B-1");
    const std::string bulk = add_row(depot, "Bilezik", 3, 100, "2026-01-02 10:00:00");
    const std::string later = add_row(depot, "Bilezik", 2, 99, "2026-01-03 10:00:00");
    StockManager gold(*data_, "Product");
    // A negative price is refused with its own error type, before the forced failure below is set
    // up.
    EXPECT_THROW(update_stock_group_price(gold, piece, "Bilezik", "Merkez", -1), InvalidValueError);

    // The keeper's write is the last of the group change: it fails after
    // the piece and the folded row were written.
    fail_on("fail_keeper", "UPDATE", "stock_items", "NEW.quantity = 5");
    EXPECT_THROW(update_stock_group_price(gold, piece, "Bilezik", "Merkez", 110), DatabaseError);
    EXPECT_DOUBLE_EQ(to_float(row(piece).get("purchase_price_base")), 100);
    EXPECT_EQ(to_float(row(later).get("is_deleted")), 0);
    // The folded row had already been given its merge barcode when the failure came, so the empty
    // text shows that the rollback covers it.
    EXPECT_EQ(row(later).get("unique_barcode").to_text(), "");
    EXPECT_DOUBLE_EQ(to_float(row(bulk).get("quantity")), 3);
    // The sync events belong to the same transaction: a change that was undone must not be queued.
    EXPECT_TRUE(events("stock_items").empty());

    db::AggregateDataManager branches({profile_}, {{profile_, "Bir"}}, &db());
    StockManager read_only(branches, "Product");
    EXPECT_THROW(update_stock_group_price(read_only, piece, "Bilezik", "Merkez", 110), PermissionError);
}

// Both sides change the same rows from two threads. The test asks that neither is lost or refused,
// in whatever order they meet.
TEST_F(CorrectionsTest, PriceUpdateAndACounterSaleOfTheSameGroupBothFinishAndReconcile) {
    const std::string depot = add_depot("Merkez");
    add_row(depot, "Ayar", 10, 100, "2026-01-01 10:00:00", "", "Scrap");
    add_row(depot, "Ayar", 10, 110, "2026-01-02 10:00:00", "", "Scrap");
    StockManager scrap(*data_, "Scrap");
    StockMovementManager moves(*data_);

    std::atomic<int> sold{0};
    std::thread sale([&] {
        for (int i = 0; i < 5; ++i) {
            // The stock and its movement line share one cursor, so each sale is stored with both
            // or with neither.
            db().transaction_scope([&](db::Cursor& cur) {
                scrap.remove_stock("Ayar", 1, "Merkez", &cur);
                moves.add_log("Scrap", "Ayar", "Satış", 1, "Merkez", "Müşteri", "", "Kasa", &cur);
            });
            ++sold;
        }
    });
    for (int i = 0; i < 5; ++i) {
        // The id is read anew in each round, because an update may have folded the row used
        // before. At most 5 of 20 are sold, so a live row is always left.
        const Rows live = rows("SELECT id FROM stock_items WHERE profile_id = %s AND is_deleted = 0", {profile_});
        ASSERT_FALSE(live.empty());
        update_stock_group_price(scrap, live.front().get("id").to_text(), "Ayar", "Merkez", 120 + i);
    }
    // The totals are read after the thread has ended, since a sale still under way would make them
    // change between the checks.
    sale.join();
    EXPECT_EQ(sold.load(), 5);
    const Row totals = *db().fetch_one(
        "SELECT SUM(quantity) AS q, COUNT(*) AS n FROM stock_items WHERE profile_id = %s AND is_deleted = 0",
        {profile_});
    // 10 + 10 less five sales of 1 leaves 15, in the single row into which the updates folded the
    // group.
    EXPECT_DOUBLE_EQ(to_float(totals.get("q")), 15);
    EXPECT_EQ(to_float(totals.get("n")), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_movements WHERE profile_id = %s"), 5u);
    // The last update sets 120 + 4 = 124, and a sale before or after it doesn't touch the cost.
    EXPECT_DOUBLE_EQ(
        to_float(db().fetch_one("SELECT purchase_price_base AS p FROM stock_items WHERE profile_id = %s AND "
                                "is_deleted = 0",
                                {profile_})
                     ->get("p")),
        124);
}

// ---- manual entry and exit -------------------------------------------------------------

TEST_F(CorrectionsTest, ManualEntryAndExitWriteTheStockAndOneMovementLine) {
    add_depot("Merkez");
    StockManager scrap(*data_, "Scrap");
    StockMovementManager moves(*data_);
    // The fields in order are direction, item, depot, quantity, price, currency, note and user.
    ManualStockRequest in{"In", "Hurda 22", "Merkez", 12.5, 0, "TRY", "", "Ayşe"};
    EXPECT_TRUE(book_manual_stock(scrap, moves, in));
    ManualStockRequest out{"Out", "Hurda 22", "Merkez", 2.5, 1500, "USD", "Kayıp", "Ayşe"};
    EXPECT_TRUE(book_manual_stock(scrap, moves, out));

    const Rows stock = stock_rows("Hurda 22");
    ASSERT_EQ(stock.size(), 1u);
    // 12.5 in and 2.5 out leave 10. The price of 1500 USD on the exit goes into the description
    // and not into the cost of the row.
    EXPECT_DOUBLE_EQ(to_float(stock[0].get("quantity")), 10);
    EXPECT_DOUBLE_EQ(to_float(stock[0].get("purchase_price_base")), 0);
    // The order is by bytes, so it doesn't rest on two lines written at nearly the same time. In
    // UTF-8 the first byte of "ç" is above "G", which puts the exit first when descending.
    const Rows lines = rows(
        "SELECT operation_type, source, destination, description, user, item_type FROM stock_movements WHERE "
        "profile_id = %s ORDER BY BINARY operation_type DESC",
        {profile_});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].get("operation_type").to_text(), "Manuel çıkış");
    EXPECT_EQ(lines[0].get("source").to_text(), "Merkez");
    EXPECT_EQ(lines[0].get("destination").to_text(), "Dışarı");
    EXPECT_EQ(lines[0].get("description").to_text(), "Manuel çıkış: Kayıp (1,500 USD)");
    EXPECT_EQ(lines[1].get("operation_type").to_text(), "Manuel Giriş");
    EXPECT_EQ(lines[1].get("source").to_text(), "Dışarı");
    EXPECT_EQ(lines[1].get("destination").to_text(), "Merkez");
    // An empty note leaves its place in the text, hence the two blanks before the bracket.
    EXPECT_EQ(lines[1].get("description").to_text(), "Manuel Giriş:  (0 TRY)");
    EXPECT_EQ(lines[1].get("user").to_text(), "Ayşe");
    EXPECT_EQ(lines[1].get("item_type").to_text(), "Scrap");
}

TEST_F(CorrectionsTest, ManualStockThatCannotBeBookedLeavesNothingBehind) {
    const std::string depot = add_depot("Merkez");
    const std::string row_id = add_row(depot, "Ata", 3, 10, "2026-01-01 10:00:00", "", "Ziynet");
    StockManager ziynet(*data_, "Ziynet");
    StockMovementManager moves(*data_);
    // The row count matters beside the quantity: an entry could also show up as a new row and
    // leave this one at 3.
    const auto nothing_moved = [&] {
        EXPECT_DOUBLE_EQ(quantity_of(row_id), 3);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_movements WHERE profile_id = %s"), 0u);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_items WHERE profile_id = %s"), 1u);
    };

    // Taking 5 from 3 is answered with false and no exception, and no movement line may be written
    // for it.
    EXPECT_FALSE(book_manual_stock(ziynet, moves, {"Out", "Ata", "Merkez", 5, 0, "TRY", "", "U"}));
    nothing_moved();
    EXPECT_THROW(book_manual_stock(ziynet, moves, {"In", "Ata", "Yok", 5, 0, "TRY", "", "U"}), NotFoundError);
    nothing_moved();
    // From here on the stock change itself is possible in both directions, and the refused
    // movement line alone must undo it.
    fail_on("fail_movement", "INSERT", "stock_movements");
    EXPECT_THROW(book_manual_stock(ziynet, moves, {"Out", "Ata", "Merkez", 1, 0, "TRY", "", "U"}), DatabaseError);
    EXPECT_THROW(book_manual_stock(ziynet, moves, {"In", "Ata", "Merkez", 1, 10, "TRY", "", "U"}), DatabaseError);
    nothing_moved();
}

// ---- quick gold batch --------------------------------------------------------------------

class GoldBatchTest : public CorrectionsTest {
protected:
    // Just one product is defined, with a purchase price of 2500, so a test can set a piece with a
    // definition beside one without.
    void SetUp() override {
        CorrectionsTest::SetUp();
        add_depot("Merkez");
        products = std::make_unique<ProductDefinitionManager>(*data_, "Product");
        products->add_item(db::records::ProductDefinition().make(
            {{"product_name", "Bilezik 22"}, {"default_purchase_price", 2500.0}, {"purchase_currency", "TRY"}}));
        gold = std::make_unique<StockManager>(*data_, "Product");
        barcodes = std::make_unique<BarcodeHistoryManager>(*data_);
        history = std::make_unique<crm::CustomerHistoryManager>(*data_);
    }
    GoldBatchLedgers ledgers() { return {*gold, *products, *barcodes, *history, nullptr}; }
    // The price is left at zero, so a cost found on the stored row must come from the product
    // definition.
    static Map piece(const std::string& barcode, const std::string& type, double gram) {
        return Map{{"barcode", barcode}, {"type", type}, {"gram", gram}, {"karat", "22"}, {"price", 0.0}};
    }
    // The piece count is taken from the list, but the weight is whatever the caller passes, so the
    // two can be set apart from each other.
    Map batch(List items, double total_gram) {
        return Map{{"items", items}, {"depot", "Merkez"}, {"total_qty", static_cast<std::int64_t>(items.size())},
                   {"total_gram", total_gram}};
    }
    std::unique_ptr<ProductDefinitionManager> products;
    std::unique_ptr<StockManager> gold;
    std::unique_ptr<BarcodeHistoryManager> barcodes;
    std::unique_ptr<crm::CustomerHistoryManager> history;
};

TEST_F(GoldBatchTest, PurchaseWritesPiecesHistoryAndOneAccountLineThenSaleTakesThemOut) {
    const Map in = batch({piece("G-1", "Bilezik 22", 2.5), piece("G-2", "Bilezik 22", 3), piece("G-3", "Tanımsız", 4.25)},
                         9.75);
    // The barcodes come back in the order of the batch.
    EXPECT_EQ(book_gold_batch("Purchase", in, "", ledgers()), (std::vector<std::string>{"G-1", "G-2", "G-3"}));

    const Rows pieces = rows("SELECT * FROM stock_items WHERE profile_id = %s ORDER BY unique_barcode", {profile_});
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_DOUBLE_EQ(to_float(pieces[0].get("quantity")), 1);
    EXPECT_DOUBLE_EQ(to_float(pieces[0].get("quantity_gr")), 2.5);
    // The cost is that of the definition as it stands, for the whole piece: 2500 and not 2.5 times
    // 2500.
    EXPECT_DOUBLE_EQ(to_float(pieces[0].get("purchase_price_base")), 2500);
    EXPECT_DOUBLE_EQ(to_float(pieces[2].get("purchase_price_base")), 0);  // no definition
    const auto record = barcodes->get_history("G-1");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text("buy_from"), "Manuel Giriş");
    EXPECT_EQ(record->text("buy_method"), "Hızlı Barkodlu Alış");

    const Rows lines = rows("SELECT * FROM customer_history_events WHERE profile_id = %s", {profile_});
    ASSERT_EQ(lines.size(), 1u);
    // With an empty customer name the line is booked on the cash customer.
    EXPECT_EQ(lines[0].get("person_full_name").to_text(), CASH_CUSTOMER);
    EXPECT_EQ(lines[0].get("event_type").to_text(), "Altın Alış (Barkodlu)");
    EXPECT_EQ(lines[0].get("currency").to_text(), "Altın");
    EXPECT_EQ(lines[0].get("description").to_text(),
              "Hızlı Altın Alış (3 Adet, 9.75gr) - Depo: Merkez\nDetay: G-1 (2.5gr), G-2 (3.0gr), G-3 (4.25gr)");
    // The amount on the account is the number of pieces, 3, while the 9.75 grams appear in the
    // description alone.
    EXPECT_DOUBLE_EQ(to_float(lines[0].get("transaction_amount")), 3);

    book_gold_batch("Sale", batch({piece("G-1", "Bilezik 22", 2.5)}, 2.5), "Ayşe Demir", ledgers());
    // Two of the three pieces stay. The history record of the sold one remains and is flagged, so
    // its purchase can still be looked up.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_items WHERE profile_id = %s AND is_deleted = 0"), 2u);
    EXPECT_TRUE(barcodes->get_history("G-1")->flag("is_sold"));
    EXPECT_EQ(barcodes->get_sold_entries()[0].get("sell_method").to_text(), "Hızlı Barkodlu çıkış");
    // The purchase wrote a line as well, so the sale's line is picked by its event type.
    const auto sale_line =
        db().fetch_one("SELECT * FROM customer_history_events WHERE profile_id = %s AND event_type = %s",
                       {profile_, std::string("Altın Satış (Barkodlu)")});
    ASSERT_TRUE(sale_line);
    EXPECT_EQ(sale_line->get("person_full_name").to_text(), "Ayşe Demir");
}

TEST_F(GoldBatchTest, ABatchThatFailsAnywhereLeavesNoPieceHistoryOrAccountLine) {
    // Stock, barcode history and account are checked together after each failure, as a batch
    // writes to all three.
    const auto untouched = [&] {
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_items WHERE profile_id = %s AND is_deleted = 0"), 0u);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM barcode_history WHERE profile_id = %s"), 0u);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customer_history_events WHERE profile_id = %s"), 0u);
    };
    Map unknown = batch({piece("G-1", "Bilezik 22", 2.5)}, 2.5);
    unknown.set("depot", "Yok");
    EXPECT_THROW(book_gold_batch("Purchase", unknown, "", ledgers()), NotFoundError);
    untouched();
    // The first piece passes and the second is refused, so G-1 must be undone although nothing was
    // wrong with it.
    fail_on("fail_history", "INSERT", "barcode_history", "NEW.barcode = 'G-2'");
    EXPECT_THROW(book_gold_batch("Purchase", batch({piece("G-1", "Bilezik 22", 2), piece("G-2", "Bilezik 22", 3)}, 5),
                                 "", ledgers()),
                 DatabaseError);
    untouched();
    // The history trigger is still active but refuses G-2 alone. This batch holds only G-1 and so
    // gets as far as the account line.
    fail_on("fail_account", "INSERT", "customer_history_events");
    EXPECT_THROW(book_gold_batch("Purchase", batch({piece("G-1", "Bilezik 22", 2)}, 2), "", ledgers()), DatabaseError);
    untouched();
    // A piece that was never in stock can't be sold, and the attempt must leave no history record
    // for it.
    EXPECT_THROW(book_gold_batch("Sale", batch({piece("G-9", "Bilezik 22", 2)}, 2), "", ledgers()),
                 InsufficientStockError);
    untouched();
}

}  // namespace
}  // namespace varnek::stock::test
