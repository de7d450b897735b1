// A picture of the older history view with money and gold balances, in
// the shop's Turkish texts. Runs only when VARNEK_SCREENSHOT_DIR names a
// folder (outside the repository), e.g. with QT_QPA_PLATFORM=xcb and
// LC_ALL=tr_TR.UTF-8 under xvfb-run -a, filtered to HistoryScreenshots*.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/json.h"
#include "history_fixture.h"
#include "support/screenshots.h"

namespace varnek::crm::test {
namespace {

class HistoryScreenshots : public HistoryViewTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        // Leaves before the base SetUp, so a skipped run creates neither host nor controller. The
        // view pointer is still null then, which TearDown accepts.
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        HistoryViewTest::SetUp();
        std::ifstream in(std::string(VARNEK_TEST_SOURCE_DIR) + "/../../../resources/lang/TR.json");
        std::stringstream text;
        text << in.rdbuf();
        // Set before the test builds its view, so the view's constructor finds the Turkish texts.
        app->lang_ = config::SafeLangDict(json::parse(text.str()).as_map());
    }
    std::string folder;
};

TEST_F(HistoryScreenshots, MoneyAndGoldBalances) {
    insert_person("Ayşe Kaya", "0532 111 22 33");
    // insert_person is given only a name and a phone, so the address is written separately. The
    // statement changes all persons of the profile, which here is just this one.
    db().execute("UPDATE persons SET address = 'Kapalıçarşı Kalpakçılar Cd. No: 12, Fatih / İstanbul' "
                 "WHERE profile_id = %s",
                 {profile_});
    // Dated before the March window, so it gets no row of its own, yet its 4500 is part of the
    // balances in the rows shown.
    add_line("Ayşe Kaya", "2026-02-20 11:00:00", "Devir bakiyesi", "TRY", 4500, 0, 4500);
    add_line("Ayşe Kaya", "2026-03-02 10:15:00", "22 ayar bilezik satışı, kalan borç", "TRY", 12500, 0, 12500,
             Value(), "Satış");
    add_line("Ayşe Kaya", "2026-03-04 15:40:00", "Nakit tahsilat", "TRY", 0, 6000, 6000, Value(), "Tahsilat");
    add_line("Ayşe Kaya", "2026-03-09 12:05:00", "Dolar emanet", "USD", 0, 350, 350, Value(), "Ödeme");
    // A mixed line has zero debt and credit; its goods are in the JSON description. Two pieces of
    // 1.75 grams make the 3.5 in main_total_gram.
    add_line("Ayşe Kaya", "2026-03-15 17:20:00",
             R"({"mode": "ProductPaidOut", "main_product": "Çeyrek Altın", "main_qty": 2, "main_total_gram": 3.5, )"
             R"("exchange_items": [{"type": "Çeyrek Altın", "amount": 2, "gram": 1.75, "karat": "22"}]})",
             "Karma", 0, 0);
    add_line("Ayşe Kaya", "2026-03-18 09:30:00",
             R"({"mode": "ScrapPaidIn", "main_product": "Hurda", "main_qty": 12.4, )"
             R"("exchange_items": [{"type": "Hurda", "amount": 12.4, "gram": 12.4, "karat": "14"}]})",
             "Karma", 0, 0);
    // Built here without the second argument that build_view passes. The remaining steps keep the
    // order of build_view: dates first, then the wiring, then the person.
    view = new ui::AccountHistoryView(*app);
    dates("acc_tab_start_date")->setDate(QDate(2026, 3, 1));
    dates("acc_tab_end_date")->setDate(QDate(2026, 3, 31));
    crm->_connect_accounts_tab_actions();
    choose("Ayşe Kaya");
    // Row 1 is the gold line of 15 March, the second newest in the window.
    table()->selectRow(1);
    view->resize(1280, 640);
    ASSERT_TRUE(varnek::test::save_screenshot(*view, folder, "history_view.png"));
}

}  // namespace
}  // namespace varnek::crm::test
