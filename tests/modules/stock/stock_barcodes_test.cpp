// Barcoded pieces: removal by barcode (all or none, one DELETE event per
// row) and the numbering of a header's series.

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "core/db/change_capture.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// The depot "Vitrin" is the one the removals name. The manager is built without a kind, and the
// tests below rely on it handling "Product" rows and leaving "Ziynet" rows alone.
class BarcodeRemoval : public StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        depot_ = add_depot("Vitrin");
        stock_ = std::make_unique<StockManager>(*data_);
    }
    // An empty depot means "Vitrin". The cost can be varied so that two rows with the same barcode
    // still differ in another column.
    std::string piece(const std::string& barcode, const std::string& depot = "", const std::string& kind = "Product",
                      double cost = 1, bool deleted = false, double qty = 1) {
        return add_row(depot.empty() ? depot_ : depot, "Bilezik", qty, cost, "2026-01-01 09:00:00", barcode, kind,
                       2.5, deleted);
    }
    // Rows marked deleted are counted too, so a lower count proves that a row has really left the
    // table and was not just marked.
    std::size_t count() {
        return rows("SELECT id FROM stock_items WHERE profile_id = %s", {profile_}).size();
    }
    std::string depot_;
    std::unique_ptr<StockManager> stock_;
};

TEST_F(BarcodeRemoval, RemovesExactlyTheListedPieces) {
    const std::string a = piece("B/001");
    piece("B/002");
    const std::string deleted = piece("B/003", "", "Product", 1, true);
    const std::string empty = piece("B/004", "", "Product", 2, false, 0);
    add_row(depot_, "Bilezik", 5, 1, "2026-01-01 09:00:00", "", "Product");  // a batch

    // Neither the deleted mark of B/003 nor the zero quantity of B/004 shields a listed piece: the
    // barcode decides, and three of the five rows go.
    EXPECT_TRUE(stock_->remove_stock_by_barcodes({"B/001", "B/003", "B/004"}, "Vitrin"));
    EXPECT_EQ(count(), 2u);  // B/002 and the batch
    const Rows ev = events("stock_items");
    // The count is asserted first and the ids are compared as a set below: one event for each
    // removed row, in no promised order.
    ASSERT_EQ(ev.size(), 3u);
    std::set<std::string> ids;
    for (const auto& e : ev) {
        EXPECT_EQ(e.get("action_type").to_text(), "DELETE");
        // A DELETE event carries the row as it was under "before" and null under "after", so the
        // removed values can still be read from the queue.
        EXPECT_TRUE(e.get("payload")["after"].is_null());
        EXPECT_EQ(e.get("payload")["before"]["id"].to_text(), e.get("record_id").to_text());
        EXPECT_EQ(e.get("payload")["meta"]["source"].to_text(), "StockManager.remove_stock_by_barcodes");
        ids.insert(e.get("record_id").to_text());
    }
    EXPECT_EQ(ids, (std::set<std::string>{a, deleted, empty}));

    // One barcode on two rows of the depot and kind: both go.
    piece("D/001", "", "Product", 1);
    piece("D/001", "", "Product", 3);
    EXPECT_TRUE(stock_->remove_stock_by_barcodes({"D/001"}, "Vitrin"));
    // Three events from the first removal plus two from this one. Removing more rows than barcodes
    // asked for is no shortfall; only fewer rows raise.
    EXPECT_EQ(events("stock_items").size(), 5u);
}

// In each case B/001 matches and the second entry doesn't, so a removal that kept its partial
// result would show up as a count of two.
TEST_F(BarcodeRemoval, AShortfallRemovesNothing) {
    const std::string other = add_depot("Kasa");
    piece("B/001");
    piece("B/002", other);
    piece("B/003", "", "Ziynet");
    struct Case {
        std::vector<std::string> barcodes;
        const char* message;
    } cases[] = {
        {{"B/001", "B/001"}, "Barkod stok düşümü eksik: istenen=2, düşen=1"},
        {{"B/001", "B/002"}, "Barkod stok düşümü eksik: istenen=2, düşen=1"},  // another depot
        {{"B/001", "B/003"}, "Barkod stok düşümü eksik: istenen=2, düşen=1"},  // another kind
        {{"B/001", "B/009"}, "Barkod stok düşümü eksik: istenen=2, düşen=1"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the log line of an earlier case, which has the same
        // text, from satisfying the check.
        LogCapture log;
        try {
            stock_->remove_stock_by_barcodes(c.barcodes, "Vitrin");
            FAIL() << c.barcodes[1];
        } catch (const InsufficientStockError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(log.has("core.config", LogLevel::Error, std::string("Barkod silme hatası: ") + c.message));
        EXPECT_EQ(count(), 3u) << c.barcodes[1];
    }
    EXPECT_TRUE(events("stock_items").empty());
}

TEST_F(BarcodeRemoval, RefusalsBeforeAnyStatement) {
    piece("B/001");
    add_row(depot_, "Bilezik", 5, 7, "2026-01-01 09:00:00", "", "Product");  // a batch
    add_depot("Eski", true);
    LogCapture log;
    // An empty list, an unknown depot and a deleted depot are answered with false and without a
    // log line, as long as no cursor is passed in.
    EXPECT_FALSE(stock_->remove_stock_by_barcodes({}, "Vitrin"));
    EXPECT_FALSE(stock_->remove_stock_by_barcodes({"B/001"}, "Yok"));
    EXPECT_FALSE(stock_->remove_stock_by_barcodes({"B/001"}, "Eski"));
    EXPECT_TRUE(log.records().empty());

    // An empty barcode would match every batch of the depot.
    for (const std::vector<std::string>& list : {std::vector<std::string>{""}, {"B/001", "  "}})
        EXPECT_THROW(stock_->remove_stock_by_barcodes(list, "Vitrin"), InvalidValueError);
    // The list with "B/001" and a blank entry is refused as a whole, so even its valid barcode
    // stays in stock.
    EXPECT_EQ(count(), 2u);

    // A manager over the aggregate of profiles can read stock but not change it, and the refusal
    // must carry the shared read-only text.
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    StockManager read_only(all);
    try {
        read_only.remove_stock_by_barcodes({"B/001"}, "Vitrin");
        FAIL() << "no refusal";
    } catch (const PermissionError& e) {
        EXPECT_STREQ(e.what(), db::READ_ONLY_DELETE_MESSAGE);
    }
    EXPECT_EQ(count(), 2u);
}

// With a cursor passed in, the removal joins the caller's transaction. The first call succeeds
// inside it, yet the piece is back once a later error leaves the scope.
TEST_F(BarcodeRemoval, TheCallersTransactionDecides) {
    piece("B/001");
    piece("B/002");
    // A missing depot inside a booking raises rather than leaving the piece in stock.
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        EXPECT_TRUE(stock_->remove_stock_by_barcodes({"B/001"}, "Vitrin", &c));
        stock_->remove_stock_by_barcodes({"B/002"}, "Yok", &c);
    }),
                 NotFoundError);
    EXPECT_EQ(count(), 2u);
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        stock_->remove_stock_by_barcodes({"B/001"}, "Vitrin", &c);
        // The second call runs on the same cursor and so already sees the first delete: it finds
        // none of one wanted, and the error undoes both.
        stock_->remove_stock_by_barcodes({"B/001"}, "Vitrin", &c);  // gone already
    }),
                 InsufficientStockError);
    EXPECT_EQ(count(), 2u);
    EXPECT_TRUE(events("stock_items").empty());

    // Without capture the pieces still go and the check still holds.
    set_profile_sync(false);
    // Both pieces are still here because the two transactions above were rolled back. Turning
    // capture off changes what goes into the queue, not what is removed.
    EXPECT_TRUE(stock_->remove_stock_by_barcodes({"B/001", "B/002"}, "Vitrin"));
    EXPECT_EQ(count(), 0u);
    EXPECT_TRUE(events("stock_items").empty());
}

// The numbering tests need the same depot, manager and piece() helper, and one of them also
// removes a piece again.
class BarcodeNumbering : public BarcodeRemoval {};

TEST_F(BarcodeNumbering, NumbersOnFromTheHighestStored) {
    // Stored rows stay in the table from case to case, so each header is chosen not to match those
    // of earlier cases.
    struct Case {
        std::vector<std::string> stored;
        std::string header;
        long long count;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, "AB", 2, {"AB/001", "AB/002"}},
        {{"CD/007", "CD/12", "CD/x9", "CD/", "CDE/50"}, "CD", 1, {"CD/013"}},
        {{"EF/999"}, "EF", 2, {"EF/1000", "EF/1001"}},
        {{"GH/A/004"}, "GH", 1, {"GH/005"}},
        {{"I1/030"}, "I_", 1, {"I_/031"}},  // "_" matches any one character
        {{"/008"}, "", 1, {"/009"}},
        {{"JK/003"}, "JK", 0, {}},
        {{"JK/003"}, "JK", -1, {}},
    };
    for (const auto& c : cases) {
        // The cost grows with the row count, so the JK/003 that two cases store becomes two rows
        // with different costs.
        for (const auto& b : c.stored) piece(b, "", "Product", static_cast<double>(count() + 1));
        EXPECT_EQ(stock_->generate_bulk_barcodes(c.header, c.count), c.expected) << c.header;
        // Asking for numbers reserves nothing. Until a piece is stored under one of them, the same
        // call gives the same answer.
        EXPECT_EQ(stock_->generate_bulk_barcodes(c.header, c.count), c.expected) << "repeatable: " << c.header;
    }
}

TEST_F(BarcodeNumbering, CountsThisProfileAndKindInEveryDepot) {
    const std::string other_depot = add_depot("Kasa");
    piece("KL/004", other_depot);
    piece("KL/006", "", "Product", 2, true);       // marked deleted: still counts
    piece("KL/090", "", "Ziynet", 3);              // another kind
    const std::string other = add_profile();
    // Written directly because piece() stores under the fixture's own profile.
    db().execute("INSERT INTO stock_items (id, profile_id, stock_type, item_type_name, unique_barcode) "
                 "VALUES (UUID(), %s, 'Product', 'x', 'KL/080')",
                 {other});
    // The highest number that counts is 6, from the row marked deleted, so the next is 007.
    // Neither 090 of the other kind nor 080 of the other profile raises it.
    EXPECT_EQ(stock_->generate_bulk_barcodes("KL", 1), (std::vector<std::string>{"KL/007"}));

    // Once the highest piece has left stock its number is free again.
    piece("KL/010", "", "Product", 4);
    EXPECT_EQ(stock_->generate_bulk_barcodes("KL", 1), (std::vector<std::string>{"KL/011"}));
    ASSERT_TRUE(stock_->remove_stock_by_barcodes({"KL/010"}, "Vitrin"));
    EXPECT_EQ(stock_->generate_bulk_barcodes("KL", 1), (std::vector<std::string>{"KL/007"}));
}

}  // namespace
}  // namespace varnek::stock::test
