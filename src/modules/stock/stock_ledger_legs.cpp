/*
 * Passes the stock steps of an exchange on to the managers of the kind concerned. Calls that name
 * a kind go through one selector, and the caller's cursor is handed to the stock writes so that
 * they can join its transaction.
 */
#include "modules/stock/stock_ledger_legs.h"

#include "core/db/records.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {

StockLedgerLegs::StockLedgerLegs(StockKindManagers gold_products, StockKindManagers ziynet, StockKindManagers scrap)
    : gold_(gold_products), ziynet_(ziynet), scrap_(scrap) {}

StockKindManagers& StockLedgerLegs::of(StockType kind) {
    switch (kind) {
        case StockType::ZIYNET: return ziynet_;
        case StockType::SCRAP: return scrap_;
        case StockType::PRODUCT: break;
    }
    // PRODUCT breaks out of the switch to here, and so would a value outside the enumerators, so
    // every path returns a pair.
    return gold_;
}

std::optional<StockDefinition> StockLedgerLegs::find_definition(StockType kind, const std::string& name) {
    auto definition = of(kind).definitions.find_by_attribute("product_name", Value(name));
    if (!definition) return std::nullopt;
    // Copies just the default price and its currency out of the definition, so the caller never
    // holds the record itself.
    return StockDefinition{definition->real("default_purchase_price"), definition->text("purchase_currency")};
}

bool StockLedgerLegs::depot_exists(const std::string& depot_name, db::Cursor*) {
    // No kind is passed, so the gold products' manager answers for all three.
    return gold_.stock.depot_manager().get_id_by_name(depot_name).has_value();
}

bool StockLedgerLegs::remove_stock(StockType kind, const std::string& item_type, double quantity,
                                   const std::string& depot_name, db::Cursor* cursor) {
    return of(kind).stock.remove_stock(item_type, quantity, depot_name, cursor);
}

void StockLedgerLegs::add_or_update_stock(StockType kind, const std::string& item_type, double quantity,
                                          double purchase_price_base, const std::string& depot_name,
                                          db::Cursor* cursor) {
    of(kind).stock.add_or_update_stock(item_type, quantity, purchase_price_base, depot_name, cursor);
}

void StockLedgerLegs::add_stock_item(StockType kind, const Map& fields, db::Cursor* cursor) {
    of(kind).stock.add_item(db::records::StockItem().make(fields), cursor);
}

}  // namespace varnek::stock
