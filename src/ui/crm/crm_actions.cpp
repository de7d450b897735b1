// The account page's quick postings: the chooser of the kind of posting,
// then the posting window in the chosen mode, then the booking.

#include <QTableWidget>

#include "modules/crm/crm_log.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/posting_service.h"
#include "modules/stock/product_definition_manager.h"
#include "ui/host/delete_rule.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/posting_choosers.h"
#include "ui/dialogs/line_edit/advanced_edit_dialog.h"
#include "ui/prompter.h"

namespace varnek::crm {
namespace {

// The chooser's value after an accepted run, else none.
template <class Dialog, class Read>
std::optional<std::string> run_chooser(Dialog& dialog, Read read) {
    // The dialog lives with the caller, so its choice can still be read after it has closed.
    // Anything but acceptance gives none, and the callers then stop without opening the posting
    // window.
    if (ui::app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return read(dialog);
}

// Joins the kind and a suffix into the mode: "Product" with "purchase" gives "ProductIn", "Scrap"
// with "paid_entry" gives "ScrapPaidIn". Every action not listed ends as PaidOut, so a new one
// needs its own branch.
std::string stock_mode(const std::string& kind, const std::string& action) {
    if (action == "purchase") return kind + "In";
    if (action == "sale") return kind + "Out";
    if (action == "paid_entry") return kind + "PaidIn";
    return kind + "PaidOut";
}

}  // namespace

void CRMManager::_open_cash_transactions_dialog() {
    const auto person = _get_current_person();
    if (!person) return;
    CashTransactionsDialog dialog(*person, main_app.lang(), main_app.window());
    const auto action = run_chooser(dialog, [](auto& d) { return d.get_selected_action(); });
    // Only "cash_in" gives CashIn; any other accepted choice counts as cash out.
    if (action) _open_excel_dialog(*action == "cash_in" ? "CashIn" : "CashOut");
}

namespace {

// The kind is used twice, for the chooser and as the prefix of the mode, so its spelling must suit
// both.
void open_stock_chooser(CRMManager& crm, const std::string& kind) {
    const auto person = crm._get_current_person();
    if (!person) return;
    ProductTransactionsDialog dialog(*person, kind, crm.main_app.lang(), crm.main_app.window());
    const auto action = run_chooser(dialog, [](auto& d) { return d.get_selected_action(); });
    if (action) crm._open_excel_dialog(stock_mode(kind, *action));
}

}  // namespace

void CRMManager::_open_product_transactions_dialog() { open_stock_chooser(*this, "Product"); }
void CRMManager::_open_ziynet_transactions_dialog() { open_stock_chooser(*this, "Ziynet"); }
void CRMManager::_open_scrap_transactions_dialog() { open_stock_chooser(*this, "Scrap"); }

void CRMManager::_excel_action_exchange() {
    const auto person = _get_current_person();
    if (!person) return;
    ExchangeSelectionDialog dialog(*person, main_app.lang(), main_app.window());
    if (const auto mode = run_chooser(dialog, [](auto& d) { return d.selected_sub_type(); })) _open_excel_dialog(*mode);
}

void CRMManager::_excel_action_virman() {
    const auto person = _get_current_person();
    if (!person) return;
    VirmanSelectionDialog dialog(*person, main_app.lang(), main_app.window());
    if (const auto mode = run_chooser(dialog, [](auto& d) { return d.selected_sub_type(); })) _open_excel_dialog(*mode);
}

void CRMManager::_open_excel_dialog(const std::string& mode) {
    // The person is read again here, since the choosers pass on only the mode.
    const auto person = _get_current_person();
    if (!person) return;
    if (!posting_window) {
        crm_logger().warning("No posting window for " + mode + ".");
        return;
    }
    std::optional<Map> result = posting_window(mode, *person);
    if (!result) return;
    Map data = *result;
    // Set before the paths split, so both get the page's cash switch; it replaces any value the
    // window gave under this key.
    data.set("affect_cash", affect_cash());
    // A payment is handed over completely to the POS flow; the return keeps it out of the ordinary
    // booking below.
    if (data.get("action_type").to_text() == "payment") {
        _handle_pos_payment_flow(mode, *person, data);
        return;
    }
    _process_excel_data(mode, *person, data);
}

// Gets from the selection to the stored record: the row of the first selected cell, the id kept
// under UserRole in that row's column 0, then a lookup by id. The actions thus work on the record
// and not on the displayed text. A missing table, selection, cell or id gives none.
std::optional<db::Record> CRMManager::selected_statement_line() {
    auto* table = main_app.widget_as<QTableWidget>("excel_table");
    if (!table || table->selectedItems().isEmpty()) return std::nullopt;
    const QTableWidgetItem* cell = table->item(table->selectedItems().front()->row(), 0);
    if (!cell) return std::nullopt;
    const std::string id = cell->data(Qt::UserRole).toString().toStdString();
    if (id.empty()) return std::nullopt;
    return customer_history_manager.find_by_id(id);
}

void CRMManager::_acc_excel_edit_transaction() {
    const auto line = selected_statement_line();
    if (!line) return;
    // The old line and its records are deleted and written anew.
    if (!ui::may_delete_records(main_app, main_app.window())) return;
    PostingService service = posting_service();
    ui::ProfileServices& s = host.services;
    ui::LineEditChoices choices;
    choices.cash_accounts = host._get_accessible_cash_accounts();
    choices.card_accounts = host._get_accessible_card_accounts();
    choices.depots = service.usable_depots();
    choices.products = s.product_manager.get_product_names();
    choices.ziynet = s.ziynet_manager.get_product_names();
    choices.scrap = s.scrap_manager.get_product_names();
    choices.line_account = service.line_account(*line);
    // The choices are moved into the dialog and must not be used after this line.
    ui::AdvancedEditTransactionDialog dialog(*line, std::move(choices), main_app.lang(), main_app.window());
    if (ui::app_prompter().run_dialog(dialog) != QDialog::Accepted) return;
    const Map edited = dialog.get_data();
    // Read once, after the dialog has closed, so the edit, the refreshes and the final message
    // agree on the same setting.
    const bool affect = affect_cash();
    try {
        service.edit_line(*line, edited, affect);
    } catch (const std::exception& e) {
        // Nothing is refreshed after a failure. The text says the edit was undone, so edit_line
        // has to leave no partial change when it throws.
        crm_logger().error(std::string("Düzenleme hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("Düzenleme geri alındı:\n") + e.what());
        return;
    }
    main_app.refresh_current_account_table();
    if (affect) {
        main_app.refresh_cash_table();
        main_app.refresh_account_balances();
        main_app.refresh_dashboard_cards();
    }
    main_app._show_status_message(affect ? "İşlem yeniden düzenlendi ve stok/kasa güncellendi."
                                         : "Sadece cari kayıt düzenlendi (Stok/Kasa değişmedi).");
}

void CRMManager::_acc_excel_delete_transaction() {
    const auto line = selected_statement_line();
    if (!line) return;
    if (!ui::may_delete_records(main_app, main_app.window())) return;

    // Decides only the wording of the question; the closing message follows the outcome that
    // reverse_line reports.
    const bool transfer = type_test_text(line->get("event_type")).find("VİRMAN") != std::string::npos;
    // Read before the question, so the reversal uses the same setting the user was told about.
    const bool affect = affect_cash();
    // One of three notes is added below, and for a transfer its own note wins whatever the cash
    // switch says.
    std::string question = "'" + line->text("description") + "' işlemini silmek istediğinize emin misiniz?\n\n";
    if (transfer)
        question += "(DİKKAT: Bu bir VİRMAN işlemidir. Karşı taraftaki kayıt da silinecektir.)";
    else if (affect)
        question += "(DİKKAT: Stok ve Kasa bakiyeleri de geri alınacak!)";
    else
        question += "(NOT: Sadece listeden silinecek, bakiyeler etkilenmeyecek.)";
    if (!main_app._show_confirm_dialog("İşlemi Sil", question)) return;

    PostingService::Reversal outcome;
    try {
        outcome = posting_service().reverse_line(*line, affect);
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Silme hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("Silme işlemi geri alındı:\n") + e.what());
        return;
    }
    // All four views are refreshed whatever the switch says, unlike after an edit, where the cash
    // views depend on it.
    main_app.refresh_current_account_table();
    main_app.refresh_cash_table();
    main_app.refresh_account_balances();
    main_app.refresh_dashboard_cards();
    main_app._show_status_message(outcome == PostingService::Reversal::TransferLine ? "Virman işlemi silindi."
                                  : outcome == PostingService::Reversal::Reversed
                                      ? "İşlem geri alındı (Stok/Kasa iade edildi)."
                                      : "İşlem kaydı silindi.");
}

}  // namespace varnek::crm
