// The stock status pages inside the real main window: the stock category
// holds them, their widgets stay in the window's widget map after it is
// built, and the window's refreshes fill them.

#include <QStatusBar>

#include "core/db_mysql/random_id.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/stock/stock_screens.h"

namespace varnek::ui::test {
namespace {

// Builds the real main window and checks that the three stock status pages sit in its stock
// category and that both the stock refresh and the full display update fill them. The test needs
// the window first, then writes a depot and a stock item straight to the database, and after that
// calls the refreshes.
class StockWindowTest : public MainWindowTest {};

TEST_F(StockWindowTest, StockCategoryHoldsTheThreePagesAndTheRefreshesFillThem) {
    VaridorAzazuZav& w = make_window();
    StockScreens& screens = *w.stock_screens;
    for (const char* kind : {"Product", "Scrap", "Ziynet"}) {
        StockStatusPage* p = screens.page(kind);
        ASSERT_TRUE(p) << kind;
        EXPECT_GE(w.page_set.stock->indexOf(p), 0) << kind;
        const auto& map = w.page_set.stock->stock_widgets[kind];
        EXPECT_TRUE(map.contains("stock_table") && map.at("stock_table")) << kind;
    }
    EXPECT_TRUE(w.page_set.stock->stock_widgets["Scrap"].at("movement_table"));

    const std::string depot = db::new_uuid4();
    db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Vitrin')", {depot, profile_id});
    // The item points to the depot by id while the table shows the depot's name, so both rows are
    // needed to see "Vitrin" in column 1.
    db().execute(
        "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
        "purchase_price_base, unique_barcode) VALUES (%s, %s, %s, 'Scrap', 'Hurda 22', 4, 100, '')",
        {db::new_uuid4(), profile_id, depot});
    w._refresh_stock_ops_ui();
    ASSERT_EQ(screens.page("Scrap")->stock_table->rowCount(), 1);
    EXPECT_EQ(screens.page("Scrap")->stock_table->item(0, 1)->text().toStdString(), "Vitrin");

    // Emptied by hand, so the row counted below must come from update_all_displays and not from
    // the earlier refresh.
    screens.page("Scrap")->stock_table->setRowCount(0);
    w.tabs->setCurrentIndex(3);
    w.update_all_displays(false);
    EXPECT_EQ(screens.page("Scrap")->stock_table->rowCount(), 1);
    EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), "Veriler yüklendi. Sayfa: 1/1 (Toplam: 0)");
}

}  // namespace
}  // namespace varnek::ui::test
