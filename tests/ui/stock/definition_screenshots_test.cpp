// Pictures of the definitions pages as the shop sees them, for a look at
// the layout under a real X server. Runs only when VARNEK_SCREENSHOT_DIR
// names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots, QT_QPA_PLATFORM=xcb and
// LC_ALL=tr_TR.UTF-8 under xvfb-run -a, filtered to DefinitionScreenshots*.

#include "definitions_fixture.h"
#include "support/fake_file_opener.h"
#include "support/fake_save_dialog.h"
#include "support/screenshots.h"
#include "ui/stock/bulk_barcode_dialog.h"
#include "ui/stock/stock_tab_set.h"

namespace varnek::ui::test {
namespace {

class DefinitionScreenshots : public DefinitionsTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        // GTEST_SKIP returns from SetUp, so the base set-up does not run and the test body is
        // skipped. That is why the folder is looked up first.
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        DefinitionsTest::SetUp();
    }
    std::string folder;
};

// The three definitions vary category, karat and sale currency, so the picture shows filled,
// defaulted and foreign-currency cells side by side.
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
    // The selection serves two purposes: it is seen in the picture, and the label printed further
    // down is that of the selected row.
    select("Product", "Bilezik 22 Ayar");
    ASSERT_TRUE(varnek::test::save_screenshot(*window, folder, "gold_definitions_page.png"));

    // The selected definition's label beside it, for a look at the page
    // (pdftoppm -png -r 600).
    varnek::test::FakeSaveDialog saves;
    // Stands in for opening the finished file in a viewer and records the request, which the last
    // line expects exactly once.
    varnek::test::RecordingOpener opener;
    // The save dialog's answer has to be queued before printing, as the print call asks for the
    // path while it runs.
    saves.answers = {folder + "/definition_label.pdf"};
    screen()._print_selected_barcode_label("Product");
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(DefinitionScreenshots, BulkLabelDialogWithAPreview) {
    add_definition("Product", "Bilezik 22 Ayar", {{"barcode", "BLZ"}});
    add_definition("Product", "Çeyrek Kolye", {{"barcode", "CKL"}});
    open();
    // Definitions can be added before the window exists, but a depot cannot, so this follows
    // open().
    const std::string depot = add_depot("Kasa");
    // Gives the first product a numbered piece under its BLZ prefix, so the dialog opens over
    // stock that already holds a barcode.
    add_stock("Product", depot, "Bilezik 22 Ayar", 1, "BLZ/041");
    BulkBarcodeDialog d(window->services().product_manager, window->services().stock_manager, window.get());
    // The combo carries the barcode prefix as item data, so the product is found by "BLZ" and not
    // by the name shown.
    d.product_combo->setCurrentIndex(d.product_combo->findData("BLZ"));
    d.quantity_spin->setValue(12);
    // Called directly in place of a button press, and after the quantity is set so that the
    // preview is built for 12.
    d.generate_preview();
    ASSERT_TRUE(varnek::test::save_screenshot(d, folder, "bulk_label_dialog.png"));
}

TEST_F(DefinitionScreenshots, DepotsPageWithContents) {
    open();
    const std::string ana = add_depot("Ana Kasa");
    add_depot("Vitrin");
    // Unlike add_stock, which writes a cost of zero, this takes a cost, so the page has values to
    // total. The quantity goes into both quantity columns.
    const auto row = [&](const char* kind, const char* item, double qty, double cost, const char* barcode) {
        db().execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, "
                     "quantity_gr, purchase_price_base, unique_barcode, is_deleted) VALUES (%s, %s, %s, %s, %s, %s, "
                     "%s, %s, %s, 0)",
                     {new_id(), profile_id, ana, kind, item, qty, qty, cost, barcode});
    };
    row("Product", "Bilezik 22 Ayar", 1, 2450, "BLZ/041");
    row("Product", "Bilezik 22 Ayar", 1, 2450, "BLZ/042");
    row("Product", "Yüzük", 3, 1800, "");
    row("Scrap", "Hurda 14 Ayar", 12.5, 1000, "");
    row("Ziynet", "Çeyrek Altın", 6, 4100, "");
    // The rows were inserted behind the window's back. This refresh has to come before the
    // selector is searched, or "Ana Kasa" may not be among its entries.
    window->run_step(Step::update_depot_displays);
    QComboBox* selector = window->page_set.stock->depot_selector_combo;
    selector->setCurrentIndex(selector->findText("Ana Kasa"));
    // The depots page is found by its object name, and only if the selector really sits in the
    // main window.
    window->page_set.stock->setCurrentWidget(selector->window() == window.get()
                                                 ? window->page_set.stock->findChild<QWidget*>("depots_tab")
                                                 : nullptr);
    window->resize(1400, 850);
    ASSERT_TRUE(varnek::test::save_screenshot(*window, folder, "depots_page.png"));
}

// The scrap tab set's transfer page, filled by the depot refresh, and its
// stock value report after the update button.
TEST_F(DefinitionScreenshots, StockTabSetTransferAndReportPages) {
    open();
    const std::string ana = add_depot("Ana Kasa"), vitrin = add_depot("Vitrin");
    add_stock("Scrap", ana, "Hurda 14 Ayar", 12.5);
    add_stock("Scrap", ana, "Hurda 22 Ayar Bilezik Kırığı", 40.25);
    add_stock("Scrap", vitrin, "Hurda 22 Ayar Bilezik Kırığı", 3);
    // add_stock leaves the cost at zero, which would make the value report all zeros. This gives
    // every row of the profile the same cost of 2150.5.
    db().execute("UPDATE stock_items SET purchase_price_base = 2150.5 WHERE profile_id = %s", {profile_id});
    // The tab set is built apart from the window and owned by this test. It must exist before the
    // depot refresh below, which fills its transfer page.
    std::unique_ptr<QTabWidget> set(window->ui_builder->create_generic_stock_tab("Scrap"));
    window->run_step(Step::update_depot_displays);
    set->resize(1100, 650);
    // Index 4 is the transfer page and index 5, used further down, the stock value report.
    set->setCurrentIndex(4);
    // The widgets are reached by name in the map of the Scrap kind. A renamed entry would yield a
    // null widget here, as operator[] creates what it does not find.
    auto& widgets = window->page_set.stock->stock_widgets["Scrap"];
    qobject_cast<QComboBox*>(widgets["transfer.dest_combo"].data())->setCurrentText("Vitrin");
    // Typed with a decimal comma, as in Turkish notation.
    qobject_cast<QLineEdit*>(widgets["transfer.quantity_entry"].data())->setText("2,125");
    ASSERT_TRUE(varnek::test::save_screenshot(*set, folder, "stock_tab_transfer.png"));
    set->setCurrentIndex(5);
    // Does the work of the update button; the report page is pictured only after its text has been
    // generated.
    window->stock_tab_set->_generate_stock_report_text("Scrap");
    ASSERT_TRUE(varnek::test::save_screenshot(*set, folder, "stock_tab_report.png"));
}

}  // namespace
}  // namespace varnek::ui::test
