/*
 * Binds the controller to the window and its managers and holds its small shared helpers. The
 * constructor takes every reference from one ScreenHost, which must therefore outlive the
 * controller. Debt settlement is passed on to the debts page, value reading to free functions, and
 * redrawing after a posting goes to the shell.
 */
#include "ui/crm/crm_manager.h"

#include "modules/crm/ledger_description.h"
#include "core/text.h"
#include "ui/crm/debts_page.h"

namespace varnek::crm {
CRMManager::CRMManager(ui::ScreenHost& screen_host)
    : host(screen_host),
      main_app(screen_host.shell),
      person_manager(screen_host.services.person_manager),
      debt_manager(screen_host.services.debt_manager),
      currency_manager(screen_host.services.currency_manager),
      customer_history_manager(screen_host.services.customer_history_manager),
      stock_manager(screen_host.services.stock_manager),
      product_manager(screen_host.services.product_manager),
      depot_manager(screen_host.services.depot_manager),
      cash_account_manager(screen_host.services.cash_account_manager),
      card_account_manager(screen_host.services.card_account_manager) {}

void CRMManager::_handle_debt_payment(const std::string& record_type) {
    // `debts_page` is a QPointer, which turns null when the page is destroyed, so the test also
    // covers a page that has been closed.
    if (debts_page) debts_page->_handle_debt_payment(record_type);
}

void CRMManager::_handle_product_payment(const std::string& record_type) {
    if (debts_page) debts_page->_handle_product_payment(record_type);
}

double CRMManager::_safe_to_float(const Value& value, double default_value) {
    return safe_to_float(value, default_value);
}

std::string CRMManager::_normalize_text(const Value& value) { return normalize_text(value); }

void CRMManager::_refresh_cari_views_after_transaction(bool refresh_cash) {
    main_app.refresh_current_account_table();
    // Only the cash table is optional; balances and dashboard cards are refreshed after every
    // posting.
    if (refresh_cash) main_app.refresh_cash_table();
    main_app.refresh_account_balances();
    main_app.refresh_dashboard_cards();
}

std::string person_save_reason(const std::string& error_text) {
    // Both spellings of the database's message are recognised; any other error text is returned
    // unchanged.
    if (error_text.find("Data too long") != std::string::npos || error_text.find("data too long") != std::string::npos)
        return "Ad Soyad çok uzun. Maksimum 150 karakter olmalıdır.";
    return error_text;
}

}  // namespace varnek::crm
