// A picture of the report page as the back office sees it, for a look at
// the layout under a real X server. Runs only when VARNEK_SCREENSHOT_DIR
// names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots and QT_QPA_PLATFORM=xcb under
// xvfb-run -a, filtered to Screenshots*.

#include <QTabWidget>

#include "report_fixture.h"
#include "support/screenshots.h"

namespace varnek::ui::test {
namespace {

class Screenshots : public ReportPageTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        ReportPageTest::SetUp();
    }
    std::string folder;
};

TEST_F(Screenshots, StockReportWithItsCards) {
    depot("Vitrin");
    depot("Kasa Arkası");
    rows->stock.add_or_update_stock("22 Ayar Bilezik", 12.5, 2450, "Vitrin");
    rows->stock.add_or_update_stock("14 Ayar Kolye", 3, 1875.25, "Vitrin");
    rows->stock.add_or_update_stock("Tek Taş Yüzük", 2, 14500, "Kasa Arkası");
    rows->stock.add_or_update_stock("22 Ayar Bilezik", 4, 2390, "Kasa Arkası");
    open();
    window->resize(1400, 800);
    window->tabs->setCurrentIndex(6);
    for (int i = 0; i < tools->count(); ++i)
        if (tools->widget(i)->objectName() == "perm_reports") tools->setCurrentIndex(i);
    choose(PRODUCT_STOCK);
    ASSERT_EQ(table()->rowCount(), 4);
    ASSERT_TRUE(varnek::test::save_screenshot(*window, folder, "report_stock.png"));
}

}  // namespace
}  // namespace varnek::ui::test
