// The window's entry points of the counter-sale complete and print buttons
// and of the settings' Taxes tab; the work is done by their controllers.

#include "modules/documents/document_service.h"
#include "ui/main_window/main_window.h"
#include "ui/sales/sale_completion.h"
#include "ui/sales/sale_documents.h"
#include "ui/settings/tax_screen.h"

namespace varnek::ui {

// Hands both type strings on unchanged. The controller is used without a null check, so it must
// have been created before a button can reach this.
void VaridorAzazuZav::_complete_transaction(const std::string& stock_type, const std::string& transaction_type) {
    sale_completion->_complete_transaction(stock_type, transaction_type);
}

// Goes to sale_documents, not to sale_completion, so printing from here does not pass through the
// completion step above.
void VaridorAzazuZav::_print_pos_invoice(const std::string& stock_type, const std::string& transaction_type) {
    sale_documents->_print_pos_invoice(stock_type, transaction_type);
}

// Takes the same arguments as the call above but runs the controller's separate legacy routine.
void VaridorAzazuZav::_print_pos_invoice_legacy(const std::string& stock_type, const std::string& transaction_type) {
    sale_documents->_print_pos_invoice_legacy(stock_type, transaction_type);
}

// These eight calls pass no arguments, so tax_screen has to find out for itself what to act on,
// and it must exist before the first of them.
void VaridorAzazuZav::_refresh_taxes_ui() { tax_screen->_refresh_taxes_ui(); }
void VaridorAzazuZav::_add_tax_definition() { tax_screen->_add_tax_definition(); }
void VaridorAzazuZav::_edit_tax_definition() { tax_screen->_edit_tax_definition(); }
void VaridorAzazuZav::_delete_tax_definition() { tax_screen->_delete_tax_definition(); }
void VaridorAzazuZav::_add_tax_profile() { tax_screen->_add_tax_profile(); }
void VaridorAzazuZav::_edit_tax_profile() { tax_screen->_edit_tax_profile(); }
void VaridorAzazuZav::_delete_tax_profile() { tax_screen->_delete_tax_profile(); }
void VaridorAzazuZav::_edit_tax_profile_items() { tax_screen->_edit_tax_profile_items(); }

}  // namespace varnek::ui
