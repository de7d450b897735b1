// The catalogue checks behind the definition screens: a name's uniqueness
// among active definitions, the usage test over stock rows and sales read
// page by page, and an update that tells "gone" from "nothing to change".

#include "core/db/records.h"
#include "core/json.h"
#include "modules/sales/sale_manager.h"
#include "modules/stock/definition_editing.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Runs the catalogue checks against real tables, with one definition manager each for scrap and
// gold, a scrap stock manager and a sale manager over the same data. Tests create definitions
// through the managers but insert stock rows and sales directly, so they can set up exact names,
// zero quantities and large numbers of sales. The managers are built after the base SetUp, which
// has to come first because they take its data manager.
class DefinitionEditingTest : public StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        scrap = std::make_unique<ProductDefinitionManager>(*data_, StockKind("Scrap"));
        gold = std::make_unique<ProductDefinitionManager>(*data_, StockKind("Product"));
        scrap_stock = std::make_unique<StockManager>(*data_, StockKind("Scrap"));
        sales = std::make_unique<sales::SaleManager>(*data_);
    }
    // Adds the definition, then looks it up again by name to learn its id. The exact name and the
    // active flag are compared once more on the results, and an empty id comes back if nothing
    // matches.
    std::string define(ProductDefinitionManager& m, const std::string& name, bool active = true) {
        m.add_item(db::records::ProductDefinition().make({{"product_name", name}, {"is_active", active}}));
        for (const auto& d : m.find_all_by_name(name))
            if (d.text("product_name") == name && d.flag("is_active") == active) return d.text("id");
        return {};
    }
    // Writes bare sales whose product list holds a single line with just a type, the field in
    // which the usage test has to find the name.
    void add_sales(int count, const std::string& type) {
        for (int i = 0; i < count; ++i)
            db().execute("INSERT INTO sales (id, profile_id, sale_date, products_json, is_deleted) "
                         "VALUES (%s, %s, '2025-01-01', %s, 0)",
                         {varnek::test::new_id(), profile_, json::dump(Value(List{Map{{"type", type}}}))});
    }
    std::unique_ptr<ProductDefinitionManager> scrap, gold;
    std::unique_ptr<StockManager> scrap_stock;
    std::unique_ptr<sales::SaleManager> sales;
};

TEST_F(DefinitionEditingTest, OnlyAnotherActiveDefinitionOfTheKindTakesAName) {
    const std::string own = define(*scrap, "Hurda 22");
    define(*scrap, "Pasif", false);
    define(*gold, "Bilezik");
    EXPECT_TRUE(active_name_taken(*scrap, "Hurda 22"));
    // Passing a definition's own id leaves it out of the check, so saving it under its present
    // name is no clash.
    EXPECT_FALSE(active_name_taken(*scrap, "Hurda 22", own));
    EXPECT_FALSE(active_name_taken(*scrap, "Pasif"));
    EXPECT_FALSE(active_name_taken(*scrap, "Bilezik"));
}

TEST_F(DefinitionEditingTest, UsageIsExactAndReachesBeyondTheFirstPage) {
    const std::string depot = add_depot("Kasa");
    add_row(depot, "hurda 22", 1, 10, "2025-01-01 10:00:00", "", "Scrap");
    add_row(depot, "Hurda 22", 1, 11, "2025-01-01 10:00:00", "", "Product");
    // Another case, another kind: not a use.
    EXPECT_FALSE(definition_in_use(*scrap_stock, sales.get(), "Hurda 22"));
    // A row with quantity 0 still counts as a use: the exact name in the right kind is enough.
    add_row(depot, "Hurda 22", 0, 12, "2025-01-02 10:00:00", "", "Scrap");
    EXPECT_TRUE(definition_in_use(*scrap_stock, sales.get(), "Hurda 22"));

    // Hundreds of sales, the one line naming "Çeyrek" in the last.
    add_sales(450, "Başka");
    // No sale matches yet, so the answer must stay false over all 450. The single sale added next
    // is then the only thing that can turn it true.
    EXPECT_FALSE(definition_in_use(*scrap_stock, sales.get(), "Çeyrek"));
    add_sales(1, "Çeyrek");
    EXPECT_TRUE(definition_in_use(*scrap_stock, sales.get(), "Çeyrek"));
    // With a null sale manager only stock rows are consulted, and none of them carries this name.
    EXPECT_FALSE(definition_in_use(*scrap_stock, nullptr, "Çeyrek"));
}

TEST_F(DefinitionEditingTest, AnUpdateTellsItsOutcome) {
    const std::string id = define(*scrap, "Hurda 14");
    EXPECT_EQ(update_definition(*scrap, id, Map{{"karat_purity", "14"}}), DefinitionUpdate::Updated);
    // The same value a second time finds the definition but changes nothing, which must not be
    // reported as missing.
    EXPECT_EQ(update_definition(*scrap, id, Map{{"karat_purity", "14"}}), DefinitionUpdate::Unchanged);
    // The id exists, but as scrap; through the gold manager it is not found, and the purity read
    // back below is still 14.
    EXPECT_EQ(update_definition(*gold, id, Map{{"karat_purity", "8"}}), DefinitionUpdate::NotFound);
    EXPECT_EQ(scrap->find_by_id(id)->text("karat_purity"), "14");
    // Counts characters, not bytes: in UTF-8 this text takes 14 bytes, because Ç and ı need two
    // each.
    EXPECT_EQ(character_count("Çeyrek altın"), 12u);
}

}  // namespace
}  // namespace varnek::stock::test
