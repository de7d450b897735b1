// The page registry, the two change signals, the refresh entry points and
// the area refreshers.

#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

#include "ui/main_window/main_window.h"
#include "ui/server_watch.h"

namespace varnek::ui {

namespace {

const std::vector<std::string>& STOCK_TYPES() {
    static const std::vector<std::string> types{"Product", "Scrap", "Ziynet"};
    return types;
}

}  // namespace

// ---- registry ----------------------------------------------------------------

void VaridorAzazuZav::register_widget(const std::string& name, QWidget* w) { widgets_[name] = w; }

bool VaridorAzazuZav::has_widget_name(const std::string& name) const { return widgets_.contains(name); }

QWidget* VaridorAzazuZav::widget(const std::string& name) const {
    const auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second.data();
}

void VaridorAzazuZav::register_ui_step(const std::string& name, UiStep step) { ui_steps_[name] = std::move(step); }

bool VaridorAzazuZav::has_ui_step(const std::string& name) const { return ui_steps_.contains(name); }

void VaridorAzazuZav::run_step(const std::string& name, const List& args) {
    const auto it = ui_steps_.find(name);
    if (it == ui_steps_.end()) return;
    const UiStep step = it->second;  // a step may register others
    step(args);
}

bool VaridorAzazuZav::holds(const std::string& controller) const {
    if (controller == "finance_manager") return finance_manager_ != nullptr;
    if (controller == "crm_manager") return crm_manager_ != nullptr;
    const std::string prefix = controller + ".";
    const auto it = ui_steps_.lower_bound(prefix);
    return it != ui_steps_.end() && it->first.starts_with(prefix);
}

// ---- signals -------------------------------------------------------------------

void VaridorAzazuZav::_emit_data_changed(const std::string& key, const Value& payload) {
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
        if (tabs && tabs->currentIndex() == 0)
            QTimer::singleShot(0, this, [this] { _refresh_dashboard_if_visible(); });
    } catch (const std::exception& e) {
        main_window_logger().exception("transaction_complete handler failed (" + source + "): " + e.what(), e);
    }
}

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

void VaridorAzazuZav::_safe_ui_call(const std::string& step, const List& args) {
    _safe_ui_call(step, [&] { run_step(step, args); });
}

// ---- general refresh -------------------------------------------------------------

void VaridorAzazuZav::update_all_displays(bool show_loading) {
    main_window_logger().info("Updating all application displays (Safe Mode).");
    if (show_loading) _show_loading("Veriler okunuyor...");
    const auto step = [this](const std::string& name, const List& args = {}) {
        run_step(name, args);
        _pulse_ui();
    };
    try {
        if (holds("crm_manager")) run_step("crm_manager.update_person_comboboxes");
        _pulse_ui();
        if (holds("finance_manager")) run_step("finance_manager.update_all_account_combos");
        _pulse_ui();
        step("update_product_comboboxes");
        switch (tabs ? tabs->currentIndex() : -1) {
        case 0:
            _refresh_dashboard_if_visible();
            _pulse_ui();
            break;
        case 1:
            for (const std::string& type : STOCK_TYPES())
                for (const char* direction : {"Sale", "Purchase"}) step("_update_cart_display", {type, direction});
            break;
        case 2:
            if (holds("finance_manager")) {
                step("finance_manager.update_cash_transaction_display");
                step("finance_manager.update_card_transaction_display");
            }
            step("update_scheduled_transactions_display");
            break;
        case 3:
            for (const std::string& type : STOCK_TYPES()) step("_update_generic_stock_list", {type});
            step("_update_sold_barcodes_table");
            step("update_depot_displays");
            break;
        case 4:
            if (holds("crm_manager")) {
                step("crm_manager.update_person_list_display");
                auto* combo = widget_as<QComboBox>("acc_search_combo");
                if (combo && !combo->currentText().isEmpty()) step("crm_manager._update_excel_account_view");
                step("crm_manager._update_new_accounts_tab_view");
            }
            break;
        case 5:
            step("update_repair_list_display");
            break;
        case 6:
            if (holds("report_manager")) step("report_manager._filter_report");
            break;
        default:
            break;
        }
    } catch (...) {
        if (show_loading) _hide_loading();
        throw;
    }
    if (show_loading) _hide_loading();
}

void VaridorAzazuZav::update_all_displays_full() {
    main_window_logger().info("Full update of all application displays.");
    if (holds("crm_manager")) run_step("crm_manager.update_person_comboboxes");
    if (holds("finance_manager")) run_step("finance_manager.update_all_account_combos");
    run_step("update_home_tab_display");
    for (const std::string& type : STOCK_TYPES()) run_step("_update_generic_stock_list", {type});
    for (const std::string& type : STOCK_TYPES()) run_step("_update_generic_product_definition_list", {type});
    if (holds("crm_manager")) {
        run_step("crm_manager.update_person_list_display");
        run_step("crm_manager._update_excel_account_view");
    }
    run_step("update_repair_list_display");
    if (holds("finance_manager")) {
        run_step("finance_manager.update_cash_transaction_display");
        run_step("finance_manager.update_card_transaction_display");
    }
    run_step("update_depot_displays");
    run_step("update_scheduled_transactions_display");
    run_step("update_product_comboboxes");
    for (const std::string& type : STOCK_TYPES())
        for (const char* direction : {"Sale", "Purchase"}) run_step("_update_cart_display", {type, direction});
    if (holds("report_manager")) run_step("report_manager._filter_report");
    run_step("_update_calendar_markers");
}

// ---- public refreshers --------------------------------------------------------------

void VaridorAzazuZav::refresh_staff_table() { _refresh_staff_ui(); }
void VaridorAzazuZav::refresh_current_account_table() { _refresh_crm_ui(); }
void VaridorAzazuZav::refresh_cash_table() { _refresh_finance_ui(); }
void VaridorAzazuZav::reload_definition_tables() { refresh_definition_tables(); }

void VaridorAzazuZav::refresh_definition_tables() {
    reload_related_combos();
    _safe_ui_call("update_depot_displays");
    _refresh_services_ui("service_definitions", Map{});
    _refresh_staff_ui();
}

void VaridorAzazuZav::reload_related_combos() {
    if (holds("crm_manager")) _safe_ui_call("crm_manager.update_person_comboboxes");
    if (holds("finance_manager")) _safe_ui_call("finance_manager.update_all_account_combos");
    _safe_ui_call("_populate_transfer_tab_combos");
}

void VaridorAzazuZav::refresh_dashboard_cards() { dispatch_transaction_complete("refresh_dashboard_cards", Map{}); }

void VaridorAzazuZav::refresh_account_balances() {
    if (holds("finance_manager")) {
        _safe_ui_call("finance_manager.update_cash_transaction_display");
        _safe_ui_call("finance_manager.update_card_transaction_display");
    }
    auto* combo = widget_as<QComboBox>("acc_search_combo");
    if (holds("crm_manager") && combo && !combo->currentText().isEmpty())
        _safe_ui_call("crm_manager._update_excel_account_view");
}

// ---- area refreshers ------------------------------------------------------------------

void VaridorAzazuZav::_refresh_dashboard_if_visible() {
    if (!tabs || tabs->currentIndex() != 0) return;
    for (const char* s : {"update_home_tab_display", "_update_calendar_markers", "_refresh_dashboard_widgets"})
        _safe_ui_call(s);
}

void VaridorAzazuZav::_refresh_tools_if_visible() {
    if (!tabs || tabs->currentIndex() != 6) return;
    if (holds("report_manager")) _safe_ui_call("report_manager._filter_report");
}

void VaridorAzazuZav::_refresh_crm_ui() {
    if (!holds("crm_manager")) return;
    _safe_ui_call("crm_manager.update_person_list_display");
    _safe_ui_call("crm_manager._update_new_accounts_tab_view");
    auto* combo = widget_as<QComboBox>("acc_search_combo");
    if (combo && !combo->currentText().isEmpty()) _safe_ui_call("crm_manager._update_excel_account_view");
    _safe_ui_call("crm_manager.update_person_comboboxes");
    _safe_ui_call("_populate_transfer_tab_combos");
    _safe_repaint(widget("person_table"));
}

void VaridorAzazuZav::_refresh_finance_ui() {
    if (!holds("finance_manager")) return;
    for (const char* s : {"finance_manager.update_cash_transaction_display",
                          "finance_manager.update_card_transaction_display", "update_scheduled_transactions_display",
                          "finance_manager.update_all_account_combos", "_populate_transfer_tab_combos"})
        _safe_ui_call(s);
    for (const char* w : {"cash_transaction_table", "card_transaction_table", "scheduled_transactions_table"})
        _safe_repaint(widget(w));
}

void VaridorAzazuZav::_refresh_scheduled_transactions_ui() {
    _safe_ui_call("update_scheduled_transactions_display");
    _safe_ui_call("_update_calendar_markers");
    _safe_repaint(widget("scheduled_transactions_table"));
}

void VaridorAzazuZav::_refresh_repairs_ui() {
    _safe_ui_call("update_repair_list_display");
    _safe_repaint(widget("repair_table"));
}

void VaridorAzazuZav::_refresh_staff_ui() {
    _safe_ui_call("_refresh_employee_list");
    _safe_repaint(widget("emp_list"));
}

// The services widget and its service-type pages are screens of their own;
// they take part through the steps they register: "services._refresh_tabs"
// rebuilds the type pages, "services._refresh_pages" reloads each page's
// customers and jobs, "services._repaint_current" repaints the current
// page's table. The shell only finds whether a services widget exists.
void VaridorAzazuZav::_refresh_services_ui(const std::string& key, const Value&) {
    if (!qobject_cast<QTabWidget*>(widget("services_tab_widget")) || !has_ui_step("services._refresh_tabs")) return;
    if (key == "service_definitions") {
        _safe_ui_call("services._refresh_tabs");
    } else {
        try {
            run_step("services._refresh_pages");
        } catch (...) {
            _safe_ui_call("services._refresh_tabs");
        }
    }
    try {
        run_step("services._repaint_current");
    } catch (...) {
        // a repaint is cosmetic
    }
}

void VaridorAzazuZav::_refresh_stock_ops_ui() {
    for (const std::string& type : STOCK_TYPES()) {
        _safe_ui_call("_update_generic_stock_list", List{type});
        _safe_ui_call("_update_stock_movement_table", List{type});
    }
    for (const char* s : {"_update_sold_barcodes_table", "update_depot_displays", "_populate_transfer_tab_combos"})
        _safe_ui_call(s);
    for (const std::string& type : STOCK_TYPES()) {
        const auto it = stock_widgets.find(type);
        if (it == stock_widgets.end()) continue;
        for (const char* name : {"stock_table", "movement_table"}) {
            const auto w = it->second.find(name);
            if (w != it->second.end()) _safe_repaint(qobject_cast<QWidget*>(w->second.data()));
        }
    }
    _safe_repaint(widget("depot_content_table"));
}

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
    const bool one = stock_type && std::find(all.begin(), all.end(), *stock_type) != all.end();
    const std::vector<std::string> types = one ? std::vector<std::string>{*stock_type} : all;
    for (const std::string& type : types) {
        run_step("_update_generic_product_definition_list", {type});
        const auto it = stock_widgets.find(type);
        if (it != stock_widgets.end() && it->second.contains("def_form")) _update_product_def_button_states(type);
    }
    run_step("update_product_comboboxes");
}

}  // namespace varnek::ui
