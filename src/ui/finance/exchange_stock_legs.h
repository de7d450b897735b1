#pragma once
// The stock side of a customer's exchange, as the money controller needs
// it of the stock ledger: definitions by name per stock kind, depots, and
// the three stock writes, all on the caller's cursor. The stock ledger
// provides the implementation over its managers.

#include <optional>
#include <string>

#include "core/value.h"

namespace varnek::db {
class Cursor;
}

namespace varnek::finance {

enum class StockKind { GoldProduct, Ziynet, Scrap };

struct StockDefinition {
    double default_purchase_price = 0.0;
    std::string purchase_currency;
};

class ExchangeStockLegs {
public:
    virtual ~ExchangeStockLegs() = default;

    // The live definition of that kind and name in the profile, if any.
    virtual std::optional<StockDefinition> find_definition(StockKind kind, const std::string& name) = 0;
    // Whether a live depot of the profile bears that name.
    virtual bool depot_exists(const std::string& depot_name, db::Cursor* cursor) = 0;
    // Removes the quantity oldest first; false when nothing moved (no such
    // depot, a shortfall, a quantity of 0 or less).
    virtual bool remove_stock(StockKind kind, const std::string& item_type, double quantity,
                              const std::string& depot_name, db::Cursor* cursor) = 0;
    // Merges the quantity into the depot's unbarcoded row of that item and
    // unit cost, or opens one.
    virtual void add_or_update_stock(StockKind kind, const std::string& item_type, double quantity,
                                     double purchase_price_base, const std::string& depot_name,
                                     db::Cursor* cursor) = 0;
    // Opens one stock row from the StockItem fields given (item_type,
    // quantity, quantity_gr, unique_barcode, depot_name, purchase_price_base).
    virtual void add_stock_item(StockKind kind, const Map& fields, db::Cursor* cursor) = 0;
};

}  // namespace varnek::finance
