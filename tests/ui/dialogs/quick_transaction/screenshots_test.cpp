// Pictures of the quick transaction window in a consideration mode, an
// exchange mode and a transfer mode, in the shop's Turkish texts, for a
// look at the layout under a real X server. Runs only when
// VARNEK_SCREENSHOT_DIR names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots, QT_QPA_PLATFORM=xcb and
// LC_ALL=tr_TR.UTF-8 under xvfb-run -a, filtered to QuickScreenshots*.

#include <fstream>
#include <sstream>

#include "core/json.h"
#include "quick_fixture.h"
#include "support/screenshots.h"

namespace varnek::ui::quick::test {
namespace {

class QuickScreenshots : public QuickWindowTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        QuickWindowTest::SetUp();
        std::ifstream in(std::string(VARNEK_TEST_SOURCE_DIR) + "/../../../../resources/lang/TR.json");
        std::stringstream text;
        text << in.rdbuf();
        host->lang_ = config::SafeLangDict(json::parse(text.str()).as_map());
    }
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
};

TEST_F(QuickScreenshots, ConsiderationSaleOfGold) {
    auto w = window("ProductPaidOut");
    w->product_combo->setCurrentText("Bilezik 22");
    w->price_edit->setText("4250,00");
    answer_gold("30,5", "22");
    w->quantity_edit->setText("3");
    w->_add_exchange_row();
    fill_row(*w, 1, "25000", "TRY");
    w->_add_exchange_row();
    fill_row(*w, 2, "150", "USD");
    w->desc_edit->setText("Nişan takısı, kalanı peşin");
    w->apply_taxes_checkbox->setChecked(true);
    save(*w, "quick_consideration.png");
}

TEST_F(QuickScreenshots, ExchangeOfDollarsForGold) {
    auto w = window("ExchangeReceivable");
    w->ex_out_amount->setText("500");
    w->ex_out_type->setCurrentText("USD");
    w->ex_in_amount->setText("2");
    answer_gold("12,5", "22");
    w->ex_in_type->setCurrentText("Bilezik 22");
    save(*w, "quick_exchange.png");
}

TEST_F(QuickScreenshots, TransferToAnotherPerson) {
    auto w = window("VirmanPayable");
    w->target_person_combo->setCurrentText("Mehmet Demir");
    w->amount_edit->setText("1250,75");
    w->source_asset_combo->setCurrentText("TRY");
    save(*w, "quick_transfer.png");
}

TEST_F(QuickScreenshots, CashCollection) {
    auto w = window("CashIn");
    w->amount_edit->setText("3000");
    w->desc_edit->setText("Taksit ödemesi");
    save(*w, "quick_cash.png");
}

}  // namespace
}  // namespace varnek::ui::quick::test
