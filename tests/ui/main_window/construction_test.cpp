// Construction: the user, the given contexts, language and currencies, the
// tabs by role, the held managers, timers, and the first data load.

#include <QStatusBar>
#include <QTabWidget>
#include <filesystem>

#include "core/config/app_config.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/container/service_container.h"
#include "modules/documents/document_service.h"
#include "modules/stock/depot_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/sales/transaction_service.h"
#include "modules/stock/stock_manager.h"
#include "main_window_fixture.h"
#include "ui/finance/finance_manager.h"
#include "ui/sales/counter_sale.h"
#include "ui/sales/sale_documents.h"
#include "ui/settings/tax_screen.h"
#include "ui/main_window/main_window_factory.h"
#include "ui/tools/utility_manager.h"

namespace varnek::ui::test {
namespace {

// Builds main windows over the fixture's data, settings and tenant contexts and checks what each
// holds as soon as it exists. Language and user are taken at construction, so the tests set them
// before they make the window. A plain fixture window stays in its start-up phase without a clock
// timer; other tests start the runtime or call _load_initial_data themselves, which ends that
// phase. The load tests write history rows first, run the load, and read the rows back through the
// window's own manager.
TEST_F(MainWindowTest, DefaultUserAndTitle) {
    for (const std::optional<Map>& user : {std::optional<Map>{}, std::optional<Map>{Map{}}}) {
        auto& w = make_window(user);
        EXPECT_EQ(w.current_user().get("role").to_text(), "admin");
        EXPECT_EQ(w.current_user().get("name").to_text(), "Admin");
        EXPECT_EQ(w.current_user().get("permissions").to_text(), "ALL");
        EXPECT_TRUE(w.windowTitle().endsWith(QString::fromStdString("] - Admin")));
    }
    auto& w = make_window(Map{{"role", "employee"}, {"name", "Ayşe"}, {"permissions", List{}}});
    const std::string title = w.windowTitle().toStdString();
    EXPECT_EQ(title, w.lang()["app_title"].to_text() + " - [" + profile + "] - Ayşe");
}

TEST_F(MainWindowTest, GivenContextsAreUsedAndManagersBuiltOverThem) {
    auto& w = make_window();
    // Addresses are compared here and below, not contents, so a window that opened a second
    // context over the same profile would fail.
    EXPECT_EQ(&w.services().data_manager, data_.get());
    EXPECT_EQ(w.settings_manager, settings.get());
    EXPECT_EQ(w.tenant_manager, tenant.get());
    // The two currencies differ, so a mix-up of base and display currency shows up.
    EXPECT_EQ(w.base_currency, "EUR");
    EXPECT_EQ(w.display_currency(), "TRY");
    // The managers are the container's, over the same contexts.
    ASSERT_TRUE(w.container);
    EXPECT_EQ(w.container->data_manager, data_.get());
    EXPECT_EQ(w.container->settings_manager, settings.get());
    EXPECT_EQ(w.container->currency_manager, &w.services().currency_manager);
    EXPECT_EQ(w.depot_manager_, w.container->depot_manager.get());
    // Without this the loop below would pass on an empty map and prove nothing about shared
    // ledgers.
    ASSERT_FALSE(w.container->cash_managers->empty());  // the default cash account
    for (const auto& [id, ledger] : *w.container->cash_managers) EXPECT_EQ(w.services().cash_managers.at(id).get(), ledger.get());
    // One set of ledgers: a ledger the money screens add for a new account
    // is the one the booking finds through the container.
    EXPECT_EQ(&w.services().cash_managers, w.container->cash_managers.get());
    EXPECT_EQ(&w.services().card_managers, w.container->card_managers.get());
    ASSERT_TRUE(w.finance_manager());
    ASSERT_TRUE(w.utility_manager);
    ASSERT_TRUE(w.zakat_calculator);
    // The report writers, with the window's managers and language table.
    ASSERT_TRUE(w.pdf_report_generator);
    ASSERT_TRUE(w.excel_report_generator);
    EXPECT_EQ(w.pdf_report_generator->settings_manager, settings.get());
    EXPECT_EQ(w.excel_report_generator->currency_manager, &w.services().currency_manager);
    EXPECT_EQ(w.pdf_report_generator->display_currency, "TRY");
    // Compared by its entries, unlike the managers above, so the writer may hold its own copy of
    // the language table.
    EXPECT_EQ(w.excel_report_generator->lang.members(), w.lang().members());
    // The managers read this profile: a stock row written now is seen.
    EXPECT_TRUE(w.stock_manager_->get_all().empty());
    // Construction alone leaves the phase open; _load_initial_data is what closes it.
    EXPECT_TRUE(w._startup_phase);
    EXPECT_FALSE(w.datetime_timer);  // runtime not started in this fixture
}

TEST_F(MainWindowTest, LanguageCodeResolution) {
    // The profile's code wins once trimmed: "  EN " beats the global TR. A blank one gives way to
    // the global code, so " DE " becomes DE, and two blanks give TR. A code with path characters
    // goes straight to TR: "../../secret" does not fall back to the global EN. Underscore, hyphen
    // and digits are allowed, as in tr_TR-1.
    struct Case {
        Value profile_setting;
        Value global_setting;
        std::string expected;
    } cases[] = {
        {"  EN ", "TR", "EN"},
        {"", "EN", "EN"},
        {"   ", " DE ", "DE"},
        {"", "", "TR"},
        // A code that could name a file outside the language folder.
        {"../../secret", "EN", "TR"},
        {"", "EN/../../x", "TR"},
        {"tr_TR-1", "", "tr_TR-1"},
    };
    for (const Case& c : cases) {
        settings->settings.set("language", c.profile_setting);
        config::set_global_setting("language", c.global_setting);
        auto& w = make_window();
        EXPECT_EQ(w.current_lang_code, c.expected) << c.profile_setting.to_text();
        // The window writes the resolved code back to the global setting, so each case has to set
        // both values anew before it builds one.
        EXPECT_EQ(config::get_global_setting("language").to_text(), c.expected);
    }
}

TEST_F(MainWindowTest, RealControllersRefreshEveryTabWhileItsPagesAreEmpty) {
    auto& w = make_window();
    for (int tab = 0; tab < w.tabs->count(); ++tab) {
        w.tabs->setCurrentIndex(tab);  // still in the start-up phase: no deferred refresh
        EXPECT_NO_THROW(w.update_all_displays()) << tab;
        w.refresh_cash_table();
        w.refresh_current_account_table();
        w.reload_definition_tables();
    }
    // Looks for refresh errors that were logged rather than thrown, which EXPECT_NO_THROW cannot
    // see.
    EXPECT_FALSE(logs.any_contains("UI refresh call failed"));
}

TEST_F(MainWindowTest, RunLoopFactoryBuildsTheHiddenWindowOfTheRequest) {
    app::MainWindowRequest request{profile, profile, Map{{"role", "employee"}, {"name", "Ayşe"}},
                                   data_.get(), settings.get(), tenant.get(), false};
    std::unique_ptr<QMainWindow> made(make_main_window(request));
    // qobject_cast gives null for any other window class, so the assertion below also checks which
    // class the factory builds.
    auto* w = qobject_cast<VaridorAzazuZav*>(made.get());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->current_user().get("name").to_text(), "Ayşe");
    EXPECT_EQ(&w->services().data_manager, data_.get());
    // The factory's window already runs its clock although it is hidden, whereas make_window
    // leaves datetime_timer null.
    EXPECT_TRUE(w->datetime_timer && w->datetime_timer->isActive());
}

// The window that opens a profile hands its signed-in user to the booking
// service, so a sale from its screens is booked under that user's name.
TEST_F(MainWindowTest, BookingServiceBooksUnderTheSignedInUser) {
    const std::pair<std::optional<Map>, std::string> cases[] = {
        {std::nullopt, "Admin"},
        {Map{{"role", "admin"}, {"name", "Ayşe Kasiyer"}, {"permissions", "ALL"}}, "Ayşe Kasiyer"},
    };
    // The case without a user expects the default user's name, so a booking always has a name to
    // stand under.
    for (const auto& [user, name] : cases) {
        auto& w = make_window(user);
        ASSERT_TRUE(w.container && w.container->transaction_service);
        sales::TransactionService& booking = *w.container->transaction_service;
        ASSERT_TRUE(booking.current_user.has_value()) << name;
        EXPECT_EQ(*booking.current_user, w.current_user()) << name;

        const std::string depot = config::get_default_depot_name();
        // Both cases book into the same profile. The user's name in the item keeps them apart, so
        // the query below cannot pick up the other case's movement.
        const std::string item = "Bilezik " + name;
        // The item is stocked in the same depot that the cart line names, before the sale takes it
        // from there.
        w.stock_manager_->add_or_update_stock(item, 1, 100.0, depot);
        const List lines{Map{{"type", item}, {"quantity", 1}, {"unit_price", 100.0}, {"currency", "TRY"},
                             {"subtotal", 100.0}, {"depot_name", depot}}};
        // The credit payment of 100.0 covers the whole cart, one piece at 100.0 TRY.
        const Map result = booking.process_pos_transaction(
            Map{{"cart", lines},
                {"person_name", "Mehmet"},
                {"stock_type", "Product"},
                {"is_sale", true},
                {"payment_breakdown", List{Map{{"method_type", "On Credit"}, {"amount_base", 100.0}}}},
                {"products_sold_data", lines},
                {"display_currency", "TRY"}});
        EXPECT_TRUE(result.contains("sale_id")) << name;
        const auto moved = db().fetch_one(
            "SELECT user FROM stock_movements WHERE profile_id = %s AND product_name = %s", {profile_id, item});
        ASSERT_TRUE(moved) << name;
        EXPECT_EQ(moved->get("user").to_text(), name);
    }
}

TEST_F(MainWindowTest, FreshCartsAndWidgetMapsPerWindow) {
    auto& first = make_window();
    // Fills a cart of the first window only; the second is built over the same contexts and must
    // still start with an empty one.
    first.pos_carts["Product_Sale"].push_back(Map{{"x", 1}});
    auto second = std::make_unique<VaridorAzazuZav>(profile, profile, std::nullopt, data_.get(), settings.get(),
                                                    tenant.get(), false, MainWindowOptions{nullptr, nullptr, false, nullptr, nullptr});
    // Counted before the lookup by key below, since operator[] on a standard map would add a
    // missing cart and hide its absence.
    EXPECT_EQ(second->pos_carts.size(), 6u);
    EXPECT_TRUE(second->pos_carts["Product_Sale"].empty());
    EXPECT_EQ(second->page_set.stock->stock_widgets.size(), 3u);
}

TEST_F(MainWindowTest, MainTabsByRoleAndToken) {
    // Seven tabs are common to all. An admin gets the settings tab and a token adds the assistant,
    // so an admin with a token has 7 + 1 + 1 = 9. Settings comes last, which moves its index from
    // 7 to 8 when the assistant is there.
    struct Case {
        std::string role;
        bool token;
        int count;
        int settings_index;  // -1: none
    } cases[] = {{"admin", false, 8, 7}, {"admin", true, 9, 8}, {"employee", true, 8, -1}, {"employee", false, 7, -1}};
    for (const Case& c : cases) {
        MainWindowOptions o;
        if (c.token) o.api_token = [] { return std::string("tok"); };
        auto& w = make_window(Map{{"role", c.role}, {"name", "N"}}, o);
        EXPECT_EQ(w.tabs->count(), c.count) << c.role << c.token;
        // indexOf gives -1 for a widget that is not one of the tabs, which is the expected answer
        // for an employee.
        EXPECT_EQ(w.tabs->indexOf(w.widget("settings_category_widget")), c.settings_index);
        if (c.token) {
            // Index 7 follows the seven common tabs, so the assistant stands in the same place for
            // both roles, before any settings tab.
            EXPECT_TRUE(w.tabs->tabText(7).startsWith("AI Asistan"));
        }
        EXPECT_EQ(w.tabs->currentIndex(), 0);
        EXPECT_TRUE(w.statusBar());
    }
}

TEST_F(MainWindowTest, CategoryPagesRegisteredUnderBothNames) {
    auto& w = make_window();
    const std::pair<const char*, const char*> pairs[] = {{"shopping_tab_widget", "trading_tab_widget"},
                                                         {"finance_tab_widget", "cash_tab_widget"},
                                                         {"contacts_tab_widget", "customers_tab_widget"},
                                                         {"services_tab_widget", "repair_tab_widget"}};
    for (const auto& [a, b] : pairs) {
        // Checked first because two unknown names would both answer null and so compare equal
        // below.
        ASSERT_TRUE(w.widget(a)) << a;
        EXPECT_EQ(w.widget(a), w.widget(b));
        EXPECT_NE(w.tabs->indexOf(w.widget(a)), -1);
    }
    EXPECT_EQ(w.tabs->indexOf(w.widget("stocks_tab_widget")), 3);
    EXPECT_EQ(w.tabs->indexOf(w.widget("tools_tab_widget")), 6);
}

TEST_F(MainWindowTest, RunningWindowStartsItsTimersAndShutdownStopsThem) {
    auto& w = make_running_window();
    // Intervals are in milliseconds: the clock ticks every second, the rates every 30 minutes
    // (1800000), and the dashboard data and conflict check every 15 seconds.
    const std::pair<QTimer*, int> timers[] = {{w.datetime_timer, 1000},
                                              {w.rates_timer, 1800000},
                                              {w.dashboard_data_timer, 15000},
                                              {w.conflict_check_timer, 15000}};
    for (const auto& [t, interval] : timers) {
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isActive());
        EXPECT_EQ(t->interval(), interval);
        // As a child of the window, each timer is destroyed along with it.
        EXPECT_EQ(t->parent(), &w);
    }
    // Shutdown has to stop the timers without deleting them, since the pointers collected above
    // are used again afterwards.
    w._shutdown_runtime_services();
    for (const auto& [t, interval] : timers) EXPECT_FALSE(t->isActive());
}

// ---- first load ------------------------------------------------------------------

class InitialLoadTest : public MainWindowTest {
protected:
    // Writes the row directly to the table, so a test can plant an old label before any window
    // exists. The returned id finds it again after the load.
    std::string add_event(const std::string& type, double credit, double debt) {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_type, credit_original, "
            "debt_original, event_date) VALUES (%s, %s, %s, %s, %s, %s, NOW())",
            {id, profile_id, "Ali", type, credit, debt});
        return id;
    }
    // Needs a window made beforehand and the id of an existing event, because the result is
    // dereferenced unchecked.
    std::string type_of(const std::string& id) {
        return window->customer_history_manager_->find_by_id(id)->get("event_type").to_text();
    }
};

TEST_F(InitialLoadTest, RepairsOldCashLabelsOnceAndEndsStartupPhase) {
    // The repair goes by the amounts. A credit above zero makes the row an incoming one, even
    // beside a debt, so 100/0 and 5/5 both become "NAKiT GiRiŞi". 0/40 becomes "NAKiT çIKIŞI".
    // With 0/0 there is nothing to decide by and the label stays, as does a label in another
    // casing, since the match is exact.
    const std::string in = add_event("NAKiT iŞLEMi", 100, 0);
    const std::string both = add_event("NAKiT iŞLEMi", 5, 5);
    const std::string out = add_event("NAKiT iŞLEMi", 0, 40);
    const std::string neither = add_event("NAKiT iŞLEMi", 0, 0);
    const std::string other_case = add_event("NAKIT IŞLEMI", 10, 0);
    auto& w = make_window();
    record_steps({"crm_manager.update_person_comboboxes", "update_product_comboboxes"});
    w._load_initial_data();
    EXPECT_EQ(type_of(in), "NAKiT GiRiŞi");
    EXPECT_EQ(type_of(both), "NAKiT GiRiŞi");
    EXPECT_EQ(type_of(out), "NAKiT çIKIŞI");
    EXPECT_EQ(type_of(neither), "NAKiT iŞLEMi");
    EXPECT_EQ(type_of(other_case), "NAKIT IŞLEMI");
    // This flag is what makes the repair run once; the next test sets it beforehand and the old
    // label survives.
    EXPECT_EQ(settings->get_setting("startup_history_fix_done_v1").to_text(), "1");
    EXPECT_TRUE(logs.any_contains("Eski 'NAKiT iŞLEMi' kayıtları otomatik olarak düzeltildi."));
    EXPECT_FALSE(w._startup_phase);
    // The load raises this depth while it works, and has to bring it back to zero however it ends.
    EXPECT_EQ(w._loading_depth, 0);
    // The order counts as well: the person boxes are filled before the product boxes.
    EXPECT_EQ(steps, (std::vector<std::string>{"crm_manager.update_person_comboboxes", "update_product_comboboxes"}));
}

TEST_F(InitialLoadTest, FlagSetSkipsRepairAndEmptyHistoryLogsNothing) {
    // Set before the load, so the row below keeps its label although its credit of 100 would
    // otherwise make it an incoming one.
    settings->set_setting("startup_history_fix_done_v1", "1");
    const std::string id = add_event("NAKiT iŞLEMi", 100, 0);
    make_window()._load_initial_data();
    EXPECT_EQ(type_of(id), "NAKiT iŞLEMi");

    SetUp();  // a fresh profile without history
    make_window()._load_initial_data();
    // The flag is stored even when there was nothing to repair, so later loads of this profile
    // skip the search; only the log message depends on rows having changed.
    EXPECT_EQ(settings->get_setting("startup_history_fix_done_v1").to_text(), "1");
    EXPECT_FALSE(logs.any_contains("otomatik olarak düzeltildi"));
}

TEST_F(InitialLoadTest, MissingPageErrorOfOneFillIsLoggedAndTheNextRuns) {
    auto& w = make_window();
    // A NotFoundError is caught around the single step, so the load reports that step as skipped
    // and goes on to the next one.
    w.register_ui_step(Step::crm_update_person_comboboxes,
                       [](const List&) { throw NotFoundError("no person combo"); });
    record_steps({"update_product_comboboxes"});
    w._load_initial_data();
    EXPECT_TRUE(logs.any_contains("Post-login UI call skipped (crm_manager.update_person_comboboxes): no person combo"));
    EXPECT_EQ(steps, std::vector<std::string>{"update_product_comboboxes"});
    EXPECT_FALSE(w._startup_phase);
}

TEST_F(InitialLoadTest, OtherFailureEndsTheLoadButStillClosesIt) {
    auto& w = make_window();
    // Unlike NotFoundError, this error is not skipped step by step: it ends the whole load and is
    // logged once as its failure. The phase and the depth must still be reset, or the window would
    // stay in its loading state.
    w.register_ui_step(Step::update_product_comboboxes, [](const List&) { throw DatabaseError("gone"); });
    w._load_initial_data();
    EXPECT_FALSE(w._startup_phase);
    EXPECT_EQ(w._loading_depth, 0);
    EXPECT_TRUE(logs.any_contains("Initial data load failed: gone"));
}

TEST_F(MainWindowTest, TheDocumentServiceComesBeforeTheWindowsLanguage) {
    // The window then loads the profile's language; the service, built
    // before, keeps the one active in the global settings at that moment.
    const std::string lang_dir = config::paths().lang_dir;
    // The same key has a different text in each file, so the value read shows which table was
    // loaded.
    varnek::test::write_file(lang_dir + "/EN.json", R"({"error": "Error EN"})");
    varnek::test::write_file(lang_dir + "/DE.json", R"({"error": "Fehler"})");
    config::set_global_setting("language", "EN");
    // A profile code wins over the global one, so the window resolves to DE and writes that to the
    // global setting. The service can answer "Error EN" only if it read its table before that.
    settings->settings.set("language", "DE");
    auto& w = make_window();
    ASSERT_TRUE(w.document_service);
    EXPECT_EQ(&w.document_service->data_manager, data_.get());
    EXPECT_EQ(&w.document_service->settings_manager, settings.get());
    EXPECT_EQ(w.document_service->profile_id, profile_id);
    EXPECT_EQ(w.document_service->lang.text("error", ""), "Error EN");
    EXPECT_EQ(w.lang().text("error", ""), "Fehler");
    // Both files are removed so that other tests resolving to EN or DE do not load these one-key
    // tables.
    std::filesystem::remove(lang_dir + "/EN.json");
    std::filesystem::remove(lang_dir + "/DE.json");

    // The print button and the Taxes tab have their controllers; without
    // the tab's tables a refresh touches nothing.
    ASSERT_TRUE(w.sale_documents);
    ASSERT_TRUE(w.tax_screen);
    w._refresh_taxes_ui();
    // No cart was filled, so the call must end in a single message to the user rather than a
    // document.
    w.counter_sale->_print_pos_invoice("Product", "Sale");  // the pages' print button
    // Stops the test here if no message was shown, since the next line reads the first one.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Cart is empty, document cannot be created.");
}

}  // namespace
}  // namespace varnek::ui::test
