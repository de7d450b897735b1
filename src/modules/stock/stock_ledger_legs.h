/*
 * Declares the adapter through which exchange code reaches three pairs of managers behind the
 * ExchangeStockLegs interface, the kind passed to a call choosing the pair.
 */
#pragma once
// The stock side of a customer's exchange over the stock ledger's managers
// of the three stock kinds (gold products, Ziynet, scrap).

#include "modules/stock/exchange_stock_legs.h"

namespace varnek::stock {

class StockManager;
class ProductDefinitionManager;

// Both members are references, so the struct owns nothing, cannot be reassigned, and its managers
// must outlive every copy of it.
struct StockKindManagers {
    StockManager& stock;
    ProductDefinitionManager& definitions;
};

class StockLedgerLegs : public ExchangeStockLegs {
public:
    StockLedgerLegs(StockKindManagers gold_products, StockKindManagers ziynet, StockKindManagers scrap);

    std::optional<StockDefinition> find_definition(StockType kind, const std::string& name) override;
    bool depot_exists(const std::string& depot_name, db::Cursor* cursor) override;
    bool remove_stock(StockType kind, const std::string& item_type, double quantity, const std::string& depot_name,
                      db::Cursor* cursor) override;
    void add_or_update_stock(StockType kind, const std::string& item_type, double quantity,
                             double purchase_price_base, const std::string& depot_name, db::Cursor* cursor) override;
    void add_stock_item(StockType kind, const Map& fields, db::Cursor* cursor) override;

private:
    // Hands out a reference into this object, so it is valid only as long as the object is.
    StockKindManagers& of(StockType kind);
    StockKindManagers gold_, ziynet_, scrap_;
};

}  // namespace varnek::stock
