// Change signals, the refresh wrapper, the general refresh per main tab
// and the area refreshers: which steps run, in which order, and what a
// failing step does.

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "main_window_fixture.h"
#include "ui/crm/crm_manager.h"

namespace varnek::ui::test {
namespace {

// Replaces the window's refresh steps with recorders that append each step's name, with its
// arguments in brackets, to steps. The tests then compare the list exactly, so a missing, extra or
// reordered step fails. A test that needs a failing step registers its own callback over the
// recorder, and that step then no longer appears in steps.
class RefreshTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        make_window();
        window->_startup_phase = false;
        // The finance controller's own steps are replaced by recorders.
        record_steps({"crm_manager.update_person_comboboxes", "crm_manager.update_person_list_display",
                      "crm_manager._update_new_accounts_tab_view", "crm_manager._update_excel_account_view",
                      "finance_manager.update_all_account_combos", "finance_manager.update_cash_transaction_display",
                      "finance_manager.update_card_transaction_display", "update_product_comboboxes",
                      "update_home_tab_display", "_update_calendar_markers", "_refresh_dashboard_widgets",
                      "_update_cart_display", "update_scheduled_transactions_display", "_update_generic_stock_list",
                      "_update_sold_barcodes_table", "update_depot_displays", "update_repair_list_display",
                      "report_manager._filter_report", "_populate_transfer_tab_combos", "_refresh_employee_list",
                      "_update_generic_product_definition_list", "_update_stock_movement_table"});
        // The dashboard's first fill, due on the first turn of the event
        // loop, is not part of the refreshes under test.
        QCoreApplication::processEvents();
        steps.clear();
    }
    // Switches the tab without a refresh of its own, then lowers the flag again. Otherwise the
    // switch could leave a queued refresh whose steps mix with those the test asks for.
    void select_tab(int index) {
        window->_startup_phase = true;  // no deferred refresh from the switch
        window->tabs->setCurrentIndex(index);
        window->_startup_phase = false;
    }
    // Returns what was recorded after the three picklist steps. With fewer than three records the
    // start is capped at the end of the list and the result is empty; a plain begin() + 3 would go
    // past it.
    std::vector<std::string> after_picklists() {
        return {steps.begin() + std::min<std::size_t>(3, steps.size()), steps.end()};
    }
};

TEST_F(RefreshTest, UpdateAllDisplaysRunsPicklistsThenTheCurrentTab) {
    using V = std::vector<std::string>;
    // Maps a main tab's index to the steps it adds after the picklists. Tab 1 redraws six carts,
    // three kinds times sale and purchase, while tab 7 adds nothing.
    const std::pair<int, V> cases[] = {
        {0, {"update_home_tab_display", "_update_calendar_markers", "_refresh_dashboard_widgets"}},
        {1,
         {"_update_cart_display(Product,Sale)", "_update_cart_display(Product,Purchase)",
          "_update_cart_display(Scrap,Sale)", "_update_cart_display(Scrap,Purchase)",
          "_update_cart_display(Ziynet,Sale)", "_update_cart_display(Ziynet,Purchase)"}},
        {2,
         {"finance_manager.update_cash_transaction_display", "finance_manager.update_card_transaction_display",
          "update_scheduled_transactions_display"}},
        {3,
         {"_update_generic_stock_list(Product)", "_update_generic_stock_list(Scrap)",
          "_update_generic_stock_list(Ziynet)", "_update_sold_barcodes_table", "update_depot_displays"}},
        {4, {"crm_manager.update_person_list_display", "crm_manager._update_new_accounts_tab_view"}},
        {5, {"update_repair_list_display"}},
        {6, {"report_manager._filter_report"}},
        {7, {}},
    };
    for (const auto& [tab, expected] : cases) {
        select_tab(tab);
        steps.clear();
        window->update_all_displays();
        EXPECT_EQ(V(steps.begin(), steps.begin() + 3),
                  (V{"crm_manager.update_person_comboboxes", "finance_manager.update_all_account_combos",
                     "update_product_comboboxes"}));
        EXPECT_EQ(after_picklists(), expected) << "tab " << tab;
        EXPECT_EQ(window->_loading_depth, 0);
    }
}

TEST_F(RefreshTest, CustomersTabWithPersonChosenRebuildsTheStatement) {
    auto* combo = new QComboBox(window.get());
    // The first item added to an empty, non-editable combo box becomes the current one, so the
    // window sees a chosen person. That adds the statement view between the person list and the
    // accounts view.
    combo->addItem("Ali");
    ASSERT_TRUE(window->page_set.put("acc_search_combo", combo));
    select_tab(4);
    window->update_all_displays();
    EXPECT_EQ(after_picklists(),
              (std::vector<std::string>{"crm_manager.update_person_list_display",
                                        "crm_manager._update_excel_account_view",
                                        "crm_manager._update_new_accounts_tab_view"}));
}

TEST_F(RefreshTest, FailingStepEndsUpdateAllDisplaysAfterHidingTheOverlay) {
    // This is the third picklist step, so the failure comes with the overlay up. The error must
    // still reach the caller, but only after the depth is back at 0; otherwise the dialog would
    // stay over the window.
    window->register_ui_step(Step::update_product_comboboxes, [](const List&) { throw DatabaseError("down"); });
    EXPECT_THROW(window->update_all_displays(), DatabaseError);
    EXPECT_EQ(window->_loading_depth, 0);
    EXPECT_FALSE(window->_loading_dialog);
}

TEST_F(RefreshTest, SafeUiCallSilencesStaleWidgetsAndLogsOtherErrors) {
    const auto errors = [this] {
        int n = 0;
        for (const LogRecord& r : logs.records()) n += r.level == LogLevel::Error;
        return n;
    };
    // A widget that has gone away leaves no Error record, while another exception is logged with
    // the label and its message. Neither of them leaves _safe_ui_call.
    window->_safe_ui_call("stale", [] { throw StaleWidgetError("gone"); });
    EXPECT_EQ(errors(), 0);
    window->_safe_ui_call("broken", [] { throw InvalidValueError("bad row"); });
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(logs.any_contains("UI refresh call failed (broken): bad row"));
}

TEST_F(RefreshTest, FinanceRefresherKeepsGoingAfterAFailingStep) {
    // Takes the recorder's place, so the failing step is missing from the list below while the
    // four others still run, in contrast to update_all_displays, where a failure ends the refresh.
    window->register_ui_step(Step::finance_update_cash_transaction_display,
                             [](const List&) { throw DatabaseError("x"); });
    window->refresh_cash_table();
    EXPECT_EQ(steps, (std::vector<std::string>{"finance_manager.update_card_transaction_display",
                                               "update_scheduled_transactions_display",
                                               "finance_manager.update_all_account_combos",
                                               "_populate_transfer_tab_combos"}));
}

TEST_F(RefreshTest, CrmRefresherNeedsTheController) {
    std::vector<std::string> crm_steps;
    // A second window is built by hand so that its controller can be taken away without touching
    // the fixture's window, which serves as the contrast below.
    auto bare = std::make_unique<VaridorAzazuZav>(profile, profile, std::nullopt, data_.get(), settings.get(),
                                                  tenant.get(), false, MainWindowOptions{nullptr, nullptr, false, nullptr, nullptr});
    bare->crm_manager_.reset();  // a window whose customer controller is absent
    // This step runs when a controller is present, as the list below shows. Its silence here means
    // that the refresher does nothing at all rather than just skipping the crm_manager steps.
    bare->register_ui_step(Step::populate_transfer_tab_combos, [&](const List&) { crm_steps.push_back("transfer"); });
    bare->refresh_current_account_table();
    EXPECT_TRUE(crm_steps.empty());

    window->refresh_current_account_table();
    EXPECT_EQ(steps, (std::vector<std::string>{"crm_manager.update_person_list_display",
                                               "crm_manager._update_new_accounts_tab_view",
                                               "crm_manager.update_person_comboboxes",
                                               "_populate_transfer_tab_combos"}));
}

TEST_F(RefreshTest, DataChangedReloadsDefinitionsOfTheGivenKind) {
    using V = std::vector<std::string>;
    // A payload naming a known kind reloads that kind alone. No payload, the unknown kind "Gold"
    // and a value that is not a map fall back to Product, Scrap and Ziynet. The product combos
    // follow once in each case.
    const std::pair<Value, V> cases[] = {
        {Map{{"action", "after_update"}, {"stock_type", "Scrap"}},
         {"_update_generic_product_definition_list(Scrap)", "update_product_comboboxes"}},
        {Value(),
         {"_update_generic_product_definition_list(Product)", "_update_generic_product_definition_list(Scrap)",
          "_update_generic_product_definition_list(Ziynet)", "update_product_comboboxes"}},
        {Map{{"stock_type", "Gold"}},
         {"_update_generic_product_definition_list(Product)", "_update_generic_product_definition_list(Scrap)",
          "_update_generic_product_definition_list(Ziynet)", "update_product_comboboxes"}},
        {Value("not a map"),
         {"_update_generic_product_definition_list(Product)", "_update_generic_product_definition_list(Scrap)",
          "_update_generic_product_definition_list(Ziynet)", "update_product_comboboxes"}},
    };
    for (const auto& [payload, expected] : cases) {
        steps.clear();
        window->_emit_data_changed("product_definitions", payload);
        EXPECT_EQ(steps, expected) << payload.to_text();
    }
    steps.clear();
    // A change of another data set must not touch the definitions, even with a valid kind in the
    // payload.
    window->_emit_data_changed("stock_items", Map{{"stock_type", "Scrap"}});
    EXPECT_TRUE(steps.empty());
}

TEST_F(RefreshTest, DataChangedDeliversAnEmptyMapForNoPayload) {
    // Starts as an empty Value, which is no map, so the checks hold only if the signal arrived and
    // carried a map.
    Value seen;
    QObject::connect(window.get(), &VaridorAzazuZav::data_changed,
                     [&](const QString&, const Value& payload) { seen = payload; });
    window->_emit_data_changed("product_definitions");
    EXPECT_TRUE(seen.is_map());
    EXPECT_TRUE(seen.as_map().empty());
}

TEST_F(RefreshTest, DataChangedHandlerFailureIsLogged) {
    window->register_ui_step(Step::update_generic_product_definition_list, [](const List&) { throw DatabaseError("x"); });
    // The error is caught on the way: it shows up in the log with the data set's name and does not
    // reach the code that announced the change.
    window->_emit_data_changed("product_definitions", Map{{"stock_type", "Product"}});
    EXPECT_TRUE(logs.any_contains("data_changed handler failed (product_definitions): x"));
}

TEST_F(RefreshTest, DashboardCardsRefreshOnlyOnTheDashboardAndAfterTheCaller) {
    select_tab(3);
    // On another tab the request is dropped, not kept for later: nothing is recorded even after
    // the event loop has turned.
    window->refresh_dashboard_cards();
    QCoreApplication::processEvents();
    EXPECT_TRUE(steps.empty());

    select_tab(0);
    window->refresh_dashboard_cards();
    EXPECT_TRUE(steps.empty());  // not during the call
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, (std::vector<std::string>{"update_home_tab_display", "_update_calendar_markers",
                                               "_refresh_dashboard_widgets"}));
}

TEST_F(RefreshTest, DefinitionTablesRunCombosDepotsServicesAndStaff) {
    // No services screen provides its steps, so the services page is left alone.
    window->reload_definition_tables();
    EXPECT_EQ(steps, (std::vector<std::string>{"crm_manager.update_person_comboboxes",
                                               "finance_manager.update_all_account_combos",
                                               "_populate_transfer_tab_combos", "update_depot_displays",
                                               "_refresh_employee_list"}));
}

TEST_F(RefreshTest, ServicesRefreshRebuildsOrReloadsTheTypePages) {
    record_steps({"services._refresh_tabs", "services._refresh_pages", "services._repaint_current"});
    // A change of the definitions rebuilds the type tabs, while a change of the services
    // themselves reloads the existing pages. The current page is repainted last in both cases.
    window->_refresh_services_ui("service_definitions", Map{});
    EXPECT_EQ(steps, (std::vector<std::string>{"services._refresh_tabs", "services._repaint_current"}));
    steps.clear();
    window->_refresh_services_ui("services", Map{});
    EXPECT_EQ(steps, (std::vector<std::string>{"services._refresh_pages", "services._repaint_current"}));
    steps.clear();
    // When reloading the pages fails, the window falls back to rebuilding the tabs. The list shows
    // _refresh_tabs in place of the failed step, and the repaint still follows.
    window->register_ui_step(Step::services_refresh_pages, [](const List&) { throw std::runtime_error("page gone"); });
    window->_refresh_services_ui("services", Map{});
    EXPECT_EQ(steps, (std::vector<std::string>{"services._refresh_tabs", "services._repaint_current"}));
}

TEST_F(RefreshTest, StockOperationsAlternateListAndMovementsPerKind) {
    // Each kind gets its list and then its movements before the next kind starts; the three shared
    // steps run once at the end.
    window->_refresh_stock_ops_ui();
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "_update_generic_stock_list(Product)", "_update_stock_movement_table(Product)",
                         "_update_generic_stock_list(Scrap)", "_update_stock_movement_table(Scrap)",
                         "_update_generic_stock_list(Ziynet)", "_update_stock_movement_table(Ziynet)",
                         "_update_sold_barcodes_table", "update_depot_displays", "_populate_transfer_tab_combos"}));
}

TEST_F(RefreshTest, DefinitionReloadUpdatesButtonsOnlyWhereAFormExists) {
    auto* table = new QTableWidget(2, 1, window.get());
    table->setItem(0, 0, new QTableWidgetItem("a"));
    auto* update = new QPushButton(window.get());
    auto* del = new QPushButton(window.get());
    auto& scrap = window->page_set.stock->stock_widgets["Scrap"];
    // The same table plays both the form and the table inside it, since the window looks its parts
    // up by these keys.
    scrap["def_form"] = table;
    scrap["def_form.table"] = table;
    scrap["def_form.update_btn"] = update;
    scrap["def_form.delete_btn"] = del;
    window->_reload_product_definition_models("Scrap");
    EXPECT_FALSE(update->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    table->selectRow(0);
    window->_reload_product_definition_models("Scrap");
    EXPECT_TRUE(update->isEnabled());
    EXPECT_TRUE(del->isEnabled());
}

}  // namespace
}  // namespace varnek::ui::test

namespace varnek::ui::test {
namespace {

// Uses the base fixture because RefreshTest would put recorders in the way; here the steps have
// just what the built window provides.
TEST_F(MainWindowTest, AStepNoPageProvidesIsLoggedOnceAndTheRefreshGoesOn) {
    make_window();
    int product_combos = 0;
    window->register_ui_step(Step::update_product_comboboxes, [&](const List&) { ++product_combos; });
    // The cloud screens that start the sync worker are not built here.
    for (int i = 0; i < 3; ++i) {
        window->run_step(Step::start_sync_worker);
        window->update_all_displays();
    }
    EXPECT_EQ(product_combos, 3);
    int warned = 0;
    for (const LogRecord& r : logs.records())
        warned += r.level == LogLevel::Warning &&
                  r.message == "No page provides the refresh step _start_sync_worker";
    // Three runs, one warning: the message is given once per step and not once per call.
    EXPECT_EQ(warned, 1);
}

}  // namespace
}  // namespace varnek::ui::test
