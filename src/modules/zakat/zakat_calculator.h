#pragma once
// The zakat calculator: the shop's report over its stock by fine weight,
// its account balances and open money debts, and a walk-in customer's
// zakat over the assets and the debt declared on the screen. It only
// reads; it writes nothing, logs nothing and shows nothing.
//
// Nisab: the value of 85 g of fine gold; the due is one fortieth of the net
// value; the zakat year is 354 days. Money figures are in the main
// window's display currency.

#include <QDate>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "modules/zakat/zakat_sources.h"

namespace varnek::zakat {

class ZakatCalculator {
public:
    static constexpr double NISAP_GOLD_GRAMS = 85.0;
    static constexpr double ZAKAT_DIVISOR = 40.0;
    static constexpr int HAWL_DAYS = 354;

    // Purity factors by normalised karat or fineness text.
    static const std::vector<std::pair<std::string, double>>& MILYEM_MAP();

    // Both references must outlive the calculator.
    ZakatCalculator(ZakatBooks& books, ZakatRateSource& rates) : books_(books), cm_(rates) {}

    // The shop report. `nisap_start_date_str` is "%d.%m.%Y" text; none or
    // empty leaves the year status "-".
    Map calculate_report(const std::optional<std::string>& nisap_start_date_str = std::nullopt);

    struct GuestInput {
        double gold_gr = 0.0;
        double silver_gr = 0.0;
        double cash_amount = 0.0;
        std::string cash_currency = "TRY";
        double debts_amount = 0.0;
        std::string debts_currency = "TRY";
        // Guest asset items: `type`, `detail`, `amount`. When not empty,
        // gold_gr, silver_gr and cash_amount are not used.
        List items;
    };
    Map calculate_guest_zakat(const GuestInput& input);

    // {"gold": price of 1 g of fine gold in TRY, "silver": of 1 g of silver}.
    Map _get_base_prices(const Value& rates);
    static double _get_purity_factor(const Value& karat_str, const std::string& category = "");

    // The zakat year status of a start date counted to `today`:
    // "Yıl Doldu (Farz)", "<n> gün kaldı" or "Tarih Hatalı".
    static std::string hawl_status(const std::string& start_date, const QDate& today);

private:
    struct Prices {
        double gold = 0.0;
        double silver = 0.0;
    };
    Prices report_prices(const std::string& target);
    Prices guest_prices(const std::string& target);
    double rate_or_zero(const std::string& from, const std::string& to);

    ZakatBooks& books_;
    ZakatRateSource& cm_;
};

}  // namespace varnek::zakat
