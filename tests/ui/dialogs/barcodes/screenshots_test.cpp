// Pictures of the barcode dialogs as a cashier sees them, for a look at
// the layout under a real X server. Runs only when VARNEK_SCREENSHOT_DIR
// names a folder (outside the repository), e.g. with QT_QPA_PLATFORM=xcb
// under xvfb-run -a, filtered to Screenshots*.

#include <QTableWidget>

#include "barcode_fixture.h"
#include "support/screenshots.h"
#include "ui/dialogs/barcodes/barcode_selection_dialogs.h"
#include "ui/dialogs/barcodes/created_barcodes_dialog.h"
#include "ui/dialogs/barcodes/gold_entry_dialog.h"

namespace varnek::ui::barcodes::test {
namespace {

class Screenshots : public BarcodeDbTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        BarcodeDbTest::SetUp();
        window->lang_ = config::load_language("TR");
        add_definition("Bilezik 22 Ayar", "22");
        add_stock("Merkez", "Bilezik 22 Ayar", 1, "B-1001", 10.25, "2026-01-01 10:00:00");
        add_stock("Merkez", "Bilezik 22 Ayar", 1, "B-1002", 8.4, "2026-01-02 10:00:00");
        add_stock("Merkez", "Bilezik 22 Ayar", 1, "B-1003", 12.07, "2026-01-03 10:00:00");
    }
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
};

TEST_F(Screenshots, GoldEntryDialogSellingTwoPieces) {
    AdvancedGoldEntryDialog d("Out", "Bilezik 22 Ayar", 3, &m().stock, &m().products, window.get());
    d.table->item(0, 0)->setText("B-1001");
    d.table->item(1, 0)->setText("B-1003");
    d.table->setCurrentCell(2, 0);
    save(d, "gold_entry_out.png");
}

TEST_F(Screenshots, GoldEntryDialogBuyingPieces) {
    AdvancedGoldEntryDialog d("In", "Bilezik 22 Ayar", 2, &m().stock, &m().products, window.get());
    d.table->item(0, 0)->setText("YENI-2001");
    d.table->item(0, 1)->setText("6,35");
    save(d, "gold_entry_in.png");
}

TEST_F(Screenshots, SaleSelectionAndCreatedBarcodes) {
    BarcodeSaleSelectionDialog choice("Bilezik 22 Ayar", 2, m().stock, "Merkez", window->lang(), &m().products,
                                      window.get());
    save(choice, "sale_selection.png");
    BarcodeCreatedDialog created(std::vector<std::string>{"SYS-0A1B2C3D", "SYS-9F8E7D6C", "ABC/013"}, window.get());
    save(created, "created_barcodes.png");
}

}  // namespace
}  // namespace varnek::ui::barcodes::test
