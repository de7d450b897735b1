// The account page's quick postings: the chooser of the kind of posting,
// then the posting window in the chosen mode, then the booking.

#include "modules/crm/crm_log.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/posting_choosers.h"
#include "ui/prompter.h"

namespace varnek::crm {
namespace {

// The chooser's value after an accepted run, else none.
template <class Dialog, class Read>
std::optional<std::string> run_chooser(Dialog& dialog, Read read) {
    if (ui::app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return read(dialog);
}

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
    if (action) _open_excel_dialog(*action == "cash_in" ? "CashIn" : "CashOut");
}

namespace {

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
    const auto person = _get_current_person();
    if (!person) return;
    if (!posting_window) {
        crm_logger().warning("No posting window for " + mode + ".");
        return;
    }
    std::optional<Map> result = posting_window(mode, *person);
    if (!result) return;
    Map data = *result;
    data.set("affect_cash", affect_cash());
    if (data.get("action_type").to_text() == "payment") {
        crm_logger().warning("Pay-now deals are not booked from the statement yet (" + mode + ").");
        return;
    }
    _process_excel_data(mode, *person, data);
}

void CRMManager::_acc_excel_edit_transaction() { crm_logger().info("edit: not available."); }
void CRMManager::_acc_excel_delete_transaction() { crm_logger().info("delete: not available."); }

}  // namespace varnek::crm
