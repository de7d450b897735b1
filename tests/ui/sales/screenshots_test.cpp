// A picture of the gold sale page as a cashier sees it, for a look at the
// layout under a real X server. Runs only when VARNEK_SCREENSHOT_DIR names
// a folder (outside the repository), e.g. with VARNEK_SCREENSHOT_DIR=/tmp/shots
// and QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to Screenshots*.

#include <QPixmap>
#include <cstdlib>
#include <filesystem>

#include "counter_fixture.h"

namespace varnek::ui::test {
namespace {

class Screenshots : public CounterTest {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VARNEK_SCREENSHOT_DIR");
        if (!dir || !*dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = dir;
        std::filesystem::create_directories(folder);
        CounterTest::SetUp();
    }
    std::string folder;
};

TEST_F(Screenshots, GoldSalePageWithThreeLinesTwoTaxesAndACustomer) {
    add_person("Ayşe Demir");
    open();
    add_definition("Product", "Bilezik 22 Ayar", {{"default_sale_price", 18500.0}, {"workmanship_fee", 750.0}});
    add_tax("KDV", 20.0, "percent");
    add_tax("Damga", 50.0, "fixed");
    window->tabs->setCurrentIndex(1);
    window->run_step(Step::update_depot_displays);
    window->run_step(Step::update_product_comboboxes);
    CounterPage& p = page("Product", "Sale");
    window->page_set.sale->setCurrentWidget(&p);

    script_gold_dialog();
    gold_answers.push_back(pieces({{"BLZ-1001", 10.25, "22"}, {"BLZ-1002", 9.8, "22"}}));
    gold_answers.push_back(pieces({{"BLZ-1003", 11.4, "22"}}));
    p.product_combo->setCurrentText("Bilezik 22 Ayar");
    p.quantity_entry->setText("2");
    counter()._add_to_cart("Product", "Sale");
    p.product_combo->setCurrentText("Bilezik 22 Ayar");
    p.workmanship_checkbox->setChecked(true);
    counter()._add_to_cart("Product", "Sale");
    ASSERT_EQ(cart("Product", "Sale").size(), 3u);

    p.person_combo->setCurrentText("Ayşe Demir");
    tax_answers.push_back(List{Map{{"id", "t1"}, {"name", "KDV"}, {"rate", 20.0}, {"type", "percent"}},
                               Map{{"id", "t2"}, {"name", "Damga"}, {"rate", 50.0}, {"type", "fixed"}}});
    p.apply_taxes_checkbox->setChecked(true);
    counter()._on_tax_checkbox_clicked("Product", "Sale");
    p.product_combo->setCurrentText("Bilezik 22 Ayar");

    window->resize(1500, 820);
    window->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const auto path = std::filesystem::path(folder) / "gold_sale_page.png";
    ASSERT_TRUE(window->grab().save(QString::fromStdString(path.string())));
}

}  // namespace
}  // namespace varnek::ui::test
