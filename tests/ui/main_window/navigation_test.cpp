// Tab position and sidebar, page changes and their deferred refresh,
// named-page navigation with its warnings, the empty-list prompt, managers
// by stock kind, keyboard and shortcuts, and navigation to search results.

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "main_window_fixture.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/product_definition_manager.h"

namespace varnek::ui::test {
namespace {

// Runs the event loop for `ms` milliseconds (single shots come due).
void run_events_for(int ms) {
    // The quit timer is armed before exec(), which blocks until it fires; timers that come due
    // earlier are delivered meanwhile.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests move the window by tab index or page name and then read back the current tabs, the
// prompter and the log. The main indexes used below are 0 home, 2 finance, 3 stocks, 4 contacts, 6
// tools and 7 settings. A test that needs another user calls make_window() again, which destroys
// the window built in SetUp(), so pointers into the old one must not be kept.
class NavigationTest : public MainWindowTest {
protected:
    // A key press that reached the window (no widget took it).
    void press(int key) {
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack. It goes to the window itself, whatever widget has the focus.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    // A staff user without permission keys: the category pages start
    // empty, and the tests add the sub-pages they navigate to.
    void SetUp() override {
        // The base set-up comes first because make_window() passes on the database, settings and
        // tenant objects created there.
        MainWindowTest::SetUp();
        make_window(Map{{"role", "employee"}, {"name", "Kasa"}, {"permissions", List{}}});
        window->_startup_phase = false;
    }
    // Expects the sidebar's scroll area as the first item of its layout and collects the buttons
    // inside it, at whatever depth. Fetch them again after _apply_tab_position(), which may
    // replace them.
    std::vector<QPushButton*> buttons() {
        auto* area = qobject_cast<QScrollArea*>(window->sidebar_layout->itemAt(0)->widget());
        const auto found = area->widget()->findChildren<QPushButton*>();
        return {found.begin(), found.end()};
    }
    // The cast gives null for a widget that is not a tab set, and callers use the result
    // unchecked, so pass only category page names.
    QTabWidget* category(const char* name) { return qobject_cast<QTabWidget*>(window->widget(name)); }
    // The object name is what the window searches for when it opens a sub-page; here it doubles as
    // the tab label. Qt makes the first tab added to an empty set current, so the order of calls
    // decides both the indexes and the starting sub-page. The tab set takes ownership of the page.
    QWidget* add_sub_page(const char* category_name, const std::string& object_name) {
        auto* page = new QWidget();
        page->setObjectName(QString::fromStdString(object_name));
        category(category_name)->addTab(page, QString::fromStdString(object_name));
        return page;
    }
};

TEST_F(NavigationTest, StoredPositionFormsAreNormalised) {
    // Spaces and letter case are ignored, Turkish letters included: " SOL " gives "Sol" and "SAĞ"
    // gives "Sağ". Unknown words, an empty text, a number and a null value all fall back to "Üst".
    const std::pair<Value, std::string> cases[] = {
        {"left", "Sol"},  {" SOL ", "Sol"},  {"right", "Sağ"}, {"sag", "Sağ"},   {"SAĞ", "Sağ"},
        {"bottom", "Alt"}, {"south", "Alt"}, {"Alt", "Alt"},   {"top", "Üst"},   {"north", "Üst"},
        {"ÜST", "Üst"},   {"middle", "Üst"}, {"", "Üst"},      {Value(3), "Üst"}, {Value(), "Üst"}};
    for (const auto& [stored, expected] : cases) {
        settings->settings.set("tab_position", stored);
        EXPECT_EQ(window->_normalized_tab_position(), expected) << stored.to_text();
    }
}

TEST_F(NavigationTest, LayoutOrderBarAndSidebarPerPosition) {
    // The two side positions show the sidebar and hide the tab bar; "Alt" and "Üst" do the
    // reverse. Only "Sağ" puts the sidebar after the tabs: in the other cases it comes first in
    // the layout, even while hidden. The bar position is South for "Alt" alone.
    struct Case {
        const char* stored;
        bool sidebar_first;
        bool sidebar_shown;
        QTabWidget::TabPosition bar_position;
    } cases[] = {{"Sağ", false, true, QTabWidget::North},
                 {"Sol", true, true, QTabWidget::North},
                 {"Alt", true, false, QTabWidget::South},
                 {"Üst", true, false, QTabWidget::North}};
    for (const Case& c : cases) {
        settings->settings.set("tab_position", c.stored);
        window->_apply_tab_position();
        const int sidebar_at = window->main_layout->indexOf(window->sidebar_container.data());
        const int tabs_at = window->main_layout->indexOf(window->tabs.data());
        EXPECT_EQ(sidebar_at < tabs_at, c.sidebar_first) << c.stored;
        // Uses isHidden() because the window is never shown here, and isVisible() would be false
        // for its children in every case.
        EXPECT_EQ(!window->sidebar_container->isHidden(), c.sidebar_shown) << c.stored;
        EXPECT_EQ(window->tabs->tabBar()->isHidden(), c.sidebar_shown) << c.stored;
        EXPECT_EQ(window->tabs->tabPosition(), c.bar_position) << c.stored;
    }
}

TEST_F(NavigationTest, ReapplyingLeavesOneSidebarWithSingleConnections) {
    settings->settings.set("tab_position", "Sol");
    window->_apply_tab_position();
    window->_apply_tab_position();
    // No event loop runs in this test, so widgets scheduled with deleteLater() would linger; this
    // delivers their deletion before the layout is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->sidebar_layout->count(), 1);
    int changes = 0;
    // Connected after both layout passes, so only the click below is counted.
    QObject::connect(window->tabs, &QTabWidget::currentChanged, [&] { ++changes; });
    for (QPushButton* b : buttons())
        if (b->property("tab_index").toInt() == 3) b->click();
    EXPECT_EQ(window->tabs->currentIndex(), 3);
    EXPECT_EQ(changes, 1);
}

TEST_F(NavigationTest, SidebarButtonsCarryIndexesAndFollowTheCurrentPage) {
    make_window();  // an admin, with the settings page
    // The startup flag belongs to the window, so the new one needs it cleared again.
    window->_startup_phase = false;
    settings->settings.set("tab_position", "Sol");
    window->_apply_tab_position();
    std::vector<int> indexes;
    for (QPushButton* b : buttons()) indexes.push_back(b->property("tab_index").toInt());
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));  // settings last, at its page index
    window->tabs->setCurrentIndex(2);
    // Checks both directions: the button for page 2 is checked and the others are not.
    for (QPushButton* b : buttons()) EXPECT_EQ(b->isChecked(), b->property("tab_index").toInt() == 2);
}

TEST_F(NavigationTest, AllBranchesSidebarLeavesOutShoppingCustomersServices) {
    auto& boss = make_window(std::nullopt, {}, true);
    settings->settings.set("tab_position", "Sol");
    boss._apply_tab_position();
    std::vector<int> indexes;
    for (QPushButton* b : buttons()) indexes.push_back(b->property("tab_index").toInt());
    // The buttons keep their real page indexes although 1, 4 and 5 are left out: the fourth button
    // carries 6, not 3, so a click still opens the right page.
    EXPECT_EQ(indexes, (std::vector<int>{0, 2, 3, 6, 7}));
    EXPECT_EQ(boss.tabs->count(), 8);  // the pages themselves stay
}

TEST_F(NavigationTest, PageChangesScheduleOneRefreshEachAfterStartup) {
    int refreshes = 0;
    window->register_ui_step(Step::update_product_comboboxes, [&](const List&) { ++refreshes; });
    // While the startup flag is set a page change must schedule nothing, and the 80 ms wait would
    // let a refresh that was scheduled arrive.
    window->_startup_phase = true;
    window->tabs->setCurrentIndex(1);
    run_events_for(80);
    EXPECT_EQ(refreshes, 0);
    window->_startup_phase = false;
    // The three changes happen without returning to the event loop, so no refresh can have run
    // yet. They are not merged either: each page change brings its own, giving 3 after the wait.
    for (int i : {2, 3, 4}) window->tabs->setCurrentIndex(i);
    EXPECT_EQ(refreshes, 0);  // deferred
    run_events_for(120);
    EXPECT_EQ(refreshes, 3);
}

TEST_F(NavigationTest, GoHomeAndSwitchToTab) {
    window->switch_to_tab(5);
    EXPECT_EQ(window->tabs->currentIndex(), 5);
    // An index past the last tab is ignored, and page 5 stays current.
    window->switch_to_tab(42);
    EXPECT_EQ(window->tabs->currentIndex(), 5);
    window->go_home();
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

TEST_F(NavigationTest, SafeNavigationWarnsPerCase) {
    struct Case {
        const char* name;
        const char* log;
    } cases[] = {{"nothing_tab_widget", "Widget attribute nothing_tab_widget does not exist"},
                 {"contacts_tab_widget", "Widget attribute contacts_tab_widget is None"}};  // no sub-pages
    for (const Case& c : cases) {
        // Emptied on each pass so that the size check below counts only this navigation's warning.
        prompter.shown.clear();
        window->_safe_navigate_to_tab(c.name);
        EXPECT_TRUE(logs.any_contains(c.log)) << c.name;
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, "Bu sekmeye erişiminiz yoktur veya modül yüklenemedi.");
        EXPECT_EQ(window->tabs->currentIndex(), 0);
    }
    // Parented to the window, which owns it, but never added to the main tabs, so the name
    // resolves to a widget that has no tab index.
    auto* loose = new QTabWidget(window.get());
    loose->addTab(new QWidget(), "x");
    // A sub-page the window holds that is no main tab.
    ASSERT_TRUE(window->page_set.put("accounts_tab_widget", loose));
    window->_safe_navigate_to_tab("accounts_tab_widget");
    EXPECT_TRUE(logs.any_contains("Tab found but index is -1 for accounts_tab_widget"));

    // The name that was refused above works once its category has a sub-page, and no warning is
    // shown.
    add_sub_page("contacts_tab_widget", "perm_contacts");
    prompter.shown.clear();
    window->_safe_navigate_to_tab("contacts_tab_widget");
    EXPECT_EQ(window->tabs->currentIndex(), 4);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(NavigationTest, StockSubPagesAreFoundByObjectName) {
    add_sub_page("stocks_tab_widget", "perm_stock_product");
    QWidget* scrap_defs = add_sub_page("stocks_tab_widget", "product_definitions_Scrap");
    // The enum value and its text form must both lead to the page named product_definitions_Scrap.
    for (const stock::StockKind& kind : {stock::StockKind(stock::StockType::SCRAP), stock::StockKind("Scrap")}) {
        // Goes back to the first sub-page and the home tab, so each pass has to make both moves
        // itself.
        category("stocks_tab_widget")->setCurrentIndex(0);
        window->go_home();
        window->_open_stock_definitions(kind);
        EXPECT_EQ(window->tabs->currentIndex(), 3);
        EXPECT_EQ(category("stocks_tab_widget")->currentWidget(), scrap_defs);
    }
    category("stocks_tab_widget")->setCurrentIndex(0);
    window->_open_depots_tab();  // no depot page: the category only
    EXPECT_EQ(category("stocks_tab_widget")->currentIndex(), 0);
    window->go_home();
    // An empty object name must not even open the stocks category; the window was sent home just
    // before to show that.
    window->_open_stocks_subtab_by_object_name("");
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

TEST_F(NavigationTest, EmptyListPrompt) {
    int opened = 0;
    // Without a callback there is no page to open, so the prompt offers only its dismiss button.
    window->_show_empty_combo_prompt("Manage Depots");
    ASSERT_EQ(prompter.choice_buttons.size(), 1u);
    EXPECT_EQ(prompter.choice_buttons[0], std::vector<std::string>{"OK"});
    EXPECT_EQ(prompter.shown.back().text,
              "This list is empty.\nIf you want to predefine items, please open \"Manage Depots\".");
    // The answer is the index of the chosen action, with -1 for a dismissal. "Open Page" is index
    // 0, so of these two prompts only the second runs the callback.
    for (int answer : {-1, 0}) {
        prompter.choices.push_back(answer);
        window->_show_empty_combo_prompt("X", [&] { ++opened; });
    }
    EXPECT_EQ(prompter.choice_buttons.back(), (std::vector<std::string>{"Open Page", "OK"}));
    EXPECT_EQ(opened, 1);
    prompter.choices.push_back(0);
    // An exception from the callback must end as a log entry and not leave the prompt function.
    window->_show_empty_combo_prompt("X", [] { throw InvalidValueError("no page"); });
    EXPECT_TRUE(logs.any_contains("Empty combo navigation failed: no page"));
}

TEST_F(NavigationTest, EmptyListPromptTemplates) {
    // {page} is replaced by the page name, and a template without it is shown unchanged. An
    // unknown placeholder such as {other} leaves the whole template raw, {page} included.
    const std::pair<const char*, const char*> cases[] = {{"Liste boş: {page}", "Liste boş: Depo"},
                                                         {"Liste boş.", "Liste boş."},
                                                         {"{page} {other}", "{page} {other}"}};
    for (const auto& [tmpl, expected] : cases) {
        // Copies the window's language entries and overrides one key, so the other texts stay as
        // they were.
        Map members = window->lang().members();
        members.set("empty_combo_prompt", tmpl);
        window->lang_ = config::SafeLangDict(members);
        window->_show_empty_combo_prompt("Depo");
        EXPECT_EQ(prompter.shown.back().text, expected);
    }
}

TEST_F(NavigationTest, ManagersByStockKind) {
    auto& w = *window;
    // Text kinds match by exact case: "Product" gives the main stock manager, but "product" falls
    // through to the scrap manager, as does any unknown text.
    const std::pair<stock::StockKind, stock::StockManager*> cases[] = {
        {stock::StockKind("Product"), w.stock_manager_},        {stock::StockKind("Altın"), w.stock_manager_},
        {stock::StockType::PRODUCT, w.stock_manager_},          {stock::StockKind("Ziynet"), w.ziynet_stock_manager},
        {stock::StockKind("Scrap"), w.scrap_stock_manager},    {stock::StockKind("product"), w.scrap_stock_manager},
        {stock::StockKind("anything"), w.scrap_stock_manager}};
    // The lookup returns a reference, so comparing addresses proves it is the same manager object
    // and not merely an equal one.
    for (const auto& [kind, manager] : cases) EXPECT_EQ(&w._get_stock_manager(kind), manager);
    EXPECT_EQ(&w._get_definition_manager(stock::StockKind("Altın")), w.product_manager_);
    EXPECT_EQ(&w._get_definition_manager(stock::StockKind("Ziynet")), w.ziynet_manager);
}

TEST_F(NavigationTest, CardsPageByName) {
    window->_navigate_to_tab_by_name("cards_tab_widget");
    EXPECT_EQ(prompter.shown.back().text, "Para işlemleri sekmesi bulunamadı.");
    // Added first, so this sub-page is the current one; ending on the cards page shows that it was
    // chosen by its object name.
    add_sub_page("finance_tab_widget", "perm_cash_view");
    QWidget* cards = add_sub_page("finance_tab_widget", "perm_card_view");
    window->_navigate_to_tab_by_name("cards_tab_widget");
    EXPECT_EQ(window->tabs->currentIndex(), 2);
    EXPECT_EQ(category("finance_tab_widget")->currentWidget(), cards);
    // An unknown name gives a different message from a cards page that is not there.
    window->_navigate_to_tab_by_name("nothing_here");
    EXPECT_EQ(prompter.shown.back().text, "Bu modül aktif değil (Yetkiniz yok veya kapalı).");
}

TEST_F(NavigationTest, DefaultTabsConfig) {
    const List config = window->_load_tabs_config();
    // Stops the test here if the size is wrong, since entries 0 and 7 are read next.
    ASSERT_EQ(config.size(), 8u);
    EXPECT_EQ(config[0].as_map().get("id").to_text(), "dashboard");
    EXPECT_EQ(config[7].as_map().get("lang_key").to_text(), "settings_tab");
    for (const Value& entry : config) EXPECT_TRUE(entry.as_map().get("enabled").as_bool());
}

// ---- keyboard -------------------------------------------------------------------

TEST_F(NavigationTest, FunctionKeysAndCtrlDigitsAreWindowActions) {
    const auto actions = window->actions();
    // Twelve function keys at 0 to 11, then nine Ctrl+digit actions at 12 to 20. Ctrl+n is
    // therefore at 11 + n, so Ctrl+2 is actions[13].
    ASSERT_EQ(actions.size(), 21);
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(actions[0]->text(), "Go to Tab 1");
    EXPECT_EQ(actions[12]->shortcut(), QKeySequence("Ctrl+1"));
    actions[3]->trigger();  // F4
    EXPECT_EQ(window->tabs->currentIndex(), 3);
    // Two sub-pages are needed because Ctrl+2 asks for sub-page index 1.
    add_sub_page("stocks_tab_widget", "a");
    add_sub_page("stocks_tab_widget", "b");
    actions[13]->trigger();  // Ctrl+2
    EXPECT_EQ(category("stocks_tab_widget")->currentIndex(), 1);
    actions[20]->trigger();  // Ctrl+9: past the end
    EXPECT_EQ(category("stocks_tab_widget")->currentIndex(), 1);
    window->go_home();
    actions[13]->trigger();  // the home page is no tab set
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

TEST_F(NavigationTest, DigitsOnTheHomeTabAndEscapeElsewhere) {
    window->show();
    // A plain digit is the tab index itself, so 4 opens index 4, whereas F4 opens index 3.
    press(Qt::Key_4);
    EXPECT_EQ(window->tabs->currentIndex(), 4);
    press(Qt::Key_2);  // not on the home tab: no move
    EXPECT_EQ(window->tabs->currentIndex(), 4);
    press(Qt::Key_Escape);
    EXPECT_EQ(window->tabs->currentIndex(), 0);
    press(Qt::Key_Escape);
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

TEST_F(NavigationTest, CalculatorKeysWhileItsPageIsShown) {
    QWidget* calc_page = add_sub_page("tools_tab_widget", "perm_calculator");
    auto* display = new QLineEdit(calc_page);
    // The window finds the display by this registered name; the calculator keys write into it.
    ASSERT_TRUE(window->page_set.put("calc_display", display));
    add_sub_page("tools_tab_widget", "perm_agenda");
    window->show();
    window->tabs->setCurrentIndex(6);
    category("tools_tab_widget")->setCurrentWidget(calc_page);
    // Types 12+3 and Return, which evaluates it; the result is shown as a decimal number, 15.0.
    for (int key : {Qt::Key_1, Qt::Key_2, Qt::Key_Plus, Qt::Key_3, Qt::Key_Return}) press(key);
    EXPECT_EQ(display->text(), "15.0");
    press(Qt::Key_Delete);
    EXPECT_EQ(display->text(), "");
    // The display still exists, but its page is no longer the current one, so the 7 must not reach
    // it.
    category("tools_tab_widget")->setCurrentIndex(1);  // another tools page
    press(Qt::Key_7);
    EXPECT_EQ(display->text(), "");
    press(Qt::Key_Escape);
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

// ---- search results ----------------------------------------------------------------

TEST_F(NavigationTest, NavigationResultsByPageAndSubPageName) {
    add_sub_page("stocks_tab_widget", "perm_stock_product");
    QWidget* defs = add_sub_page("stocks_tab_widget", "perm_def_product");
    // The tab set starts on its first sub-page, so landing on index 1 is the work of this result.
    window->navigate_to_item(Map{{"type", "navigation"}, {"main_idx", 3}, {"sub_idx", 1},
                                 {"page", "stocks_tab_widget"}, {"sub_page", "perm_def_product"}});
    EXPECT_EQ(window->tabs->currentIndex(), 3);
    EXPECT_EQ(category("stocks_tab_widget")->currentWidget(), defs);
    // Without names the indexes count; one outside the tabs leaves the page.
    window->navigate_to_item(Map{{"type", "navigation"}, {"main_idx", 40}, {"sub_idx", 0}});
    EXPECT_EQ(window->tabs->currentIndex(), 3);
    // The two indexes are handled apart: 40 is out of range and the stocks page stays, while
    // sub-index 0 still applies to it and moves the sub-page from 1 back to 0.
    EXPECT_EQ(category("stocks_tab_widget")->currentIndex(), 0);
}

TEST_F(NavigationTest, PersonResultSelectsTheFirstMatchingRow) {
    QWidget* people_page = add_sub_page("contacts_tab_widget", "perm_contacts");
    auto* table = new QTableWidget(4, 2, people_page);
    // The id "b" occurs in rows 1 and 2, and row 3 gets no item at all.
    const char* ids[] = {"a", "b", "b", nullptr};
    for (int r = 0; r < 4; ++r)
        if (ids[r]) {
            auto* item = new QTableWidgetItem("x");
            item->setData(Qt::UserRole, ids[r]);
            table->setItem(r, 0, item);
        }
    ASSERT_TRUE(window->page_set.put("person_table", table));
    window->navigate_to_item(Map{{"type", "person"}, {"id", "b"}});
    EXPECT_EQ(window->tabs->currentIndex(), 4);
    // Exactly one row is selected although two match, and it is the earlier one.
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows()[0].row(), 1);
}

TEST_F(NavigationTest, TransactionResultSetsTheAccountThenSelectsByColumnOne) {
    add_sub_page("finance_tab_widget", "perm_cash_view");
    // Takes the id of an account the window has a cash manager for; the last step shows that an
    // unknown one is refused.
    const std::string account = window->services().cash_managers.begin()->first;
    auto* picker = new QComboBox(window.get());
    // The first item added becomes current, so the wanted account comes second and index 1 proves
    // that the navigation changed the picker.
    picker->addItem("Other", "zzz");
    picker->addItem("Kasa", QString::fromStdString(account));
    ASSERT_TRUE(window->page_set.put("cash_account_selector_combo", picker));
    auto* table = new QTableWidget(2, 3, window.get());
    auto* item = new QTableWidgetItem("01.01.2026");
    item->setData(Qt::UserRole, "tx1");
    // The id sits in column 1 of row 1 and the other cells are empty, so a search through column 0
    // would find nothing.
    table->setItem(1, 1, item);
    ASSERT_TRUE(window->page_set.put("cash_transaction_table", table));
    window->navigate_to_item(Map{{"type", "transaction"}, {"id", "tx1"}, {"manager_id", account}});
    EXPECT_EQ(window->tabs->currentIndex(), 2);
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows()[0].row(), 1);
    // Starts from home so that an unknown account shows as no move at all.
    window->go_home();
    window->navigate_to_item(Map{{"type", "transaction"}, {"id", "tx1"}, {"manager_id", "unknown"}});
    EXPECT_EQ(window->tabs->currentIndex(), 0);
}

}  // namespace
}  // namespace varnek::ui::test
