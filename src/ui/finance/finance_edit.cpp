// Editing and deleting the money transactions of one account's list.

#include <QTableWidget>
#include <cmath>
#include <cstdlib>
#include <set>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/host/delete_rule.h"

namespace varnek::finance {

namespace {

// The id sits in the user data of column 1, where update_transaction_list_display puts it, so both
// places must change together. A row without that cell gives an empty id.
std::string row_id(QTableWidget& table, int row) {
    QTableWidgetItem* item = table.item(row, 1);
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

// The amount as typed with "," read as the decimal point; anything that is
// then not one plain number is refused.
double parse_amount(const std::string& typed) {
    // "12,50" becomes "12.50" and reads as 12.5. Grouping is not understood: "1.234,50" becomes
    // "1.234.50" and is refused, and "1,234" reads as 1.234.
    const auto v = number::c_number(text::strip(text::replace_all(typed, ",", ".")));
    if (!v) throw InvalidValueError("could not convert string to float: '" + typed + "'");
    return *v;
}

}  // namespace

// Takes the selected row's id, reads the record afresh from the ledger, lets the dialog change it
// and writes the result back under the same id.
void FinanceManager::_edit_transaction(cash::FinancialTransactionManager& manager,
                                       const std::string& table_attr_name) {
    const auto& lang = main_app.lang();
    auto* table = main_app.widget_as<QTableWidget>(table_attr_name);
    if (!table) return;
    const std::string item_type = lower(tr(lang, "financial_transaction"));
    // This lists cells, not rows, so one selected row can give several entries. Only the row of
    // the first entry is edited.
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty()) {
        main_app.show_warning(tr(lang, "warning"), tr(lang, "no_selection", {{"item_type", item_type}}));
        return;
    }
    const std::string id = row_id(*table, selected.front()->row());
    const auto transaction = manager.find_by_id(id);
    if (!transaction) {
        main_app.show_critical(tr(lang, "data_error"), tr(lang, "data_error", {{"item_type", item_type}}));
        return;
    }
    const auto data = main_app.run_edit_transaction_dialog(transaction->to_dict());
    // No data means the dialog was not accepted, and nothing is written.
    if (!data) return;

    try {
        // The dialog hands the amount over as typed. It is read before the update, so a bad amount
        // throws to the handler below and leaves the record as it was.
        const double amount = parse_amount(data->get("original_amount").to_text());
        const std::string currency = data->get("currency").to_text();
        // The base amount is derived from amount and currency, so it is worked out again and
        // written in the same update; otherwise it would still belong to the old values.
        const double base_amount = currency_manager._convert_to_base_currency(amount, currency);
        const bool written = manager.update_item(id, {
                                                         {"transaction_date", data->get("transaction_date")},
                                                         {"transaction_type", data->get("transaction_type")},
                                                         {"original_amount", Value(amount)},
                                                         {"currency", Value(currency)},
                                                         {"base_amount", Value(base_amount)},
                                                         {"description", data->get("description")},
                                                     });
        // A refused write returns before the refreshes and the status line, so it is not reported
        // as updated.
        if (!written) {
            show_write_failed();
            return;
        }
        main_app.refresh_cash_table();
        main_app.refresh_current_account_table();
        main_app.refresh_dashboard_cards();
        main_app._show_status_message(tr(lang, "financial_transaction") + " updated.");
    } catch (const std::exception& e) {
        // The try also covers the refreshes, so an error shown here can come after the record was
        // written.
        main_app.show_critical(tr(lang, "process_error"), tr(lang, "process_error") + ": " + e.what());
    }
}

// Deletes the ticked rows or, when none is ticked, the selected ones. The ids are collected before
// the question, so its count is the number of rows that will be tried.
void FinanceManager::_delete_transaction(cash::FinancialTransactionManager& manager,
                                         const std::string& table_attr_name) {
    // The account pages are shown for a view right: deleting needs more.
    if (!ui::may_delete_records(main_app, main_app.window())) return;
    const auto& lang = main_app.lang();
    auto* table = main_app.widget_as<QTableWidget>(table_attr_name);
    if (!table) return;
    std::vector<std::string> ids;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* check = table->item(row, 0);
        if (check && check->checkState() == Qt::Checked) ids.push_back(row_id(*table, row));
    }
    // Ticks win over the selection: with two rows ticked and a third only selected, the two are
    // deleted.
    if (ids.empty()) {
        // The set reduces the selected cells to rows: two fully selected rows of five cells give
        // ten items but two ids. Without it a row would be tried several times.
        std::set<int> rows;
        for (QTableWidgetItem* item : table->selectedItems()) rows.insert(item->row());
        if (rows.empty()) {
            main_app.show_warning(tr(lang, "warning"),
                                  tr(lang, "no_selection", {{"item_type", lower(tr(lang, "financial_transaction"))}}));
            return;
        }
        for (int row : rows) ids.push_back(row_id(*table, row));
    }
    if (!main_app._show_confirm_dialog(
            tr(lang, "delete"), tr(lang, "confirm_delete_transactions", {{"count", std::to_string(ids.size())}})))
        return;

    // Each row is its own transaction: one that fails does not stop the rest.
    std::size_t deleted = 0;
    for (const std::string& id : ids)
        if (manager.delete_item(id)) ++deleted;

    // The screens are refreshed even after failures, since some of the rows may be gone.
    main_app.refresh_cash_table();
    main_app.refresh_current_account_table();
    main_app.refresh_dashboard_cards();
    // Only what was really deleted is reported as deleted.
    if (deleted > 0) main_app._show_status_message(std::to_string(deleted) + " transactions deleted.");
    // Both messages can appear: of three ids with one failing, two are reported deleted and the
    // failure is shown as well.
    if (deleted < ids.size()) show_write_failed();
}

}  // namespace varnek::finance
