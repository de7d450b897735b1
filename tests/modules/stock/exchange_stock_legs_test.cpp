// The stock legs of a customer's exchange over the real stock ledger: the
// stock kind a name is booked as, the unit cost from the definition, the
// weighed row, and the refusals that roll the caller's posting back.

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "modules/stock/exchange_stock_legs.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_ledger_legs.h"
#include "modules/stock/stock_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Books exchange legs through real managers and compares the live stock rows afterwards. SetUp
// gives each kind a stock and a definition manager, joins them into one legs object and defines
// names so that the choice of kind shows in the result: Çeyrek exists as a gold product and as
// Ziynet at different prices, Hurda 14 only as scrap in USD. Legs run on a cursor inside a
// transaction opened by the test, the way a caller's posting would use them. The tests cover stock
// coming in, stock going out and refusals that undo earlier legs.
class ExchangeStockLegsTest : public StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        gold = std::make_unique<StockManager>(*data_, StockType::PRODUCT);
        ziynet = std::make_unique<StockManager>(*data_, StockType::ZIYNET);
        scrap = std::make_unique<StockManager>(*data_, StockType::SCRAP);
        gold_defs = std::make_unique<ProductDefinitionManager>(*data_, StockType::PRODUCT);
        ziynet_defs = std::make_unique<ProductDefinitionManager>(*data_, StockType::ZIYNET);
        scrap_defs = std::make_unique<ProductDefinitionManager>(*data_, StockType::SCRAP);
        legs = std::make_unique<StockLedgerLegs>(StockKindManagers{*gold, *gold_defs},
                                                 StockKindManagers{*ziynet, *ziynet_defs},
                                                 StockKindManagers{*scrap, *scrap_defs});
        add_depot("Vitrin");
        define(*gold_defs, "Bilezik", 2500, "TRY");
        define(*gold_defs, "Çeyrek", 3900, "TRY");
        define(*ziynet_defs, "Çeyrek", 4000, "TRY");
        define(*scrap_defs, "Hurda 14", 30, "USD");
    }
    // Goes through the manager, so the definition gets the manager's own kind. Price and currency
    // are what an incoming leg later turns into a unit cost.
    static void define(ProductDefinitionManager& defs, const std::string& name, double price,
                       const std::string& currency) {
        defs.add_item(db::records::ProductDefinition().make(
            {{"product_name", name}, {"default_purchase_price", price}, {"purchase_currency", currency}}));
    }
    // Kind, quantity, grams and unit cost of each live row of an item, sorted.
    std::vector<std::string> held(const std::string& item) {
        std::vector<std::string> out;
        for (const Row& r : stock_rows(item)) {
            // Deleted and emptied rows are skipped, so an empty result means that nothing of the
            // item is left in stock, not that it never had a row.
            if (r.get("is_deleted").as_int() != 0 || r.get("quantity").as_double() <= 0) continue;
            out.push_back(r.get("stock_type").to_text() + " " + repr_float(r.get("quantity").as_double()) + " " +
                          repr_float(r.get("quantity_gr").as_double()) + "g @" +
                          repr_float(r.get("purchase_price_base").as_double()));
        }
        // The order in which rows are read is not part of what is tested; sorting the texts gives
        // a fixed order, with Product before Ziynet.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Prices in USD count 34 to one in the base currency here.
    static double to_base(double amount, const std::string& currency) { return currency == "USD" ? amount * 34 : amount; }
    // Each call is a transaction of its own, so a second call for the same item meets the stored
    // row of the first.
    void take_in(const std::string& item, double quantity, double grams, const std::string& depot = "Vitrin") {
        db().transaction_scope([&](db::Cursor& c) {
            book_exchange_stock_in(*legs, item, quantity, grams, depot, to_base, &c);
        });
    }
    void give_out(const std::string& item, double quantity, const std::string& depot = "Vitrin") {
        db().transaction_scope([&](db::Cursor& c) { book_exchange_stock_out(*legs, item, quantity, depot, &c); });
    }

    std::unique_ptr<StockManager> gold, ziynet, scrap;
    std::unique_ptr<ProductDefinitionManager> gold_defs, ziynet_defs, scrap_defs;
    // Declared last, so it is destroyed before the managers it was built from.
    std::unique_ptr<StockLedgerLegs> legs;
};

TEST_F(ExchangeStockLegsTest, StockComesInAsTheFirstKindDefiningItAtItsPurchasePrice) {
    // The price tells the kinds apart: 3900 is the gold definition's, 4000 would be the Ziynet
    // one's. Both calls end in one row of 2 + 1 = 3.
    take_in("Çeyrek", 2, 0);    // gold products define it before Ziynet
    take_in("Çeyrek", 1, 0);    // merges into the same row
    take_in("Hurda 14", 3, 0);  // scrap only, priced in USD
    take_in("Bilezik", 1, 7.5);  // weighed: a row of its own
    EXPECT_EQ(held("Çeyrek"), std::vector<std::string>{"Product 3.0 0.0g @3900.0"});
    // The unit cost is converted before it is stored: 30 USD x 34 = 1020 in the base currency.
    EXPECT_EQ(held("Hurda 14"), std::vector<std::string>{"Scrap 3.0 0.0g @1020.0"});
    EXPECT_EQ(held("Bilezik"), std::vector<std::string>{"Product 1.0 7.5g @2500.0"});
}

TEST_F(ExchangeStockLegsTest, StockLeavesAsZiynetThenScrapThenGoldProducts) {
    ziynet->add_or_update_stock("Çeyrek", 5, 4000, "Vitrin");
    gold->add_or_update_stock("Çeyrek", 5, 3900, "Vitrin");
    scrap->add_or_update_stock("Hurda 14", 4, 1020, "Vitrin");
    gold->add_or_update_stock("Yüzük", 2, 1000, "Vitrin");  // no definition at all: gold products
    // Going out asks the kinds in another order than coming in: with 5 of each in stock, the 2
    // come off Ziynet, leaving 3, and the gold row keeps its 5.
    give_out("Çeyrek", 2);
    give_out("Hurda 14", 4);
    give_out("Yüzük", 1);
    EXPECT_EQ(held("Çeyrek"), (std::vector<std::string>{"Product 5.0 0.0g @3900.0", "Ziynet 3.0 0.0g @4000.0"}));
    // Giving out all 4 empties the scrap row, which then no longer counts as held.
    EXPECT_TRUE(held("Hurda 14").empty());
    EXPECT_EQ(held("Yüzük"), std::vector<std::string>{"Product 1.0 0.0g @1000.0"});
}

TEST_F(ExchangeStockLegsTest, StockThatCannotMoveRaisesAndTheCallersScopeKeepsNothing) {
    ziynet->add_or_update_stock("Çeyrek", 1, 4000, "Vitrin");
    struct Case {
        std::string label;
        std::function<void(db::Cursor&)> leg;
        std::string message;
    };
    // Each leg fails for one reason: 2 asked of 1 held, a depot that does not exist in either
    // direction, or a name without a definition. The messages are compared word for word.
    const std::vector<Case> cases = {
        {"shortfall", [&](db::Cursor& c) { book_exchange_stock_out(*legs, "Çeyrek", 2, "Vitrin", &c); },
         "Yetersiz stok! İstenen: 2.0, Mevcut: 1.0"},  // the ledger's own refusal on a cursor
        {"unknown depot out", [&](db::Cursor& c) { book_exchange_stock_out(*legs, "Çeyrek", 1, "Yok", &c); },
         "Depo bulunamadı: Yok"},
        {"undefined in", [&](db::Cursor& c) { book_exchange_stock_in(*legs, "Tanımsız", 1, 0, "Vitrin", to_base, &c); },
         "Ürün tanımı bulunamadı: Tanımsız"},
        {"unknown depot in", [&](db::Cursor& c) { book_exchange_stock_in(*legs, "Bilezik", 1, 0, "Yok", to_base, &c); },
         "Depo bulunamadı: Yok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            db().transaction_scope([&](db::Cursor& cursor) {
                // This leg succeeds by itself. Only the rollback caused by the next leg can remove
                // its 4 pieces, which is what the empty Bilezik check proves.
                book_exchange_stock_in(*legs, "Bilezik", 4, 0, "Vitrin", to_base, &cursor);  // an earlier leg
                c.leg(cursor);
            });
            // Reached only if the failing leg did not throw, so a leg that wrongly succeeds cannot
            // pass unnoticed.
            ADD_FAILURE() << "booked";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(held("Bilezik").empty());
        // Holds for every case, so each one starts from the same single piece and the cases do not
        // depend on their order.
        EXPECT_EQ(held("Çeyrek"), std::vector<std::string>{"Ziynet 1.0 0.0g @4000.0"});
    }
}

}  // namespace
}  // namespace varnek::stock::test
