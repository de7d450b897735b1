// Pictures of the definitions pages as the shop sees them, for a look at
// the layout under a real X server. Runs only when VARNEK_SCREENSHOT_DIR
// names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots, QT_QPA_PLATFORM=xcb and
// LC_ALL=tr_TR.UTF-8 under xvfb-run -a, filtered to DefinitionScreenshots*.

#include "definitions_fixture.h"
#include "support/screenshots.h"

namespace varnek::ui::test {
namespace {

class DefinitionScreenshots : public DefinitionsTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        DefinitionsTest::SetUp();
    }
    std::string folder;
};

TEST_F(DefinitionScreenshots, GoldDefinitionsPageWithASelectedDefinition) {
    add_definition("Product", "Bilezik 22 Ayar", {{"barcode", "BLZ"}, {"karat_purity", "22"},
                                                  {"default_purchase_price", 2450.0}, {"default_sale_price", 2600.0},
                                                  {"workmanship_fee", 150.0}});
    add_definition("Product", "Çeyrek Kolye", {{"karat_purity", "14"}, {"default_purchase_price", 1800.0},
                                               {"default_sale_price", 1950.5}, {"sale_currency", "USD"}});
    add_definition("Product", "Yüzük Tektaş", {{"category", "Pırlanta"}, {"karat_purity", "18"},
                                               {"default_purchase_price", 12500.0},
                                               {"default_sale_price", 14900.0}});
    open();
    window->page_set.stock->setCurrentWidget(&page("Product"));
    window->resize(1400, 850);
    window->show();
    select("Product", "Bilezik 22 Ayar");
    ASSERT_TRUE(varnek::test::save_screenshot(*window, folder, "gold_definitions_page.png"));
}

}  // namespace
}  // namespace varnek::ui::test
