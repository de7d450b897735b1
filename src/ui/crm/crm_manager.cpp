#include "ui/crm/crm_manager.h"

#include <cstdlib>
#include <regex>

#include "core/text.h"

namespace varnek::crm {
namespace {

// Optional sign, digits with at most one decimal point, optional exponent.
bool is_decimal_number(const std::string& s) {
    static const std::regex pattern(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    return std::regex_match(s, pattern);
}

}  // namespace

CRMManager::CRMManager(ui::CrmAppContext& app)
    : main_app(app),
      person_manager(app.person_manager()),
      debt_manager(app.debt_manager()),
      currency_manager(app.currency_manager()),
      customer_history_manager(app.customer_history_manager()),
      stock_manager(app.stock_manager()),
      product_manager(app.product_manager()),
      depot_manager(app.depot_manager()),
      cash_account_manager(app.cash_account_manager()),
      card_account_manager(app.card_account_manager()) {}

double CRMManager::_safe_to_float(const Value& value, double default_value) {
    if (value.is_bool()) return value.as_bool() ? 1.0 : 0.0;
    if (value.is_int() || value.is_double()) return value.as_double();
    std::string s = text::strip(_normalize_text(value));
    if (s.empty()) return default_value;
    const auto last_comma = s.rfind(',');
    const auto last_dot = s.rfind('.');
    if (last_comma != std::string::npos && last_dot != std::string::npos) {
        if (last_comma > last_dot) {
            s = text::replace_all(text::replace_all(s, ".", ""), ",", ".");
        } else {
            s = text::replace_all(s, ",", "");
        }
    } else if (last_comma != std::string::npos) {
        s = text::replace_all(s, ",", ".");
    }
    if (!is_decimal_number(s)) return default_value;
    return std::strtod(s.c_str(), nullptr);
}

std::string CRMManager::_normalize_text(const Value& value) {
    if (!value.truthy()) return "";
    return value.to_text();
}

void CRMManager::_refresh_cari_views_after_transaction(bool refresh_cash) {
    main_app.refresh_current_account_table();
    if (refresh_cash) main_app.refresh_cash_table();
    main_app.refresh_account_balances();
    main_app.refresh_dashboard_cards();
}

std::string person_save_reason(const std::string& error_text) {
    if (error_text.find("Data too long") != std::string::npos || error_text.find("data too long") != std::string::npos)
        return "Ad Soyad çok uzun. Maksimum 150 karakter olmalıdır.";
    return error_text;
}

}  // namespace varnek::crm
