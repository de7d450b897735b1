#pragma once
// What the zakat calculator reads, as two small interfaces: the rate cache
// of the currency manager and the shop's books (stock, definitions,
// accounts and debts) that the main window holds. The main window hands
// its own objects in through them; tests hand in fixed data.
//
// Records are the field maps of the record types (StockItem,
// ProductDefinition, CashAccount / CardAccount, DebtRecord).

#include <optional>
#include <string>
#include <utility>

#include "core/value.h"
#include "modules/stock/stock_kind.h"

namespace varnek::cash {
class CurrencyManager;
}

namespace varnek::zakat {

// The rate cache and conversions (the currency manager's operations).
class ZakatRateSource {
public:
    virtual ~ZakatRateSource() = default;
    // Refreshes the cache under its own rules; the result is information.
    virtual bool _fetch_all_rates() = 0;
    // The cached feed: instrument key to rate item.
    virtual Value rates_cache() = 0;
    virtual std::pair<double, double> _extract_buy_sell(const Value& rate_item) = 0;
    // Units of `to` that one unit of `from` is worth.
    virtual double get_exchange_rate(const std::string& from, const std::string& to) = 0;
};

// The currency manager seen as a rate source.
class CurrencyManagerRates : public ZakatRateSource {
public:
    explicit CurrencyManagerRates(cash::CurrencyManager& manager) : cm_(manager) {}
    bool _fetch_all_rates() override;
    Value rates_cache() override;
    std::pair<double, double> _extract_buy_sell(const Value& rate_item) override;
    double get_exchange_rate(const std::string& from, const std::string& to) override;

private:
    cash::CurrencyManager& cm_;
};

using stock::StockKind;

// The shop's books as the main window holds them.
class ZakatBooks {
public:
    virtual ~ZakatBooks() = default;
    // The main window's display currency, read at every calculation.
    virtual std::string display_currency() = 0;
    // Every non-deleted stock row of the kind (StockItem fields).
    virtual Rows stock_items(StockKind kind) = 0;
    // The definition of that kind with that product name, if any
    // (ProductDefinition fields).
    virtual std::optional<Map> find_definition(StockKind kind, const std::string& product_name) = 0;
    // The non-deleted cash accounts, then the card accounts (id, name).
    virtual Rows cash_accounts() = 0;
    virtual Rows card_accounts() = 0;
    // The account's balance by currency from its transaction manager (the
    // cash managers first, then the card managers); none when neither
    // holds a manager for that id.
    virtual std::optional<Map> account_balance(const std::string& account_id) = 0;
    // The non-deleted debt records of "Receivable" or "Payable", oldest
    // first (DebtRecord fields).
    virtual Rows debts_by_type(const std::string& record_type) = 0;
};

}  // namespace varnek::zakat
