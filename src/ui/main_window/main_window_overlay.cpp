// The loading overlay, event pulses, repaints, status notices and the
// row-action button states.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QStatusBar>
#include <QTableWidget>

#include "modules/crm/debt_manager.h"
#include "ui/main_window/loading_dialog.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {

namespace {

// Calls on the busy dialog are cosmetic: they never fail the caller.
template <typename F>
void quietly(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

bool has_selection(QWidget* table) {
    auto* t = qobject_cast<QTableWidget*>(table);
    return t && !t->selectedItems().isEmpty();
}

void enable_all(std::initializer_list<QWidget*> buttons, bool on) {
    for (QWidget* b : buttons)
        if (b) b->setEnabled(on);
}

}  // namespace

void VaridorAzazuZav::_show_loading(const std::string& message) {
    ++_loading_depth;
    if (_loading_depth > 1) {
        if (_loading_dialog) quietly([&] { _loading_dialog->set_message(message); });
        _pulse_ui();
        return;
    }
    if (LoadingDialog* visible = _find_visible_loading_dialog()) {
        _loading_dialog = visible;
        _loading_owns_dialog = false;
        quietly([&] { visible->set_message(message); });
    } else {
        auto* dialog = new LoadingDialog(message, this);
        _loading_dialog = dialog;
        _loading_owns_dialog = true;
        quietly([&] {
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        });
    }
    _pulse_ui();
}

void VaridorAzazuZav::_hide_loading() {
    if (_loading_depth <= 0) {
        _loading_depth = 0;
        return;
    }
    --_loading_depth;
    if (_loading_depth > 0) {
        _pulse_ui();
        return;
    }
    QPointer<LoadingDialog> dialog = _loading_dialog;
    const bool owned = _loading_owns_dialog;
    _loading_dialog = nullptr;
    _loading_owns_dialog = false;
    if (owned && dialog) quietly([&] {
            dialog->close();
            dialog->deleteLater();
        });
    _pulse_ui();
}

LoadingDialog* VaridorAzazuZav::_find_visible_loading_dialog() {
    for (LoadingDialog* d : findChildren<LoadingDialog*>())
        if (d->isVisible()) return d;
    return nullptr;
}

void VaridorAzazuZav::_pulse_ui() {
    quietly([] { QApplication::processEvents(); });
}

void VaridorAzazuZav::_safe_repaint(QWidget* widget) {
    if (!widget) return;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->update();
    else
        widget->update();
}

void VaridorAzazuZav::_show_status_message(const std::string& message, int timeout_ms) {
    statusBar()->showMessage(QString::fromStdString(message), timeout_ms);
    main_window_logger().info("Status message: " + message);
}

// ---- button states -----------------------------------------------------------

void VaridorAzazuZav::_update_transaction_button_states(QWidget* edit_btn, QWidget* delete_btn, QWidget* table) {
    enable_all({edit_btn, delete_btn}, has_selection(table));
}

void VaridorAzazuZav::_update_stock_button_states(const std::string& stock_type) {
    auto& w = stock_widgets[stock_type];
    const auto get = [&](const char* n) { return qobject_cast<QWidget*>(w[n].data()); };
    enable_all({get("delete_stock_btn"), get("update_price_btn")}, has_selection(get("stock_table")));
}

// The definitions form's widgets sit in the stock type's entry as
// "def_form.table", "def_form.update_btn" and "def_form.delete_btn".
void VaridorAzazuZav::_update_product_def_button_states(const std::string& stock_type) {
    auto& w = stock_widgets[stock_type];
    const auto get = [&](const char* n) { return qobject_cast<QWidget*>(w[n].data()); };
    enable_all({get("def_form.update_btn"), get("def_form.delete_btn")}, has_selection(get("def_form.table")));
}

void VaridorAzazuZav::_update_repair_button_states() {
    enable_all({widget("repair_change_status_btn"), widget("repair_deliver_collect_btn"), widget("repair_delete_btn")},
               has_selection(widget("repair_table")));
    run_step("_repair_record_selected");
}

void VaridorAzazuZav::_update_scheduled_transaction_button_states() {
    auto* table = widget_as<QTableWidget>("scheduled_transactions_table");
    const bool selected = has_selection(table);
    enable_all({widget("st_edit_btn"), widget("st_delete_btn")}, selected);
    bool pending = false;
    if (selected) {
        const QTableWidgetItem* status = table->item(table->currentRow(), 6);
        pending = status && status->text().toStdString() == lang_["status_pending"].to_text();
    }
    enable_all({widget("st_complete_btn")}, selected && pending);
}

void VaridorAzazuZav::_update_accounts_button_states() {
    for (const char* kind : {"receivable", "payable"}) {
        const std::string k = kind;
        auto* table = widget_as<QTableWidget>(k + "s_table");
        bool selected = has_selection(table);
        bool paid = true;
        if (selected) {
            const QTableWidgetItem* key = table->item(table->currentRow(), 0);
            if (!key) {
                selected = false;
            } else if (auto debt = debt_manager_->find_by_id(key->data(Qt::UserRole).toString().toStdString())) {
                paid = debt->get("is_paid").truthy();
            }
        }
        enable_all({widget("process_" + k + "_btn")}, selected && !paid);
        enable_all({widget("edit_" + k + "_btn"), widget("delete_" + k + "_btn")}, selected);
    }
}

void VaridorAzazuZav::_update_depot_button_states() { run_step("_update_depot_manage_buttons"); }

}  // namespace varnek::ui
