// Pictures of the three stock pages and the manual stock form as a cashier
// sees them, in the shop's Turkish texts, for a look at the layout under a
// real X server. Runs only when VARNEK_SCREENSHOT_DIR names a folder
// (outside the repository), e.g. with VARNEK_SCREENSHOT_DIR=/tmp/shots,
// QT_QPA_PLATFORM=xcb and LC_ALL=tr_TR.UTF-8 under xvfb-run -a, filtered to
// StockScreenshots*.

#include <QDate>
#include <fstream>
#include <sstream>

#include "core/json.h"
#include "modules/stock/barcode_history_manager.h"
#include "stock_screens_fixture.h"
#include "support/screenshots.h"
#include "ui/stock/manual_stock_dialog.h"

namespace varnek::ui::test {
namespace {

class StockScreenshots : public StockScreensTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        StockScreensTest::SetUp();
        std::ifstream in(std::string(VARNEK_TEST_SOURCE_DIR) + "/../../../resources/lang/TR.json");
        std::stringstream text;
        text << in.rdbuf();
        host->lang_ = config::SafeLangDict(json::parse(text.str()).as_map());
        const std::string vitrin = add_depot("Vitrin"), atolye = add_depot("Atölye");
        add_row("Product", vitrin, "Bilezik 22 Ayar", 1, 2500, 10.25, "B-1001");
        add_row("Product", vitrin, "Bilezik 22 Ayar", 1, 2500, 8.4, "B-1002");
        add_row("Product", atolye, "Çeyrek Kolye", 3, 900.5, 0, "", "2026-01-02 10:00:00");
        add_row("Scrap", vitrin, "Hurda 22 Ayar", 10, 2000);
        add_row("Scrap", vitrin, "Hurda 22 Ayar", 30, 2400, 0, "", "2026-01-02 10:00:00");
        add_row("Scrap", atolye, "Hurda 14 Ayar", 12.5, 1200);
        add_row("Ziynet", vitrin, "Ata Lira", 4, 9800);
        host->managers.movements.add_log("Scrap", "Hurda 22 Ayar", "Manuel Giriş", 12.5, "Dışarı", "Vitrin",
                                         "Sayım fazlası", "Ayşe Demir");
        host->managers.movements.add_log("Scrap", "Hurda 14 Ayar", "Transfer", 2, "Vitrin", "Atölye", "", "Ali");
        host->managers.movements.add_log("Ziynet", "Ata Lira", "Manuel Giriş", 4, "Dışarı", "Vitrin", "", "Ali");
        stock::BarcodeHistoryManager& history = host->managers.barcode_history;
        history.register_buy("B-0999", "Bilezik 22 Ayar", 9.1, "22", "Toptancı", 2500.0, "Nakit");
        history.register_sell("B-0999", "Ayşe Demir", 28000.0, "Nakit", nullptr, "Vitrin");
    }
    void shoot(const std::string& kind, const std::string& name) {
        // Unparented, so the picture has the size of a window's stock page.
        std::unique_ptr<StockStatusPage> page(screens->create_stock_status_subtab(kind));
        StockStatusPage& p = *page;
        screens->_update_generic_stock_list(kind);
        screens->_update_stock_movement_table(kind);
        screens->_update_sold_barcodes_table();
        if (p.stock_table->rowCount() > 0) select_row(p.stock_table, 0);
        p.resize(1280, 760);
        ASSERT_TRUE(varnek::test::save_screenshot(p, folder, name));
    }
    std::string folder;
};

TEST_F(StockScreenshots, GoldStockPageWithTheDaysSales) { shoot("Product", "stock_gold_page.png"); }
TEST_F(StockScreenshots, ScrapStockPageWithItsLog) { shoot("Scrap", "stock_scrap_page.png"); }
TEST_F(StockScreenshots, ZiynetStockPageInTheAllBranchesView) {
    host->boss_mode = true;
    shoot("Ziynet", "stock_ziynet_branches_page.png");
}
TEST_F(StockScreenshots, ManualScrapEntryForm) {
    ManualStockDialog d("In", "Scrap", {"Hurda 22 Ayar", "Hurda 14 Ayar"}, {"Vitrin", "Atölye"}, host->lang_);
    d.qty_entry->setText("12,5");
    d.desc_entry->setText("Sayım fazlası");
    ASSERT_TRUE(varnek::test::save_screenshot(d, folder, "stock_manual_entry.png"));
}

}  // namespace
}  // namespace varnek::ui::test
