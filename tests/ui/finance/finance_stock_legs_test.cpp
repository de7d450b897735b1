// A customer's exchange against the real stock ledger: gold taken in at the
// definition's purchase price, Ziynet taken out of a depot, and a shortfall
// rolling the whole posting back.

#include <gtest/gtest.h>

#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/finance/finance_fixture.h"
#include "modules/stock/stock_ledger_legs.h"

namespace varnek::finance::test {
namespace {

using stock::StockKindManagers;
using stock::StockLedgerLegs;
using stock::StockType;

// Posts customer exchanges through the finance manager and checks what they leave in the stock and
// money tables. SetUp builds a stock manager and a definition manager for each of three kinds,
// joins them in one StockLedgerLegs and only then makes the window. It then seeds a cash account,
// a depot, two definitions and five Çeyrek. A test describes an exchange as a map, hands it to
// post(), which runs it in one database transaction, and reads the quantities back with SQL.
class StockLegsTest : public FinanceTest {
protected:
    void SetUp() override {
        // Calls the database fixture's SetUp directly and passes over FinanceTest's, so that
        // stock_legs is filled before make_window runs further down.
        cash::test::CashDbTest::SetUp();
        gold = std::make_unique<stock::StockManager>(*data_, StockType::PRODUCT);
        ziynet = std::make_unique<stock::StockManager>(*data_, StockType::ZIYNET);
        scrap = std::make_unique<stock::StockManager>(*data_, StockType::SCRAP);
        gold_defs = std::make_unique<stock::ProductDefinitionManager>(*data_, StockType::PRODUCT);
        ziynet_defs = std::make_unique<stock::ProductDefinitionManager>(*data_, StockType::ZIYNET);
        scrap_defs = std::make_unique<stock::ProductDefinitionManager>(*data_, StockType::SCRAP);
        stock_legs = std::make_shared<StockLedgerLegs>(StockKindManagers{*gold, *gold_defs},
                                                       StockKindManagers{*ziynet, *ziynet_defs},
                                                       StockKindManagers{*scrap, *scrap_defs});
        make_window();
        kasa = account("cash", "Kasa");
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Vitrin')", {new_id(), profile_});
        define(*gold_defs, "22 Ayar Bilezik", 2500);
        define(*ziynet_defs, "Çeyrek", 4000);
        // Five pieces are the starting stock of both tests: taking 2 leaves 3, and asking for 9 is
        // a shortfall.
        ziynet->add_or_update_stock("Çeyrek", 5, 4000, "Vitrin");
    }
    static void define(stock::ProductDefinitionManager& defs, const std::string& name, double price) {
        defs.add_item(db::records::ProductDefinition().make(
            {{"product_name", name}, {"default_purchase_price", price}, {"purchase_currency", "TRY"}}));
    }
    // Adds up the undeleted batches of an item in this profile, over its depots. An aggregate
    // without GROUP BY gives one row even when nothing matches, and COALESCE turns its null sum
    // into 0, so an unknown item reads as 0.
    double on_hand(const std::string& item, const std::string& kind) {
        auto row = db().fetch_one(
            "SELECT COALESCE(SUM(quantity), 0) AS q FROM stock_items WHERE profile_id = %s AND item_type_name = %s "
            "AND stock_type = %s AND is_deleted = 0",
            {profile_, item, kind});
        return row->get("q").as_double();
    }
    // The cursor of the open transaction is passed on, so the stock and money legs share it. An
    // exception that leaves the lambda undoes both, which the shortfall test relies on.
    void post(const Map& data) {
        db().transaction_scope([&](db::Cursor& c) { fm->_execute_exchange_transaction_from_crm(data, &c); });
    }
    std::unique_ptr<stock::StockManager> gold, ziynet, scrap;
    std::unique_ptr<stock::ProductDefinitionManager> gold_defs, ziynet_defs, scrap_defs;
    std::string kasa;
};

TEST_F(StockLegsTest, GoldComesInAtItsPurchasePriceAndZiynetGoesOut) {
    post(Map{{"out_type", "Çeyrek"},
             {"out_amount", 2},
             {"out_account", List{Value("depot"), Value("Vitrin")}},
             {"in_type", "22 Ayar Bilezik"},
             {"in_amount", 3},
             {"in_account", List{Value("depot"), Value("Vitrin")}}});
    EXPECT_DOUBLE_EQ(on_hand("Çeyrek", "Ziynet"), 3.0);
    EXPECT_DOUBLE_EQ(on_hand("22 Ayar Bilezik", "Product"), 3.0);
    auto batch = db().fetch_one("SELECT purchase_price_base FROM stock_items WHERE item_type_name = %s AND profile_id = %s",
                                {"22 Ayar Bilezik", profile_});
    // The exchange map carries no price, so 2500 must have come from the product's definition.
    EXPECT_DOUBLE_EQ(batch->get("purchase_price_base").as_double(), 2500.0);
}

TEST_F(StockLegsTest, AShortfallRollsBackTheMoneyLegToo) {
    // Nine pieces are asked for and five are there. The 100 USD coming in would be valid alone, so
    // an empty cash ledger afterwards shows that the two legs stand or fall together, whichever is
    // written first.
    EXPECT_ANY_THROW(post(Map{{"out_type", "Çeyrek"},
                              {"out_amount", 9},
                              {"out_account", List{Value("depot"), Value("Vitrin")}},
                              {"in_type", "USD"},
                              {"in_amount", 100},
                              {"in_account", List{Value("cash"), Value(kasa)}}}));
    EXPECT_DOUBLE_EQ(on_hand("Çeyrek", "Ziynet"), 5.0);
    EXPECT_TRUE(rows_of(kasa).empty());
}

}  // namespace
}  // namespace varnek::finance::test
