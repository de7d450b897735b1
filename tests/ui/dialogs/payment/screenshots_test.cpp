// Pictures of both dialogs as a cashier sees them, for a look at the
// layout under a real X server. Runs only when VARNEK_SCREENSHOT_DIR names
// a folder (outside the repository), e.g. with VARNEK_SCREENSHOT_DIR=/tmp/shots
// and QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to Screenshots*.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTableWidget>

#include "payment_fixture.h"
#include "support/screenshots.h"
#include "ui/dialogs/payment/gold_batch_dialog.h"
#include "ui/dialogs/payment/payment_dialog.h"

namespace varnek::ui::payment::test {
namespace {

class Screenshots : public PaymentDbTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        PaymentDbTest::SetUp();
        add_definition("Bilezik 22", "22", 1500, 1800);
        add_depot("Merkez");
        add_stock("Merkez", "Bilezik 22", 1, "B-1001", 10.25);
        add_stock("Merkez", "Bilezik 22", 1, "B-1002", 8.4);
    }
    // The parts were added outside an event loop: the replaced delete
    // buttons are removed by their deferred deletion before the picture.
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
};

TEST_F(Screenshots, PaymentDialogWithPartsInTwoCurrencies) {
    PaymentDialogArgs a;
    a.total_amount = 25000;
    a.display_currency = "TRY";
    a.person_name = "Ayşe Demir";
    a.cash_accounts = {cash_account("c1", "Kasa")};
    a.card_accounts = {card_account("k1", "Banka")};
    a.product_manager = products.get();
    a.stock_manager = stock.get();
    a.currency_manager = currency.get();
    a.allowed_depots = std::vector<std::string>{"Merkez"};
    a.parent = window.get();
    PaymentDialog d(a);
    d.cash_currency_combo->setCurrentText("USD");
    d.cash_amount_entry->setText("300");
    d._add_payment_part();
    d.cash_currency_combo->setCurrentText("TRY");
    d.cash_amount_entry->setText("5000");
    d._add_payment_part();
    d.payment_mode_combo->setCurrentIndex(1);
    d.product_combo->setCurrentText("Hurda Altin");
    d.product_qty_entry->setText("2");
    d.product_price_entry->setText("1500");
    d._add_payment_part();
    save(d, "payment_dialog.png");
}

TEST_F(Screenshots, GoldBatchDialogInSaleMode) {
    GoldBatchDialog d("Sale", *stock, *products, {"Merkez", "Vitrin"}, window.get());
    d.product_combo->setCurrentText("Bilezik 22");
    d.qty_spin->setValue(4);
    d._create_table_rows();
    d.table->item(0, COL_BARCODE)->setText("B-1001");
    d.table->item(1, COL_BARCODE)->setText("B-1002");
    d.table->item(2, COL_BARCODE)->setText("X-999");
    d._update_summary();
    save(d, "gold_batch_dialog.png");
}

}  // namespace
}  // namespace varnek::ui::payment::test
