// The main tabs and the category tab sets a user sees: titles, order,
// object names, the assistant and settings positions, the all-branches
// money category, the navigation to every sub-page and the services page
// factory that cannot load its module.

#include <QTabWidget>
#include <clocale>

#include "main_window_fixture.h"
#include "ui/main_window/interface_builder.h"
#include "ui/services/services_widget.h"

namespace varnek::ui::test {
namespace {

using Titles = std::vector<std::pair<std::string, std::string>>;  // (title, object name)

// Checks which main tabs and category sub-tabs a user gets, by comparing live tab widgets with
// tables of expected titles and object names. A test builds a window for a user, token, view and
// services factory, then reads the tab sets back through sub_tabs() and main_tabs(). The tables
// serve both as the full sets for an admin and as the reference order for restricted staff. Object
// names matter as much as titles, because navigation finds its pages by them. The remaining tests
// cover that navigation, the services factory with its failures, and the time locale.
const Titles SHOPPING = {{"Gold Purchase (POS)", "perm_product_purchase"}, {"Gold Sale (POS)", "perm_product_sale"},
                         {"Scrap Purchase", "perm_scrap_purchase"},        {"Scrap Sale", "perm_scrap_sale"},
                         {"Ziynet Purchase", "perm_ziynet_purchase"},      {"Ziynet Sale", "perm_ziynet_sale"}};
const Titles FINANCE = {{"Add Income", "perm_add_income"},
                        {"Add Expense", "perm_add_expense"},
                        {"Inter-Account Transfer", "perm_transfer"},
                        {"Scheduled Transactions", "perm_scheduled"},
                        {"Cash Accounts", "perm_cash_view"},
                        {"Card Accounts", "perm_card_view"},
                        {"Currency Exchange", "perm_exchange"}};
// The three definition pages carry object names that differ from the permission key:
// perm_def_product opens Gold Definitions, whose name is product_definitions_Product, as well as
// Categories.
const Titles STOCK = {{"Gold Stock", "perm_stock_product"},
                      {"Gold Definitions", "product_definitions_Product"},
                      {"Scrap Stock", "perm_stock_scrap"},
                      {"Scrap Definitions", "product_definitions_Scrap"},
                      {"Ziynet Stock", "perm_stock_ziynet"},
                      {"Ziynet Definitions", "product_definitions_Ziynet"},
                      {"Depots", "depots_tab"},
                      {"Categories", "perm_def_product"}};
const Titles CUSTOMERS = {{"Current Accounts", "perm_accounts"}, {"Customer Management", "perm_contacts"}};
// A tab text holds "&&" for an "&" shown as such.
const Titles SERVICES = {{"Repair Tracking (Legacy)", "perm_repair"}, {"Services && Operations", "perm_services"}};
const Titles TOOLS = {{"Reporting", "perm_reports"},
                      {"Agenda", "perm_agenda"},
                      {"Search", "perm_search"},
                      {"Calculator", "perm_calculator"},
                      {"Zakat Calculator", "perm_zakat"}};
// The order is part of the check: entry i must stand at main tab i + 1, since the Dashboard takes
// index 0. Each case lists its expected categories in this same order.
const char* const CATEGORIES[] = {"shopping_tab_widget", "finance_tab_widget", "stocks_tab_widget",
                                  "customers_tab_widget", "services_tab_widget", "tools_tab_widget"};

// The titles shared by every case. The assistant and settings are appended per case, in that
// order, because they depend on the token and the user.
const std::vector<std::string> MAIN_TABS = {"Dashboard",         "Alışveriş", "Para işlemleri", "Stok işlemleri",
                                            "Müşteri işlemleri", "Hizmetler", "Araçlar"};

// A user with an explicit list of permission keys, unlike the text "ALL" used by one of the cases
// below.
Map staff(List permissions) {
    return Map{{"role", "employee"}, {"name", "Kasa"}, {"permissions", std::move(permissions)}};
}

class TabSetsTest : public MainWindowTest {
protected:
    // Passes an empty factory on by default, which leaves the choice of services page to the
    // window.
    VaridorAzazuZav& build(std::optional<Map> user, bool token, bool boss = false, ServicesPageFactory factory = {}) {
        MainWindowOptions options;
        if (token) options.api_token = [] { return std::string("tok"); };
        options.services_factory = std::move(factory);
        return make_window(std::move(user), std::move(options), boss);
    }
    // Gives an empty list both for a widget that is no tab set and for a set without tabs, so an
    // expected {} covers either.
    static Titles sub_tabs(QWidget* category) {
        Titles out;
        auto* set = qobject_cast<QTabWidget*>(category);
        if (!set) return out;
        for (int i = 0; i < set->count(); ++i)
            out.emplace_back(set->tabText(i).toStdString(), set->widget(i)->objectName().toStdString());
        return out;
    }
    std::vector<std::string> main_tabs() const {
        std::vector<std::string> out;
        for (int i = 0; i < window->tabs->count(); ++i) out.push_back(window->tabs->tabText(i).toStdString());
        return out;
    }
};

// Restricting a user empties the categories but leaves the main tabs in place, so their indexes
// hold for everyone. The two cash view and transfer cases grant the same keys in opposite order
// and expect one result: the table decides the order, not the permission list.
TEST_F(TabSetsTest, UsersSeeTheirSubTabsInTableOrderAndTheFixedMainTabs) {
    const auto with = [](std::vector<std::string> tabs, std::initializer_list<const char*> extra) {
        for (const char* e : extra) tabs.push_back(e);
        return tabs;
    };
    struct Case {
        const char* what;
        std::optional<Map> user;
        bool token;
        bool boss;
        std::vector<std::string> main;
        std::vector<Titles> categories;  // in the order of CATEGORIES
    } cases[] = {
        {"admin", std::nullopt, false, false, with(MAIN_TABS, {"Ayarlar"}),
         {SHOPPING, FINANCE, STOCK, CUSTOMERS, SERVICES, TOOLS}},
        {"admin with a cloud token", std::nullopt, true, false, with(MAIN_TABS, {"AI Asistan 🤖", "Ayarlar"}),
         {SHOPPING, FINANCE, STOCK, CUSTOMERS, SERVICES, TOOLS}},
        {"staff with no key", staff({}), true, false, with(MAIN_TABS, {"AI Asistan 🤖"}), {{}, {}, {}, {}, {}, {}}},
        {"gold definitions only", staff({"perm_def_product"}), false, false, MAIN_TABS,
         {{}, {}, {{"Gold Definitions", "product_definitions_Product"}, {"Categories", "perm_def_product"}}, {}, {}, {}}},
        {"cash view then transfer", staff({"perm_cash_view", "perm_transfer"}), false, false, MAIN_TABS,
         {{}, {{"Inter-Account Transfer", "perm_transfer"}, {"Cash Accounts", "perm_cash_view"}}, {}, {}, {}, {}}},
        {"transfer then cash view", staff({"perm_transfer", "perm_cash_view"}), false, false, MAIN_TABS,
         {{}, {{"Inter-Account Transfer", "perm_transfer"}, {"Cash Accounts", "perm_cash_view"}}, {}, {}, {}, {}}},
        {"all-branches admin", std::nullopt, false, true, with(MAIN_TABS, {"Ayarlar"}),
         {SHOPPING,
          {{"Cash Accounts", "perm_cash_view"}, {"Card Accounts", "perm_card_view"}},
          STOCK,
          CUSTOMERS,
          SERVICES,
          TOOLS}},
        {"permissions ALL", Map{{"role", "employee"}, {"permissions", "ALL"}},
         false, false, MAIN_TABS, {SHOPPING, FINANCE, STOCK, CUSTOMERS, SERVICES, TOOLS}},
    };
    for (const Case& c : cases) {
        VaridorAzazuZav& w = build(c.user, c.token, c.boss);
        EXPECT_EQ(main_tabs(), c.main) << c.what;
        for (std::size_t i = 0; i < std::size(CATEGORIES); ++i) {
            QWidget* category = w.widget(CATEGORIES[i]);
            // Also holds for a category without sub-tabs, so it is compared by position and not by
            // content.
            EXPECT_EQ(w.tabs->indexOf(category), static_cast<int>(i) + 1) << c.what << " " << CATEGORIES[i];
            EXPECT_EQ(sub_tabs(category), c.categories[i]) << c.what << " " << CATEGORIES[i];
        }
        // The stock category opens on its first sub-tab.
        auto* stock = qobject_cast<QTabWidget*>(w.widget("stocks_tab_widget"));
        // QTabWidget reports -1 as the current index when it has no tabs, which is the case for
        // staff without stock permissions.
        EXPECT_EQ(stock->currentIndex(), stock->count() ? 0 : -1) << c.what;
        EXPECT_EQ(w.dashboard_tab_widget.data(), w.tabs->widget(0)) << c.what;
        // The settings widget must exist exactly when its tab is expected. The emptiness test
        // guards back().
        EXPECT_EQ(w.widget("settings_category_widget") != nullptr, !c.main.empty() && c.main.back() == "Ayarlar")
            << c.what;
    }
}

// Runs as an admin, whose categories all hold at least two sub-tabs, so there is always another
// page to start from.
TEST_F(TabSetsTest, NavigationReachesEverySubPageByItsObjectName) {
    VaridorAzazuZav& w = build(std::nullopt, false);
    for (std::size_t i = 0; i < std::size(CATEGORIES); ++i) {
        auto* set = qobject_cast<QTabWidget*>(w.widget(CATEGORIES[i]));
        ASSERT_NE(set, nullptr);
        for (int sub = set->count() - 1; sub >= 0; --sub) {
            const QString name = set->widget(sub)->objectName();
            w.go_home();
            // Moves off the target first, so the navigation has real work to do. For sub-tab 0 the
            // start is the last one, for the others it is 0; without this a call that does nothing
            // could pass.
            set->setCurrentIndex(sub == 0 ? set->count() - 1 : 0);
            w.navigate_to_item(Map{{"type", "navigation"}, {"page", CATEGORIES[i]}, {"sub_page", name.toStdString()}});
            EXPECT_EQ(w.tabs->currentWidget(), set) << name.toStdString();
            EXPECT_EQ(set->currentWidget()->objectName(), name);
        }
    }
    // The stock screens' own openers.
    auto* stock = qobject_cast<QTabWidget*>(w.widget("stocks_tab_widget"));
    // Going home each time makes the opener select the stock category again. The kind's text
    // doubles as the suffix of the object name, so Scrap must land on product_definitions_Scrap.
    for (const char* kind : {"Product", "Scrap", "Ziynet"}) {
        w.go_home();
        w._open_stock_definitions(stock::StockKind(kind));
        EXPECT_EQ(stock->currentWidget()->objectName().toStdString(), std::string("product_definitions_") + kind);
    }
    w._open_depots_tab();
    EXPECT_EQ(stock->currentWidget()->objectName(), "depots_tab");
    // No main tab of this window goes by cards_tab_widget; the name has to lead to the card
    // accounts page inside the finance category.
    w._navigate_to_tab_by_name("cards_tab_widget");
    EXPECT_EQ(qobject_cast<QTabWidget*>(w.widget("finance_tab_widget"))->currentWidget()->objectName(),
              "perm_card_view");
}

TEST_F(TabSetsTest, ServicesPageComesFromTheFactoryOverTheWindowsHost) {
    ScreenHost* seen = nullptr;
    // The factory runs while the window is being built, so seen is already set when build()
    // returns. It hands back a bare QWidget without a name, so the perm_services name found below
    // must come from the builder.
    VaridorAzazuZav& w = build(staff({"perm_repair", "perm_services"}), false, false, [&](ScreenHost& host) {
        seen = &host;
        return new QWidget();
    });
    EXPECT_EQ(seen, &w.host());
    EXPECT_EQ(sub_tabs(w.widget("services_tab_widget")), SERVICES);

    // Without a factory of its own the window shows the services screens'
    // page.
    window.reset();
    // The first window is gone by now and the reference w is dangling, hence the new name for this
    // one.
    VaridorAzazuZav& plain = build(staff({"perm_services"}), false);
    auto* services = qobject_cast<QTabWidget*>(plain.widget("services_tab_widget"));
    // Fatal, because widget(0) is null when the set is empty.
    ASSERT_EQ(services->count(), 1);
    EXPECT_NE(qobject_cast<ServicesWidget*>(services->widget(0)), nullptr);
}

// ServicesModuleError is the one error the window absorbs: it prints a message and drops that
// sub-tab, while the repair page next to it stays usable.
TEST_F(TabSetsTest, ServicesModuleThatCannotLoadLeavesOnlyItsOwnSubTabOut) {
    // Capturing starts before the build because the message is printed during construction, and it
    // has to be ended before another capture can begin.
    testing::internal::CaptureStdout();
    VaridorAzazuZav& w = build(staff({"perm_repair", "perm_services"}), false, false,
                               [](ScreenHost&) -> QWidget* { throw ServicesModuleError("modül bulunamadı"); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Hizmetler modülü yüklenemedi: modül bulunamadı\n"), std::string::npos);
    EXPECT_EQ(sub_tabs(w.widget("services_tab_widget")), (Titles{{"Repair Tracking (Legacy)", "perm_repair"}}));
    // The name repair_tab_widget leads to the services tab set, so callers using either name reach
    // the same widget.
    EXPECT_EQ(w.widget("repair_tab_widget"), w.widget("services_tab_widget"));
    // The category keeps index 5 with one sub-tab missing, so the tools after it stay at 6.
    EXPECT_EQ(w.tabs->indexOf(w.widget("services_tab_widget")), 5);
    EXPECT_EQ(w.tabs->tabText(6), "Araçlar");  // the rest of the window is built

    // Any other error of the factory ends the construction.
    window.reset();
    // A logic_error is not taken for a module that cannot load. It passes through the constructor
    // to the caller, so a programming error is not hidden behind a missing tab.
    EXPECT_THROW(build(std::nullopt, false, false, [](ScreenHost&) -> QWidget* { throw std::logic_error("bug"); }),
                 std::logic_error);
}

TEST_F(TabSetsTest, TimeLocaleStepToleratesASystemWithoutTheTurkishLocale) {
    // Passing nullptr only queries the locale. The result is copied into a string because a later
    // setlocale call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_TIME, nullptr);
    set_turkish_time_locale();
    const std::string after = std::setlocale(LC_TIME, nullptr);
    // Either the Turkish locale was there, or the time locale stayed.
    EXPECT_TRUE(after == "tr_TR.UTF-8" || after == before) << after;
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_TIME, before.c_str());
}

}  // namespace
}  // namespace varnek::ui::test
