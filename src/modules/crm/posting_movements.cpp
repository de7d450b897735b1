// The stock and money of a consideration's items moved one by one: gold
// items into or out of a depot, currency items as money rows. No posting
// calls these; they serve callers that book a consideration's goods.

#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/posting_detail.h"
#include "modules/crm/posting_service.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::crm {
using namespace posting_detail;
namespace {

// Anything that is not a list reads as no items, so the loops below simply do nothing for null or
// malformed input. The static empty list gives the reference something that outlives the call; in
// the other case it points into the caller's value and is valid as long as that value is.
const List& items_of(const Value& exchange_items) {
    static const List empty;
    return exchange_items.is_list() ? exchange_items.as_list() : empty;
}

}  // namespace

// The result may be null for Ziynet and Scrap, whose managers are held as pointers, so callers
// have to test it. Other kind texts fall back to the product definitions.
stock::ProductDefinitionManager* PostingService::definitions_of_kind(const std::string& kind) const {
    if (kind == "Ziynet") return books_.ziynet_definitions;
    if (kind == "Scrap") return books_.scrap_definitions;
    return &books_.products;
}

// Unit cost, in base currency, at which consideration goods enter stock. A missing manager, a
// lookup that throws or an unknown product gives 0.0, so the goods are still booked, at zero cost.
// The conversion lies outside the try, so an exception from it does reach the caller.
double PostingService::definition_cost(const std::string& kind, const std::string& product) const {
    stock::ProductDefinitionManager* defs = definitions_of_kind(kind);
    if (!defs) return 0.0;
    std::optional<db::Record> definition;
    try {
        definition = defs->find_by_attribute("product_name", product);
    } catch (const std::exception&) {
        return 0.0;
    }
    if (!definition) return 0.0;
    const std::string currency = definition->text("purchase_currency");
    return books_.currency._convert_to_base_currency(safe_to_float(definition->get("default_purchase_price"), 0.0),
                                                     currency.empty() ? "TRY" : currency);
}

void PostingService::process_bedel_gold_stock_movements(const std::string& mode, const Value& exchange_items,
                                                        const std::string& default_depot, db::Cursor& cursor) {
    const bool paid_out = contains(mode, "PaidOut");
    if (!paid_out && !contains(mode, "PaidIn")) return;
    for (const Value& element : items_of(exchange_items)) {
        if (!element.is_map()) continue;
        const Map& item = element.as_map();
        const std::string product = trimmed(normalize_text(item.get("type")));
        const double quantity = safe_to_float(item.get("amount"), 0.0);
        // Items whose type is not a defined product are passed over without an error, as are zero
        // and negative quantities.
        if (quantity <= 0 || !has_definition(&books_.products, product)) continue;
        std::string depot = trimmed(normalize_text(item.get("depot")));
        // The depot falls back in steps: the item's own, the caller's default, then Merkez.
        // Trimming comes first, so an item depot of blanks counts as not given.
        if (depot.empty()) depot = trimmed(default_depot);
        if (depot.empty()) depot = "Merkez";
        // Checked per item because each may name its own depot. A refusal on a later item comes
        // after earlier ones have moved, so undoing those rests on the transaction behind the
        // cursor.
        check_depot(depot, cursor);
        // Gold the person gives against goods sold comes in; gold the shop
        // gives against goods bought goes out.
        if (paid_out) {
            books_.product_stock.add_or_update_stock(product, quantity, definition_cost("Product", product), depot,
                                                     &cursor);
        } else {
            books_.product_stock.remove_stock(product, quantity, depot, &cursor);
        }
    }
}

void PostingService::process_exchange_movements(const std::string& person_name, const std::string& date_str,
                                                const std::string& mode, const Value& exchange_items,
                                                db::Cursor& cursor) {
    const bool paid_out = contains(mode, "PaidOut");
    for (const Value& element : items_of(exchange_items)) {
        if (!element.is_map()) continue;
        const Map& item = element.as_map();
        const double amount = safe_to_float(item.get("amount"), 0.0);
        if (amount <= 0) continue;
        // Currency is tested before goods: an item with a currency code becomes a money row and
        // does not reach the stock part.
        if (const std::string code = currency_code_of(item); !code.empty()) {
            std::shared_ptr<cash::FinancialTransactionManager> ledger;
            // Takes the first of the user's cash accounts that has a ledger; the test on ledger
            // keeps later ids from replacing it. Card accounts are not tried here, unlike in
            // default_financial_manager.
            for (const std::string& id : user_.cash_accounts)
                if (auto it = books_.cash_ledgers.find(id); !ledger && it != books_.cash_ledgers.end())
                    ledger = it->second;
            if (!ledger) throw InvalidValueError(NO_VALID_ACCOUNT);
            add_consideration_money(*ledger, person_name, date_str, mode, code, amount, cursor);
            continue;
        }
        const std::string product = trimmed(normalize_text(item.get("type")));
        std::string kind;
        // The first kind that defines the name wins, so a name defined both as Product and as
        // Scrap moves in product stock.
        for (const char* candidate : {"Product", "Ziynet", "Scrap"})
            if (kind.empty() && has_definition(definitions_of_kind(candidate), product)) kind = candidate;
        if (kind.empty()) continue;
        check_depot("Merkez", cursor);
        stock::StockManager& stock = stock_of_kind(kind);
        if (paid_out) {
            stock.add_or_update_stock(product, amount, definition_cost(kind, product), "Merkez", &cursor);
        } else {
            stock.remove_stock(product, amount, "Merkez", &cursor);
        }
    }
}

}  // namespace varnek::crm
