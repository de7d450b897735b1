/*
 * Passes the zakat calculator's rate reads on to the currency manager, which is held by reference
 * and must outlive this adapter; only the buy/sell split needs no manager object.
 */
#include "modules/zakat/zakat_sources.h"

#include "modules/cash/currency_manager.h"

namespace varnek::zakat {

bool CurrencyManagerRates::_fetch_all_rates() { return cm_._fetch_all_rates(); }

Value CurrencyManagerRates::rates_cache() { return Value(*cm_.rates_cache()); }

std::pair<double, double> CurrencyManagerRates::_extract_buy_sell(const Value& rate_item) {
    return cash::CurrencyManager::_extract_buy_sell(rate_item);
}

double CurrencyManagerRates::get_exchange_rate(const std::string& from, const std::string& to) {
    return cm_.get_exchange_rate(from, to);
}

}  // namespace varnek::zakat
