// The page registry, the two change signals, the refresh entry points and
// the area refreshers.

#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

#include "ui/main_window/main_window.h"
#include "ui/server_watch.h"

namespace varnek::ui {

namespace {

// The texts serve both as arguments to the stock steps and as keys into stock_widgets, so they
// must match those keys exactly. The list is built once, on first use.
const std::vector<std::string>& STOCK_TYPES() {
    static const std::vector<std::string> types{"Product", "Scrap", "Ziynet"};
    return types;
}

}  // namespace

// ---- signals -------------------------------------------------------------------

void VaridorAzazuZav::_emit_data_changed(const std::string& key, const Value& payload) {
    // A null or empty payload is sent as an empty map, so a handler can ask for keys without
    // meeting null; any other value passes unchanged. Errors are logged and not passed on, so the
    // caller carries on.
    try {
        const bool empty = payload.is_null() || (payload.is_map() && payload.as_map().empty());
        emit data_changed(QString::fromStdString(key), empty ? Value(Map{}) : payload);
    } catch (const std::exception& e) {
        main_window_logger().error("Failed to emit data_changed (" + key + "): " + e.what());
    }
}

void VaridorAzazuZav::dispatch_transaction_complete(const std::string& source, const Value& payload) {
    try {
        const bool empty = payload.is_null() || (payload.is_map() && payload.as_map().empty());
        emit transaction_complete(QString::fromStdString(source), empty ? Value(Map{}) : payload);
    } catch (const std::exception& e) {
        main_window_logger().error("Failed to emit transaction_complete (" + source + "): " + e.what());
    }
}

// Reacts to "product_definitions" alone. A payload without "stock_type", such as the empty map
// that _emit_data_changed sends for null, leaves stock_type unset, and the reload then covers all
// kinds.
void VaridorAzazuZav::_on_data_changed(const std::string& key, const Value& payload) {
    try {
        if (key != "product_definitions") return;
        std::optional<std::string> stock_type;
        if (payload.is_map() && payload.as_map().contains("stock_type"))
            stock_type = payload.as_map().get("stock_type").to_text();
        _reload_product_definition_models(stock_type);
    } catch (const std::exception& e) {
        main_window_logger().exception("data_changed handler failed (" + key + "): " + e.what(), e);
    }
}

void VaridorAzazuZav::_on_transaction_complete(const std::string& source, const Value&) {
    try {
        // The refresh is queued, not run here, so the code that emitted the signal is not held up
        // by it. The tab can change before it runs, which is why _refresh_dashboard_if_visible
        // tests the index again.
        if (tabs && tabs->currentIndex() == 0)
            QTimer::singleShot(0, this, [this] { _refresh_dashboard_if_visible(); });
    } catch (const std::exception& e) {
        main_window_logger().exception("transaction_complete handler failed (" + source + "): " + e.what(), e);
    }
}

// Runs one refresh step so that its failure cannot stop the steps after it. A vanished widget is
// passed over in silence, a standard exception is logged and handed to notice_database_error, and
// anything else is only logged. run_step called directly has none of this and throws to its
// caller.
void VaridorAzazuZav::_safe_ui_call(const std::string& label, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const StaleWidgetError&) {
        // The widget went away under the step; the next refresh rebuilds it.
    } catch (const std::exception& e) {
        main_window_logger().exception("UI refresh call failed (" + label + "): " + e.what(), e);
        notice_database_error(e);
    } catch (...) {
        main_window_logger().error("UI refresh call failed (" + label + "): unknown error");
    }
}

void VaridorAzazuZav::_safe_ui_call(Step step, const List& args) {
    _safe_ui_call(step_name(step), [&] { run_step(step, args); });
}

// ---- general refresh -------------------------------------------------------------

void VaridorAzazuZav::update_all_displays(bool show_loading) {
    // Refreshes the shared combo boxes and then just the displays of the current tab. Apart from
    // the dashboard steps, which are guarded one by one, the first failing step ends the refresh
    // and its exception reaches the caller.
    main_window_logger().info("Updating all application displays (Safe Mode).");
    if (show_loading) _show_loading("Veriler okunuyor...");
    // Pending events are handled after each step, so the window and the loading overlay keep
    // repainting during a long refresh.
    const auto step = [this](Step name, const List& args = {}) {
        run_step(name, args);
        _pulse_ui();
    };
    try {
        if (crm_manager_) run_step(Step::crm_update_person_comboboxes);
        _pulse_ui();
        if (finance_manager_) run_step(Step::finance_update_all_account_combos);
        _pulse_ui();
        step(Step::update_product_comboboxes);
        // The tab is read once, so a switch made by the user during a later step does not change
        // which displays this run refreshes. A missing tab widget gives -1 and falls to the
        // default case, which does nothing.
        switch (tabs ? tabs->currentIndex() : -1) {
        case 0:
            _refresh_dashboard_if_visible();
            _pulse_ui();
            break;
        case 1:
            // Three stock types with two directions each make six carts to redraw.
            for (const std::string& type : STOCK_TYPES())
                for (const char* direction : {"Sale", "Purchase"}) step(Step::update_cart_display, {type, direction});
            break;
        case 2:
            if (finance_manager_) {
                step(Step::finance_update_cash_transaction_display);
                step(Step::finance_update_card_transaction_display);
            }
            step(Step::update_scheduled_transactions_display);
            break;
        case 3:
            for (const std::string& type : STOCK_TYPES()) step(Step::update_generic_stock_list, {type});
            step(Step::update_sold_barcodes_table);
            step(Step::update_depot_displays);
            break;
        case 4:
            if (crm_manager_) {
                step(Step::crm_update_person_list_display);
                auto* combo = held(page_set.customer, &CustomerPage::acc_search_combo);
                // The account view depends on the search text, so it is skipped while the box is
                // empty.
                if (combo && !combo->currentText().isEmpty()) step(Step::crm_update_excel_account_view);
                step(Step::crm_update_new_accounts_tab_view);
            }
            break;
        case 5:
            step(Step::update_repair_list_display);
            break;
        case 6:
            // This step is asked for first because it may not be registered.
            if (has_ui_step(Step::report_filter_report)) step(Step::report_filter_report);
            break;
        default:
            break;
        }
    } catch (...) {
        // The hide has to happen on this path too; otherwise the depth from _show_loading would
        // stay raised and the overlay would not close. The exception is then passed on unchanged.
        if (show_loading) _hide_loading();
        throw;
    }
    if (show_loading) _hide_loading();
}

// Covers the areas whatever tab is current, without the overlay and without handling events in
// between. The steps are not guarded, so an exception reaches the caller and the steps after it do
// not run.
void VaridorAzazuZav::update_all_displays_full() {
    main_window_logger().info("Full update of all application displays.");
    if (crm_manager_) run_step(Step::crm_update_person_comboboxes);
    if (finance_manager_) run_step(Step::finance_update_all_account_combos);
    run_step(Step::update_home_tab_display);
    for (const std::string& type : STOCK_TYPES()) run_step(Step::update_generic_stock_list, {type});
    for (const std::string& type : STOCK_TYPES()) run_step(Step::update_generic_product_definition_list, {type});
    if (crm_manager_) {
        run_step(Step::crm_update_person_list_display);
        run_step(Step::crm_update_excel_account_view);
    }
    run_step(Step::update_repair_list_display);
    if (finance_manager_) {
        run_step(Step::finance_update_cash_transaction_display);
        run_step(Step::finance_update_card_transaction_display);
    }
    run_step(Step::update_depot_displays);
    run_step(Step::update_scheduled_transactions_display);
    run_step(Step::update_product_comboboxes);
    for (const std::string& type : STOCK_TYPES())
        for (const char* direction : {"Sale", "Purchase"}) run_step(Step::update_cart_display, {type, direction});
    if (has_ui_step(Step::report_filter_report)) run_step(Step::report_filter_report);
    run_step(Step::update_calendar_markers);
}

// ---- public refreshers --------------------------------------------------------------

void VaridorAzazuZav::refresh_staff_table() { _refresh_staff_ui(); }
void VaridorAzazuZav::refresh_current_account_table() { _refresh_crm_ui(); }
void VaridorAzazuZav::refresh_cash_table() { _refresh_finance_ui(); }
void VaridorAzazuZav::reload_definition_tables() { refresh_definition_tables(); }

// The key "service_definitions" makes _refresh_services_ui rebuild the service tabs; another key
// would only reload the existing pages.
void VaridorAzazuZav::refresh_definition_tables() {
    reload_related_combos();
    _safe_ui_call(Step::update_depot_displays);
    _refresh_services_ui("service_definitions", Map{});
    _refresh_staff_ui();
}

// The person and account combo boxes need their managers and are skipped without them; the
// transfer tab's combo boxes are filled in either case.
void VaridorAzazuZav::reload_related_combos() {
    if (crm_manager_) _safe_ui_call(Step::crm_update_person_comboboxes);
    if (finance_manager_) _safe_ui_call(Step::finance_update_all_account_combos);
    _safe_ui_call(Step::populate_transfer_tab_combos);
}

// Goes through the signal instead of refreshing directly. _on_transaction_complete only queues its
// refresh, and only on the home tab, so the cards are not yet redrawn when this returns.
void VaridorAzazuZav::refresh_dashboard_cards() { dispatch_transaction_complete("refresh_dashboard_cards", Map{}); }

void VaridorAzazuZav::refresh_account_balances() {
    if (finance_manager_) {
        _safe_ui_call(Step::finance_update_cash_transaction_display);
        _safe_ui_call(Step::finance_update_card_transaction_display);
    }
    // The search box may be missing or empty, and in both cases there is no account view to
    // refresh.
    auto* combo = held(page_set.customer, &CustomerPage::acc_search_combo);
    if (crm_manager_ && combo && !combo->currentText().isEmpty())
        _safe_ui_call(Step::crm_update_excel_account_view);
}

// ---- area refreshers ------------------------------------------------------------------

void VaridorAzazuZav::_refresh_dashboard_if_visible() {
    // Tested here because callers may queue this method and the tab can change before it runs. The
    // three steps are guarded separately, so one that fails does not hold back the next.
    if (!tabs || tabs->currentIndex() != 0) return;
    for (const Step s : {Step::update_home_tab_display, Step::update_calendar_markers, Step::refresh_dashboard_widgets})
        _safe_ui_call(s);
}

void VaridorAzazuZav::_refresh_tools_if_visible() {
    // Index 6 is the tab whose case in update_all_displays runs the same report step.
    if (!tabs || tabs->currentIndex() != 6) return;
    if (has_ui_step(Step::report_filter_report)) _safe_ui_call(Step::report_filter_report);
}

// Does nothing without the CRM manager. The repaint comes last, after the steps that reload the
// person list, so that it shows the new rows.
void VaridorAzazuZav::_refresh_crm_ui() {
    if (!crm_manager_) return;
    _safe_ui_call(Step::crm_update_person_list_display);
    _safe_ui_call(Step::crm_update_new_accounts_tab_view);
    auto* combo = held(page_set.customer, &CustomerPage::acc_search_combo);
    if (combo && !combo->currentText().isEmpty()) _safe_ui_call(Step::crm_update_excel_account_view);
    _safe_ui_call(Step::crm_update_person_comboboxes);
    _safe_ui_call(Step::populate_transfer_tab_combos);
    _safe_repaint(held(page_set.customer, &CustomerPage::person_table));
}

void VaridorAzazuZav::_refresh_finance_ui() {
    if (!finance_manager_) return;
    for (const Step s : {Step::finance_update_cash_transaction_display, Step::finance_update_card_transaction_display,
                         Step::update_scheduled_transactions_display, Step::finance_update_all_account_combos,
                         Step::populate_transfer_tab_combos})
        _safe_ui_call(s);
    // The braced list needs one common element type, so the three table members must all be
    // declared with the same pointer type.
    for (auto member : {&FinancePage::cash_transaction_table, &FinancePage::card_transaction_table,
                        &FinancePage::scheduled_transactions_table})
        _safe_repaint(held(page_set.finance, member));
}

// Adds the calendar markers, which _refresh_finance_ui leaves out, and also works without a
// finance manager.
void VaridorAzazuZav::_refresh_scheduled_transactions_ui() {
    _safe_ui_call(Step::update_scheduled_transactions_display);
    _safe_ui_call(Step::update_calendar_markers);
    _safe_repaint(held(page_set.finance, &FinancePage::scheduled_transactions_table));
}

void VaridorAzazuZav::_refresh_repairs_ui() {
    _safe_ui_call(Step::update_repair_list_display);
    _safe_repaint(held(page_set.services, &ServicesPage::repair_table));
}

void VaridorAzazuZav::_refresh_staff_ui() {
    _safe_ui_call(Step::refresh_employee_list);
    _safe_repaint(held(page_set.settings, &SettingsPage::emp_list));
}

// The services widget and its service-type pages are screens of their own;
// they take part through the steps they register: "services._refresh_tabs"
// rebuilds the type pages, "services._refresh_pages" reloads each page's
// customers and jobs, "services._repaint_current" repaints the current
// page's table. The shell only finds whether the services page exists.
void VaridorAzazuZav::_refresh_services_ui(const std::string& key, const Value&) {
    // Both conditions are needed: the page can exist before its steps are registered, and a
    // registered step has nothing to refresh without the page.
    if (!page_set.services || !has_ui_step(Step::services_refresh_tabs)) return;
    if (key == "service_definitions") {
        _safe_ui_call(Step::services_refresh_tabs);
    } else {
        try {
            // Called through run_step, not _safe_ui_call, which would swallow the exception and so
            // keep the fallback from running. If reloading the pages fails, the tabs are rebuilt
            // instead, and that second attempt is guarded.
            run_step(Step::services_refresh_pages);
        } catch (...) {
            _safe_ui_call(Step::services_refresh_tabs);
        }
    }
    // Caught in silence here, where _safe_ui_call would write a log entry for a failed repaint.
    try {
        run_step(Step::services_repaint_current);
    } catch (...) {
        // a repaint is cosmetic
    }
}

// First reloads the lists and tables, each step guarded on its own, and then repaints the tables
// that exist. A kind without an entry in stock_widgets is still reloaded and only misses the
// repaint.
void VaridorAzazuZav::_refresh_stock_ops_ui() {
    for (const std::string& type : STOCK_TYPES()) {
        _safe_ui_call(Step::update_generic_stock_list, List{type});
        _safe_ui_call(Step::update_stock_movement_table, List{type});
    }
    for (const Step s : {Step::update_sold_barcodes_table, Step::update_depot_displays,
                         Step::populate_transfer_tab_combos})
        _safe_ui_call(s);
    for (const std::string& type : STOCK_TYPES()) {
        if (!page_set.stock) break;
        const auto& stock_widgets = page_set.stock->stock_widgets;
        // Looks up with find on a const reference, so a missing kind or table adds no empty entry,
        // as operator[] would.
        const auto it = stock_widgets.find(type);
        if (it == stock_widgets.end()) continue;
        for (const char* name : {"stock_table", "movement_table"}) {
            const auto w = it->second.find(name);
            if (w != it->second.end()) _safe_repaint(qobject_cast<QWidget*>(w->second.data()));
        }
    }
    _safe_repaint(held(page_set.stock, &StockPage::depot_content_table));
}

// Leaves out the product definition lists and the product combo boxes, which
// _reload_product_definition_models refreshes. The key "services" selects the reload of the
// service pages, not the rebuild of their tabs.
void VaridorAzazuZav::_refresh_all_non_product_ui() {
    _refresh_crm_ui();
    _refresh_finance_ui();
    _refresh_scheduled_transactions_ui();
    _refresh_repairs_ui();
    _refresh_services_ui("services", Map{});
    _refresh_staff_ui();
    _refresh_stock_ops_ui();
}

void VaridorAzazuZav::_reload_product_definition_models(const std::optional<std::string>& stock_type) {
    const auto& all = STOCK_TYPES();
    // A known kind limits the reload to that kind: "Scrap" gives one list. An unset or unknown
    // kind reloads all three, so a wrong name costs time but leaves no list out of date.
    const bool one = stock_type && std::find(all.begin(), all.end(), *stock_type) != all.end();
    const std::vector<std::string> types = one ? std::vector<std::string>{*stock_type} : all;
    for (const std::string& type : types) {
        run_step(Step::update_generic_product_definition_list, {type});
        if (!page_set.stock) continue;
        const auto& stock_widgets = page_set.stock->stock_widgets;
        const auto it = stock_widgets.find(type);
        // Runs after the list is reloaded, so the buttons follow the selection that is left. The
        // test for the entry comes first because the button method uses operator[] and would add
        // empty entries.
        if (it != stock_widgets.end() && it->second.contains("def_form")) _update_product_def_button_states(type);
    }
    // Comes once, after the lists of all chosen kinds. The steps in this method are not guarded;
    // on the way through _on_data_changed, that method catches and logs their errors.
    run_step(Step::update_product_comboboxes);
}

}  // namespace varnek::ui
