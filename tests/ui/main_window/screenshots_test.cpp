// Pictures of the main window as the staff see it: the dashboard beside the
// left sidebar, and the pages of the tools category. Runs only when
// VARNEK_SCREENSHOT_DIR names a folder (outside the repository), e.g. with
// VARNEK_SCREENSHOT_DIR=/tmp/shots and QT_QPA_PLATFORM=xcb under
// xvfb-run -a, filtered to Screenshots*.

#include <QTabWidget>

#include "main_window_fixture.h"
#include "support/screenshots.h"
#include "ui/main_window/interface_builder.h"

namespace varnek::ui::test {
namespace {

// Fixture for the pictures: SetUp finds the target folder and builds one window of fixed size,
// then each test brings a page to the front and calls save, which writes the whole window under
// the given file name into that folder.
class Screenshots : public MainWindowTest {
protected:
    // Without a folder the skip returns from here at once, so no window is built and the test body
    // does not run. The settings are written before make_window, so they are already in place
    // while the window is being built.
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        MainWindowTest::SetUp();
        settings->settings.set("tab_position", "Sol");
        settings->settings.set("shop_name", "Altın Sarayı Kuyumculuk");
        make_window();
        window->_startup_phase = false;
        window->resize(1600, 950);
    }
    // The assertion ends only this helper, not the test that called it: a picture that can't be
    // written fails the test, but the remaining ones are still attempted.
    void save(const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(*window, folder, name)); }
    std::string folder;
};

TEST_F(Screenshots, DashboardBesideTheSidebar) {
    const auto card = [](const char* id, const char* title, const char* subtitle, Map balances) {
        return Map{{"id", id}, {"title", title}, {"subtitle", subtitle}, {"balances", std::move(balances)}};
    };
    const auto tx = [](const char* at, const char* type, double amount, const char* currency, const char* what) {
        return Map{{"created_at", at},
                   {"transaction_type", type},
                   {"original_amount", amount},
                   {"currency", currency},
                   {"description", what}};
    };
    // Balances are keyed by currency, and rates by currency or gold product, each with a buy and a
    // sell price. The last card mixes 900 EUR with 0.001 TRY, a balance that is nearly but not
    // exactly zero.
    const Map snapshot{
        {"cards", List{card("cash_1", "Ana Kasa", "Nakit", Map{{"TRY", 125400.5}, {"USD", 1250}}),
                       card("card_1", "Ziraat POS", "Kart", Map{{"TRY", 48200}}),
                       card("cash_2", "Vitrin Kasası", "Nakit", Map{{"EUR", 900}, {"TRY", 0.001}})}},
        {"recent_transactions",
         List{tx("2026-12-19 10:42:10", "Income", 18500, "TRY", "22 ayar bilezik satışı"),
              tx("2026-12-19 10:15:02", "Expense", 2400, "TRY", "Hurda alımı"),
              tx("2026-12-19 09:58:40", "Income", 300, "USD", "Çeyrek altın satışı"),
              tx("2026-12-19 09:30:00", "Expense", 750, "TRY", "Kira payı")}},
        {"rates", Map{{"USD", Map{{"buy", 34.2}, {"sell", 34.5}}},
                      {"EUR", Map{{"buy", 36.1}, {"sell", 36.5}}},
                      {"GBP", Map{{"buy", 43.0}, {"sell", 43.6}}},
                      {"gram-altin", Map{{"buy", 2950}, {"sell", 3010}}},
                      {"ceyrek-altin", Map{{"buy", 4820}, {"sell", 4950}}},
                      {"22-ayar-bilezik", Map{{"buy", 2690}, {"sell", 2780}}}}},
        {"display_currency", "TRY"}};
    window->ui_builder->render_dashboard_snapshot(snapshot);
    // Set after rendering so that this text is the one in the picture. It fits the sample data:
    // 10:45 is just after the newest transaction, at 10:42:10.
    window->page_set.dashboard->dashboard_date_label->setText("19 Aralık 2026 Cumartesi - 10:45:00");
    window->_update_sidebar_buttons();
    save("dashboard_with_sidebar.png");
}

TEST_F(Screenshots, ToolsCategory) {
    window->switch_to_tab(6);
    auto* tools = qobject_cast<QTabWidget*>(window->widget("tools_tab_widget"));
    ASSERT_NE(tools, nullptr);
    const char* names[] = {"tools_reporting.png", "tools_agenda.png", "tools_search.png", "tools_calculator.png",
                           "tools_zakat.png"};
    // The second bound keeps i inside the five names; a window with fewer tabs gives fewer
    // pictures.
    for (int i = 0; i < tools->count() && i < 5; ++i) {
        tools->setCurrentIndex(i);
        save(names[i]);
    }
    // The customer zakat sub-page too.
    auto* zakat = qobject_cast<QTabWidget*>(tools->widget(4));
    // With fewer than five tabs, widget(4) is null, the cast passes the null on and the test stops
    // here.
    ASSERT_NE(zakat, nullptr);
    // The loop has left outer tab 4 in front, so changing its inner tab is enough to change what
    // the window shows.
    zakat->setCurrentIndex(1);
    save("tools_zakat_customer.png");
}

}  // namespace
}  // namespace varnek::ui::test
