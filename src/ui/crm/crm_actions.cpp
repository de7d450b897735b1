// The account page's quick postings and the edit and reversal of a line.

#include "modules/crm/crm_log.h"
#include "ui/crm/crm_manager.h"

namespace varnek::crm {
namespace {

void not_ready(const char* what) { crm_logger().info(std::string(what) + ": posting window not available."); }

}  // namespace

void CRMManager::_open_cash_transactions_dialog() {
    if (_get_current_person()) not_ready("cash");
}
void CRMManager::_open_product_transactions_dialog() {
    if (_get_current_person()) not_ready("product");
}
void CRMManager::_open_ziynet_transactions_dialog() {
    if (_get_current_person()) not_ready("ziynet");
}
void CRMManager::_open_scrap_transactions_dialog() {
    if (_get_current_person()) not_ready("scrap");
}
void CRMManager::_excel_action_exchange() {
    if (_get_current_person()) not_ready("exchange");
}
void CRMManager::_excel_action_virman() {
    if (_get_current_person()) not_ready("transfer");
}
void CRMManager::_acc_excel_edit_transaction() { not_ready("edit"); }
void CRMManager::_acc_excel_delete_transaction() { not_ready("delete"); }

}  // namespace varnek::crm
