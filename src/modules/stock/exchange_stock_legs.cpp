/*
 * Books the two stock halves of an exchange through the ExchangeStockLegs interface, on a cursor
 * the caller owns. Each function first settles which stock kind the item name belongs to and then
 * makes a single write. Nothing is committed here; a refusal is an InvalidValueError for the
 * caller to handle.
 */
#include "modules/stock/exchange_stock_legs.h"

#include "core/errors.h"

namespace varnek::stock {

void book_exchange_stock_out(ExchangeStockLegs& legs, const std::string& item_type, double quantity,
                             const std::string& depot_name, db::Cursor* cursor) {
    // Gold products are the kind left over, not looked up: a name no kind defines goes on as
    // PRODUCT and is refused only if remove_stock moves nothing.
    StockType kind = StockType::PRODUCT;
    if (legs.find_definition(StockType::ZIYNET, item_type)) {
        kind = StockType::ZIYNET;
    } else if (legs.find_definition(StockType::SCRAP, item_type)) {
        kind = StockType::SCRAP;
    }
    if (!legs.remove_stock(kind, item_type, quantity, depot_name, cursor))
        throw InvalidValueError("Stok çıkışı yapılamadı: " + item_type + " (" + depot_name + ")");
}

void book_exchange_stock_in(ExchangeStockLegs& legs, const std::string& item_type, double quantity, double grams,
                            const std::string& depot_name, const ToBaseCurrency& to_base, db::Cursor* cursor) {
    std::optional<StockDefinition> definition;
    StockType kind = StockType::PRODUCT;
    for (StockType k : {StockType::PRODUCT, StockType::ZIYNET, StockType::SCRAP}) {
        if ((definition = legs.find_definition(k, item_type))) {
            kind = k;
            break;
        }
    }
    if (!definition) throw InvalidValueError("Ürün tanımı bulunamadı: " + item_type);
    // Checked up front because the two add calls return nothing, whereas remove_stock reports a
    // missing depot by answering false.
    if (!legs.depot_exists(depot_name, cursor)) throw InvalidValueError("Depo bulunamadı: " + depot_name);
    const double unit_cost = to_base(definition->default_purchase_price, definition->purchase_currency);
    if (grams > 0) {
        legs.add_stock_item(kind,
                            {{"item_type", Value(item_type)},
                             {"quantity", Value(quantity)},
                             {"quantity_gr", Value(grams)},
                             {"unique_barcode", Value("")},
                             {"depot_name", Value(depot_name)},
                             {"purchase_price_base", Value(unit_cost)}},
                            cursor);
    } else {
        legs.add_or_update_stock(kind, item_type, quantity, unit_cost, depot_name, cursor);
    }
}

}  // namespace varnek::stock
