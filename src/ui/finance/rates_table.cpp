/*
 * Fills the rates table from a map of instrument rates, converted to the display currency. The
 * rows follow the fixed list of instruments, not the order of the map, and each refill replaces
 * all earlier rows. The table must already have three columns.
 */
#include "ui/finance/rates_table.h"

#include <QStringList>
#include <QTableWidget>

#include "core/config/formats.h"
#include "core/config/language.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"

namespace varnek::finance {

const std::vector<std::string>& rate_table_instruments() {
    static const std::vector<std::string> keys = {
        "USD",       "EUR",       "GBP",       "gram-altin",        "ceyrek-altin",
        "yarim-altin", "tam-altin", "cumhuriyet-altini", "22-ayar-bilezik",
    };
    return keys;
}

// "gram-altin" becomes "Gram Altin"; "USD" passes through "Usd" and is put back to capitals.
std::string instrument_label(const std::string& key) {
    std::vector<std::string> words = text::split(text::replace_all(key, "-", " "), ' ');
    for (std::string& w : words) {
        w = text::lower_ascii(w);
        if (!w.empty()) w[0] = text::upper_ascii(w.substr(0, 1))[0];
        if (w == "Usd" || w == "Eur" || w == "Gbp") w = text::upper_ascii(w);
    }
    return text::join(words, " ");
}

void fill_rates_table(QTableWidget& table, const Map& rates, const std::string& display_currency,
                      const config::SafeLangDict& lang) {
    using cash::CurrencyManager;
    table.setRowCount(0);

    double target_rate = 1.0;
    if (display_currency != "TRY" && rates.get(display_currency).truthy()) {
        auto [buy, sell] = CurrencyManager::_extract_buy_sell(rates.get(display_currency));
        // Uses the buy rate, then the sell rate, then 1, so the division below never meets zero.
        // With USD at 40 and EUR at 44, the EUR row shows 44 / 40 = 1.1.
        target_rate = buy != 0.0 ? buy : (sell != 0.0 ? sell : 1.0);
    }

    table.setHorizontalHeaderLabels({
        QString::fromStdString(lang.text("unit_col", "Unit") + " (" + display_currency + ")"),
        QString::fromStdString(lang.text("buy_rate", "Buy")),
        QString::fromStdString(lang.text("sell_rate", "Sell")),
    });

    for (const std::string& key : rate_table_instruments()) {
        // The display currency gets no row, as it is the unit itself.
        if (key == display_currency) continue;
        const Value& item = rates.get(key);
        // An instrument without a map of rates is left out.
        if (!item.is_map()) continue;
        auto [buy, sell] = CurrencyManager::_extract_buy_sell(item);
        const int row = table.rowCount();
        table.insertRow(row);
        const std::string cells[] = {instrument_label(key), config::format_number(buy / target_rate),
                                     config::format_number(sell / target_rate)};
        for (int col = 0; col < 3; ++col)
            table.setItem(row, col, new QTableWidgetItem(QString::fromStdString(cells[col])));
    }
}

}  // namespace varnek::finance
