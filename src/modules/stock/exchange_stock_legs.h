#pragma once
// The stock side of a customer's exchange: what the posting needs of the
// stock ledger (definitions by name per stock kind, depots, and the three
// stock writes, all on the caller's cursor), and the two stock legs booked
// over it. StockLedgerLegs provides the interface over the ledger's
// managers.

#include <functional>
#include <optional>
#include <string>

#include "core/constants.h"
#include "core/value.h"

namespace varnek::db {
class Cursor;
}

namespace varnek::stock {

using constants::StockType;

struct StockDefinition {
    double default_purchase_price = 0.0;
    std::string purchase_currency;
};

class ExchangeStockLegs {
public:
    virtual ~ExchangeStockLegs() = default;

    // The live definition of that kind and name in the profile, if any.
    virtual std::optional<StockDefinition> find_definition(StockType kind, const std::string& name) = 0;
    // Whether a live depot of the profile bears that name.
    virtual bool depot_exists(const std::string& depot_name, db::Cursor* cursor) = 0;
    // Removes the quantity oldest first; false when nothing moved (no such
    // depot, a shortfall, a quantity of 0 or less).
    virtual bool remove_stock(StockType kind, const std::string& item_type, double quantity,
                              const std::string& depot_name, db::Cursor* cursor) = 0;
    // Merges the quantity into the depot's unbarcoded row of that item and
    // unit cost, or opens one.
    virtual void add_or_update_stock(StockType kind, const std::string& item_type, double quantity,
                                     double purchase_price_base, const std::string& depot_name,
                                     db::Cursor* cursor) = 0;
    // Opens one stock row from the StockItem fields given (item_type,
    // quantity, quantity_gr, unique_barcode, depot_name, purchase_price_base).
    virtual void add_stock_item(StockType kind, const Map& fields, db::Cursor* cursor) = 0;
};

// Converts an amount in a currency to the base currency.
using ToBaseCurrency = std::function<double(double amount, const std::string& currency)>;

// Stock that leaves a depot: Ziynet when a Ziynet kind has the name, else
// scrap when a scrap kind has it, else gold products. Stock that does not
// move (no such depot, too little of it) raises InvalidValueError, so the
// caller's whole posting rolls back.
void book_exchange_stock_out(ExchangeStockLegs& legs, const std::string& item_type, double quantity,
                             const std::string& depot_name, db::Cursor* cursor);

// Stock that comes into a depot: the first of gold products, Ziynet and
// scrap that defines the name decides the kind, and its default purchase
// price in the base currency is the unit cost. With grams above 0 a row of
// its own is opened with the weight, else the quantity merges into the
// depot's unbarcoded row. A name no kind defines, or a depot that does not
// exist, raises InvalidValueError.
void book_exchange_stock_in(ExchangeStockLegs& legs, const std::string& item_type, double quantity, double grams,
                            const std::string& depot_name, const ToBaseCurrency& to_base, db::Cursor* cursor);

}  // namespace varnek::stock
