// The loading overlay, event pulses, repaints, status notices and the
// row-action button states.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QStatusBar>
#include <QTableWidget>

#include "modules/crm/debt_manager.h"
#include "ui/dialogs/loading_dialog.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {

namespace {

// Calls on the busy dialog are cosmetic: they never fail the caller.
template <typename F>
void quietly(F&& f) {
    // A throw also skips the rest of the callable: if show() fails in _show_loading, raise() and
    // activateWindow() are not tried.
    try {
        f();
    } catch (...) {
    }
}

// Null and anything that is not a QTableWidget count as no selection, so the buttons that depend
// on it are switched off.
bool has_selection(QWidget* table) {
    auto* t = qobject_cast<QTableWidget*>(table);
    return t && !t->selectedItems().isEmpty();
}

void enable_all(std::initializer_list<QWidget*> buttons, bool on) {
    for (QWidget* b : buttons)
        if (b) b->setEnabled(on);
}

}  // namespace

// Calls nest and each needs its own _hide_loading. The first call finds or creates the dialog; a
// second one only raises the depth to 2 and replaces the text, which the inner hide does not
// restore.
void VaridorAzazuZav::_show_loading(const std::string& message) {
    ++_loading_depth;
    if (_loading_depth > 1) {
        if (_loading_dialog) quietly([&] { _loading_dialog->set_message(message); });
        _pulse_ui();
        return;
    }
    // A loading dialog already on screen is borrowed: its text changes, but the owner flag stays
    // false so that _hide_loading leaves it open.
    if (LoadingDialog* visible = _find_visible_loading_dialog()) {
        _loading_dialog = visible;
        _loading_owns_dialog = false;
        quietly([&] { visible->set_message(message); });
    } else {
        auto* dialog = new LoadingDialog(message, this);
        // Both fields are set before the guarded show, so _hide_loading can still close the dialog
        // if showing it fails halfway.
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

// Only the call that brings the depth back to 0 closes the dialog. A hide without a matching show
// is ignored and cannot push the depth below 0.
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
    // The fields are cleared before close(), which can run event handlers, so those already find
    // the overlay idle. The QPointer turns null if the dialog was destroyed in the meantime.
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

// Runs whatever events are pending, including timers and user input, so other handlers of this
// window can run in the middle of the caller's work.
void VaridorAzazuZav::_pulse_ui() {
    quietly([] { QApplication::processEvents(); });
}

void VaridorAzazuZav::_safe_repaint(QWidget* widget) {
    if (!widget) return;
    // A scroll area, tables included, draws its content on the viewport, so updating the outer
    // widget would not redraw the rows. update() only schedules the painting.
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

void VaridorAzazuZav::_update_stock_button_states(const std::string& stock_type) {
    if (!page_set.stock) return;
    // operator[] adds an empty entry for an unknown stock type or widget name. The null that
    // results is skipped by enable_all and read as no selection by has_selection.
    auto& w = page_set.stock->stock_widgets[stock_type];
    const auto get = [&](const char* n) { return qobject_cast<QWidget*>(w[n].data()); };
    enable_all({get("delete_stock_btn"), get("update_price_btn")}, has_selection(get("stock_table")));
}

// The definitions form's widgets sit in the stock type's entry as
// "def_form.table", "def_form.update_btn" and "def_form.delete_btn".
void VaridorAzazuZav::_update_product_def_button_states(const std::string& stock_type) {
    if (!page_set.stock) return;
    auto& w = page_set.stock->stock_widgets[stock_type];
    const auto get = [&](const char* n) { return qobject_cast<QWidget*>(w[n].data()); };
    enable_all({get("def_form.update_btn"), get("def_form.delete_btn")}, has_selection(get("def_form.table")));
}

void VaridorAzazuZav::_update_repair_button_states() {
    const auto& page = page_set.services;
    enable_all({held(page, &ServicesPage::repair_change_status_btn), held(page, &ServicesPage::repair_deliver_collect_btn),
                held(page, &ServicesPage::repair_delete_btn)},
               has_selection(held(page, &ServicesPage::repair_table)));
    // Runs whether or not a row is selected, so the step also sees a cleared selection. Its errors
    // are not caught here.
    run_step(Step::repair_record_selected);
}

void VaridorAzazuZav::_update_scheduled_transaction_button_states() {
    const auto& page = page_set.finance;
    QTableWidget* table = held(page, &FinancePage::scheduled_transactions_table);
    const bool selected = has_selection(table);
    enable_all({held(page, &FinancePage::st_edit_btn), held(page, &FinancePage::st_delete_btn)}, selected);
    bool pending = false;
    if (selected) {
        // The status cell keeps the stored status beside the text it shows,
        // so the rule holds whatever the translation says.
        const QTableWidgetItem* status = table->item(table->currentRow(), 6);
        // A missing status cell counts as not pending: the row can then be edited or deleted but
        // not completed.
        pending = status && status->data(Qt::UserRole).toString() == "Pending";
    }
    enable_all({held(page, &FinancePage::st_complete_btn)}, selected && pending);
}

// Pointers to members let one loop serve both tables. An unpaid row enables all three buttons, a
// paid one only edit and delete, and no selection none.
void VaridorAzazuZav::_update_accounts_button_states() {
    struct Side {
        QPointer<QTableWidget> CustomerPage::*table;
        QPointer<QWidget> CustomerPage::*process, CustomerPage::*edit, CustomerPage::*remove;
    };
    const Side sides[] = {{&CustomerPage::receivables_table, &CustomerPage::process_receivable_btn,
                           &CustomerPage::edit_receivable_btn, &CustomerPage::delete_receivable_btn},
                          {&CustomerPage::payables_table, &CustomerPage::process_payable_btn,
                           &CustomerPage::edit_payable_btn, &CustomerPage::delete_payable_btn}};
    const auto& page = page_set.customer;
    for (const Side& side : sides) {
        QTableWidget* table = held(page, side.table);
        bool selected = has_selection(table);
        // Starts as true so that a debt that cannot be found is not offered for processing; edit
        // and delete stay enabled for it.
        bool paid = true;
        if (selected) {
            const QTableWidgetItem* key = table->item(table->currentRow(), 0);
            // A row without a key item has no id to act on, so it is treated as not selected.
            if (!key) {
                selected = false;
            } else if (auto debt = debt_manager_->find_by_id(key->data(Qt::UserRole).toString().toStdString())) {
                paid = debt->get("is_paid").truthy();
            }
        }
        enable_all({held(page, side.process)}, selected && !paid);
        enable_all({held(page, side.edit), held(page, side.remove)}, selected);
    }
}

void VaridorAzazuZav::_update_depot_button_states() { run_step(Step::update_depot_manage_buttons); }

}  // namespace varnek::ui
