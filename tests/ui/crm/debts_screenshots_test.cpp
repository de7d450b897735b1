// A picture of the debts page with both tables filled, in the shop's
// Turkish texts, for a look at the layout under a real X server. Runs only
// when VARNEK_SCREENSHOT_DIR names a folder (outside the repository), e.g.
// with VARNEK_SCREENSHOT_DIR=/tmp/shots, QT_QPA_PLATFORM=xcb and
// LC_ALL=tr_TR.UTF-8 under xvfb-run -a, filtered to DebtsScreenshots*.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "core/json.h"
#include "debts_fixture.h"
#include "support/screenshots.h"
#include "ui/dialogs/debts/add_debt_dialog.h"
#include "ui/dialogs/debts/edit_debt_dialog.h"

namespace varnek::crm::test {
namespace {

// Puts the Turkish texts under the debts page of the base fixture. The base builds its page first,
// then the texts are replaced and the page is built a second time.
class DebtsScreenshots : public DebtsPageTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        // The skip returns from SetUp before the base fixture is set up, so a run without the
        // variable does no database or page work.
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        DebtsPageTest::SetUp();
        std::ifstream in(std::string(VARNEK_TEST_SOURCE_DIR) + "/../../../resources/lang/TR.json");
        std::stringstream text;
        text << in.rdbuf();
        // The texts must be in place before the page is constructed below, so that its constructor
        // already finds the Turkish ones.
        app->lang_ = config::SafeLangDict(json::parse(text.str()).as_map());
        delete page;
        page = new ui::DebtsPage(app->screen);
        // The new page needs its lists filled again, since the lists loaded into the deleted one
        // went with it.
        page->reload_lists();
    }
    void TearDown() override {
        delete page;
        DebtsPageTest::TearDown();
    }
    std::string folder;
};

TEST_F(DebtsScreenshots, BothTablesFilled) {
    // Relative to today, so the first debt is overdue in the picture on whatever day it is taken.
    // Of its 12500, 2500 is paid and 10000 stays open.
    const std::string yesterday = Date::today().add_days(-1).format("%d.%m.%Y");
    add_debt({{"transaction_date", "05.01.2026"}, {"total_amount_base", 12500.0}, {"paid_amount_base", 2500.0},
              {"due_date", yesterday}, {"description", "Bilezik satışı kalan"}});
    add_debt({{"transaction_date", "20.02.2026"}, {"total_amount_base", 450.0}, {"currency", "USD"},
              {"description", "Dolar emanet"}});
    add_debt({{"transaction_date", "01.03.2026"}, {"debt_type", "Product"}, {"product_type", "Çeyrek Altın"},
              {"product_quantity", 3.0}, {"paid_quantity", 1.0}, {"description", "Çeyrek borcu"}});
    // A fully paid debt, 3000 of 3000, so the picture also shows how a settled row looks beside
    // the open ones.
    add_debt({{"transaction_date", "12.12.2025"}, {"total_amount_base", 3000.0}, {"paid_amount_base", 3000.0},
              {"is_paid", true}, {"description", "Kapanmış taksit"}});
    add_debt({{"record_type", "Payable"}, {"transaction_date", "15.02.2026"}, {"total_amount_base", 8000.0},
              {"description", "Toptancı hurda bedeli"}});
    add_debt({{"record_type", "Payable"}, {"transaction_date", "03.03.2026"}, {"debt_type", "Product"},
              {"product_type", "22 Ayar Bilezik"}, {"product_quantity", 2.0}, {"description", "Emanet bilezik"}});
    page->resize(1280, 720);
    page->accounts_person_combo->setCurrentText("Ayşe Kaya");
    page->update_accounts_tab_display();
    page->quick_acc_person_combo->setCurrentText("Ayşe Kaya");
    // Rows stand newest first, so row 1 is the dollar debt of 20.02.2026, below the one of
    // 01.03.2026. Selecting it brings the selection colours into the picture.
    page->receivables_table->selectRow(1);
    ASSERT_TRUE(varnek::test::save_screenshot(*page, folder, "debts_page.png"));
}

TEST_F(DebtsScreenshots, AddDebtDialogInBothModes) {
    // These accounts exist only in memory. That is enough here, because the dialogs are built,
    // filled and pictured but never accepted.
    const std::vector<db::Record> cash{db::records::CashAccount().make({{"id", "k1"}, {"name", "Ana Kasa"}})};
    const std::vector<db::Record> card{db::records::CardAccount().make({{"id", "p1"}, {"name", "Ziraat POS"}})};
    ui::AddDebtDialog money("Receivable", "Ayşe Kaya", app->lang_, {"22 Ayar Bilezik", "Çeyrek Altın"},
                            {"Merkez", "Vitrin"}, cash, card, app.get());
    money.description_entry->setText("Bilezik satışı kalan");
    money.cash_amount_entry->setText("12500");
    money.due_date_checkbox->setChecked(true);
    ASSERT_TRUE(varnek::test::save_screenshot(money, folder, "add_debt_money.png"));

    ui::AddDebtDialog goods("Payable", "Ayşe Kaya", app->lang_, {"22 Ayar Bilezik", "Çeyrek Altın"},
                            {"Merkez", "Vitrin"}, cash, card, app.get());
    // The goods mode is chosen before the product and quantity are filled in, so the picture shows
    // those fields in use.
    goods.type_product_radio->setChecked(true);
    goods.product_combo->setCurrentText("Çeyrek Altın");
    goods.product_quantity_entry->setText("3");
    ASSERT_TRUE(varnek::test::save_screenshot(goods, folder, "add_debt_goods.png"));
}

TEST_F(DebtsScreenshots, EditDebtDialogOfAPaidIntoRecord) {
    // Some money is already paid, 2500 of 12500, which is the state the edit dialog is pictured
    // in.
    const std::string id = add_debt({{"transaction_date", "05.01.2026"}, {"total_amount_base", 12500.0},
                                     {"paid_amount_base", 2500.0}, {"due_date", "05.02.2026"},
                                     {"description", "Bilezik satışı kalan"}});
    // The record is read back from the manager and dereferenced at once, so the debt added above
    // has to be found.
    ui::EditDebtDialog d(*app->managers.debts.find_by_id(id), app->lang_, app.get());
    ASSERT_TRUE(varnek::test::save_screenshot(d, folder, "edit_debt_paid.png"));
}

}  // namespace
}  // namespace varnek::crm::test
