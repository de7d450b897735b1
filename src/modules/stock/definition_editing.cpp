#include "modules/stock/definition_editing.h"

#include "core/db_adapters/base_db_adapter.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {
namespace {

constexpr int kPageSize = 200;

// Walks a manager's live rows page by page until `hit` answers true.
template <typename Hit>
bool any_row(db::BaseManager& manager, const std::optional<Map>& filters, Hit&& hit) {
    db::Page page = manager.get_page(1, kPageSize, filters);
    while (!page.records.empty()) {
        for (const db::Record& r : page.records)
            if (hit(r)) return true;
        if (static_cast<int>(page.records.size()) < kPageSize) break;
        page = manager.get_page_after(page.last_key, kPageSize, filters);
    }
    return false;
}

}  // namespace

std::size_t character_count(const std::string& utf8) {
    std::size_t n = 0;
    for (const unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool active_name_taken(ProductDefinitionManager& definitions, const std::string& name, const std::string& except_id) {
    for (const db::Record& d : definitions.find_all_by_name(name))
        if (d.flag("is_active") && d.text("id") != except_id) return true;
    return false;
}

bool definition_in_use(StockManager& stock, db::BaseManager* sales, const std::string& name) {
    // The database's equality finds the name's rows (and those that differ
    // only in case or trailing blanks); the exact test decides.
    if (any_row(stock, Map{{"item_type_name", name}}, [&](const db::Record& r) { return r.text("item_type") == name; }))
        return true;
    if (!sales) return false;
    return any_row(*sales, std::nullopt, [&](const db::Record& sale) {
        const Value& lines = sale.get("products_sold");
        if (!lines.is_list()) return false;
        for (const Value& line : lines.as_list())
            if (line.is_map() && line.as_map().get("type").to_text() == name) return true;
        return false;
    });
}

DefinitionUpdate update_definition(ProductDefinitionManager& definitions, const std::string& id, const Map& changes) {
    DefinitionUpdate outcome = DefinitionUpdate::NotFound;
    definitions.db().transaction_scope([&](db::Cursor& cursor) {
        if (!definitions.find_by_id(id, &cursor)) return;
        // On a cursor a failed write raises; false means nothing differed.
        outcome = definitions.update_item(id, changes, &cursor) ? DefinitionUpdate::Updated : DefinitionUpdate::Unchanged;
    });
    return outcome;
}

}  // namespace varnek::stock
