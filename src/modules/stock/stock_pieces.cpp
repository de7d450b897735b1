// Reads of barcoded pieces for the counter and the barcode dialogs, each
// served by an index: one barcode (profile, kind, barcode), or one item in
// one depot (the unique key's profile, depot and item), so that their cost
// follows the pieces asked for and not the size of the stock.

#include "core/db/data_manager.h"
#include "core/text.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {
namespace {

// The row with its depot's name joined, as a page reads it.
constexpr const char* kSelectWithDepot =
    "SELECT s.*, d.name AS _depot_name FROM stock_items AS s "
    "LEFT JOIN depots AS d ON d.id = s.depot_id AND d.profile_id = %s AND d.is_deleted = 0 ";

}  // namespace

std::vector<db::Record> StockManager::find_by_barcode(const std::string& barcode) {
    const Rows rows = db().fetch_all(std::string(kSelectWithDepot) +
                                         "WHERE s.profile_id = %s AND s.stock_type = %s AND s.unique_barcode = %s "
                                         "AND s.is_deleted = 0 ORDER BY s.created_at, s.id",
                                     {profile_id(), profile_id(), _stock_type_value(), barcode});
    std::vector<db::Record> out;
    for (const Row& row : rows)
        if (auto r = _map_sql_to_dataclass(row)) out.push_back(std::move(*r));
    return out;
}

std::vector<db::Record> StockManager::get_pieces_in_depot(const std::string& item_type,
                                                          const std::string& depot_name) {
    const auto depot_id = depot_id_of(depot_name);
    if (!depot_id) return {};
    const Rows rows = db().fetch_all(
        std::string(kSelectWithDepot) +
            "WHERE s.profile_id = %s AND s.depot_id = %s AND s.item_type_name = %s AND s.stock_type = %s "
            "AND s.is_deleted = 0 AND s.quantity > 0 AND s.unique_barcode IS NOT NULL AND s.unique_barcode <> '' "
            "ORDER BY s.created_at, s.id",
        {profile_id(), profile_id(), *depot_id, item_type, _stock_type_value()});
    std::vector<db::Record> out;
    for (const Row& row : rows) {
        auto r = _map_sql_to_dataclass(row);
        if (!r || r->text("item_type") != item_type || r->text("depot_name") != depot_name) continue;
        if (text::strip(r->text("unique_barcode")).empty()) continue;
        out.push_back(std::move(*r));
    }
    return out;
}

std::vector<db::Record> StockManager::get_available_rows(const std::string& item_type, std::size_t limit) {
    std::vector<db::Record> out;
    if (limit == 0) return out;
    // Names that the collation counts equal but differ in case come along
    // and are dropped here, so the read may be cut only after the filter.
    const Rows rows = db().fetch_all(std::string(kSelectWithDepot) +
                                         "WHERE s.profile_id = %s AND s.stock_type = %s AND s.item_type_name = %s "
                                         "AND s.is_deleted = 0 AND s.quantity > 0 ORDER BY s.created_at, s.id",
                                     {profile_id(), profile_id(), _stock_type_value(), item_type});
    for (const Row& row : rows) {
        auto r = _map_sql_to_dataclass(row);
        if (!r || r->text("item_type") != item_type) continue;
        out.push_back(std::move(*r));
        if (out.size() == limit) break;
    }
    return out;
}

}  // namespace varnek::stock
