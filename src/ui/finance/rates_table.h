#pragma once
// The live-rates panel of the currency-exchange page: nine instruments with
// their buy and sell prices shown in the display currency (for showing
// only; nothing is stored).

#include <string>
#include <vector>

#include "core/value.h"

class QLabel;
class QTableWidget;

namespace varnek::config {
class SafeLangDict;
}

namespace varnek::finance {

// Instrument keys in the order the panel lists them.
const std::vector<std::string>& rate_table_instruments();
// "gram-altin" → "Gram Altin", "usd" → "USD".
std::string instrument_label(const std::string& key);

// Rebuilds the table's rows and headers from a feed document. The target
// rate divides every price: the display currency's buy price (else its
// sell price, else 1.0); the display currency gets no row of its own.
void fill_rates_table(QTableWidget& table, const Map& rates, const std::string& display_currency,
                      const config::SafeLangDict& lang);

}  // namespace varnek::finance
