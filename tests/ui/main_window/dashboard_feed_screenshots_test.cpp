// A picture of the dashboard filled by its worker from real ledgers, with
// the clock line, for a look under a real X server. Runs only when
// VARNEK_SCREENSHOT_DIR names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots and QT_QPA_PLATFORM=xcb under
// xvfb-run -a, filtered to Screenshots*.

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableWidget>

#include "core/db/records.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "main_window_fixture.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/dashboard/dashboard_page.h"
#include "ui/main_window/dashboard_worker.h"

namespace varnek::ui::test {
namespace {

// Fills a real main window with five ledger entries and a rate cache, lets the window's own worker
// gather and draw them, and saves the result as dashboard_live.png. The order matters: ledgers,
// rates and clock are set before the refresh is requested, so that the one picture shows them
// together. The fixture adds nothing to MainWindowTest; its name is there for the test filter.
class ScreenshotsFeed : public MainWindowTest {};

TEST_F(ScreenshotsFeed, DashboardFilledByItsWorker) {
    const auto dir = varnek::test::screenshot_folder();
    // GTEST_SKIP returns from the test at this point, so dir holds a folder wherever it is
    // dereferenced below.
    if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    settings->settings.set("shop_name", "Altın Sarayı Kuyumculuk");
    make_window();
    window->_startup_phase = false;
    window->resize(1600, 950);
    window->tabs->setCurrentIndex(0);
    cash::FinancialTransactionManager& kasa = *window->services().cash_managers.begin()->second;
    const struct {
        const char* type;
        double amount;
        const char* currency;
        const char* what;
    } moves[] = {{"Income", 18500, "TRY", "22 ayar bilezik satışı"}, {"Expense", 2400, "TRY", "Hurda alımı"},
                 {"Income", 300, "USD", "Çeyrek altın satışı"},      {"Expense", 750, "TRY", "Kira payı"},
                 {"Income", 42000, "TRY", "Tek taş yüzük"}};
    // The amount goes unconverted into base_amount as well, so the 300 USD sale is booked with a
    // base of 300.
    for (const auto& m : moves)
        kasa.add_item(db::records::FinancialTransaction().make({{"transaction_date", "19.12.2026"},
                                                                {"transaction_type", m.type},
                                                                {"original_amount", m.amount},
                                                                {"currency", m.currency},
                                                                {"base_amount", m.amount},
                                                                {"description", m.what}}));
    cash::CurrencyManager& rates = *window->currency_manager_;
    // Redirected before the write and the load, or both would use the path the manager held until
    // now.
    rates.cache_file = varnek::test::make_temp_dir("rates") + "/rates_cache.json";
    varnek::test::write_file(
        rates.cache_file,
        json::dump(Value(Map{{"USD", Map{{"buy", 34.2}, {"sell", 34.5}}}, {"EUR", Map{{"buy", 36.1}, {"sell", 36.5}}},
                             {"gram-altin", Map{{"buy", 2950}, {"sell", 3010}}},
                             {"ceyrek-altin", Map{{"buy", 4820}, {"sell", 4950}}}})));
    rates._load_rates_from_disk();
    // Fixed to the day of the entries, so repeated pictures show the same 11:42:05.
    window->dashboard_clock = [] { return QDateTime(QDate(2026, 12, 19), QTime(11, 42, 5)); };
    window->_write_dashboard_datetime();
    window->_request_dashboard_refresh();
    QElapsedTimer t;
    t.start();
    DashboardPage* page = window->page_set.dashboard;
    // Events are processed while waiting, because the window handles the worker's result on this
    // thread. The loop ends once no worker is left and a card is drawn, or after 10 s, when the
    // asserts below decide.
    while ((window->_dashboard_thread || page->dashboard_widgets.empty()) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(page->dashboard_widgets.empty());
    ASSERT_EQ(page->dash_trans_table->rowCount(), 5);
    ASSERT_TRUE(varnek::test::save_screenshot(*window, *dir, "dashboard_live.png"));
}

}  // namespace
}  // namespace varnek::ui::test
