// The stock manager's construction, reads and row mapping; its writes
// live in stock_writes.cpp and stock_barcodes.cpp.

#include "modules/stock/stock_manager.h"

#include "core/config/app_config.h"
#include "core/config/language.h"
#include "core/db/records.h"
#include "core/json.h"
#include "modules/stock/row_values.h"

namespace varnek::stock {

// The depot manager is built on the same data manager and owned here. The kind given is the one
// the queries below filter by and the one written to new rows.
StockManager::StockManager(db::DataManager& data_manager, StockKind stock_type)
    : BaseManager(data_manager, "stock_items", db::records::StockItem()),
      stock_type_filter_(std::move(stock_type)),
      depot_manager_(std::make_unique<DepotManager>(data_manager)) {}

std::string StockManager::_stock_type_value() const { return stock_type_filter_.text(); }

std::optional<std::string> StockManager::depot_id_of(const std::string& depot_name, db::Cursor* cursor) {
    return depot_manager_->get_id_by_name(depot_name, cursor);
}

std::vector<db::Record> StockManager::get_all() {
    std::vector<db::Record> out;
    const Rows rows = db().fetch_all(
        "SELECT * FROM stock_items WHERE profile_id = %s AND is_deleted = 0 AND stock_type = %s",
        {profile_id(), _stock_type_value()});
    // These rows carry no joined _depot_name, so mapping a row that has a depot id costs a look-up
    // of its own; get_all_in_depot avoids that with the join.
    for (const auto& row : rows)
        if (auto r = _map_sql_to_dataclass(row)) out.push_back(std::move(*r));
    return out;
}

std::vector<db::Record> StockManager::get_all_in_depot(const std::optional<std::string>& depot_name) {
    const PageJoin join = page_join();
    std::string sql = "SELECT `stock_items`.*" + join.columns + " FROM stock_items" + join.join +
                      " WHERE `stock_items`.profile_id = %s AND `stock_items`.is_deleted = 0"
                      " AND `stock_items`.stock_type = %s";
    // The join's parameter goes first because its placeholder stands in the JOIN, ahead of those
    // in the WHERE. The depot ids are appended last for the same reason.
    db::Params params = join.params;
    params.emplace_back(profile_id());
    params.emplace_back(_stock_type_value());
    if (depot_name) {
        // The depot's ids first, so the rows are found by the kind and depot
        // index rather than by reading every row of the kind.
        std::vector<std::string> terms;
        for (const Row& d : db().fetch_all("SELECT id FROM depots WHERE profile_id = %s AND name = %s AND is_deleted = 0",
                                           {profile_id(), *depot_name})) {
            terms.push_back("`stock_items`.depot_id = %s");
            params.push_back(d.get("id"));
        }
        // Rows with a NULL or empty depot id are shown under the default depot's name by
        // _custom_map_from_sql, so asking for that name has to find them too.
        if (*depot_name == config::get_default_depot_name()) {
            terms.push_back("`stock_items`.depot_id IS NULL");
            terms.push_back("`stock_items`.depot_id = ''");
        }
        // No depot bears the name, so no row can match; going on would also build an empty "AND
        // ()".
        if (terms.empty()) return {};
        std::string any;
        for (const std::string& t : terms) any += (any.empty() ? "" : " OR ") + t;
        // AND binds tighter than OR. Without the parentheses, a second depot term would let rows
        // of other profiles, other kinds or deleted rows through.
        sql += " AND (" + any + ")";
    }
    std::vector<db::Record> out;
    for (const auto& row : db().fetch_all(sql, params))
        if (auto r = _map_sql_to_dataclass(row)) out.push_back(std::move(*r));
    return out;
}

namespace {

// The caller's filters with the kind's own, which always wins.
Map with_kind(const std::optional<Map>& filters, const std::string& kind) {
    Map copy = filters.value_or(Map{});
    copy.set("stock_type", kind);
    return copy;
}

}  // namespace

db::Page StockManager::get_page(const Value& page, const Value& page_size, const std::optional<Map>& filters) {
    const Map copy = with_kind(filters, _stock_type_value());
    // Null filters are dropped from the log line only; the base class receives the full copy.
    Map shown;
    for (const auto& [key, value] : copy)
        if (!value.is_null()) shown.set(key, value);
    config::logger().debug("StockManager.get_page stock_type=" + _stock_type_value() + " page=" + page.to_text() +
                           " page_size=" + page_size.to_text() + " filters=" + json::dump(shown));
    return BaseManager::get_page(page, page_size, copy);
}

db::Page StockManager::get_page_after(const std::string& last_key, const Value& page_size,
                                      const std::optional<Map>& filters) {
    return BaseManager::get_page_after(last_key, page_size, with_kind(filters, _stock_type_value()));
}

db::Page StockManager::get_page_before(const std::string& first_key, const Value& page_size,
                                       const std::optional<Map>& filters) {
    return BaseManager::get_page_before(first_key, page_size, with_kind(filters, _stock_type_value()));
}

// The column text opens with a comma because it is appended to an existing select list. The LEFT
// JOIN keeps stock rows whose depot is deleted or missing, with a NULL name that the mapping turns
// into "Unknown". The one parameter fills the profile placeholder of the join and must be bound
// before those of the WHERE.
db::BaseManager::PageJoin StockManager::page_join() const {
    // The same depot the row-by-row look-up finds: a live one of this
    // manager's profile.
    return {", `_page_depot`.name AS _depot_name",
            " LEFT JOIN depots AS `_page_depot` ON `_page_depot`.id = `stock_items`.depot_id"
            " AND `_page_depot`.profile_id = %s AND `_page_depot`.is_deleted = 0",
            {profile_id()}};
}

std::optional<db::Record> StockManager::find_by_attribute(const std::string& attr_name, const Value& value) {
    // A placeholder can bind a value but not a column name, so the name is joined into the
    // statement and has to pass checked_column first. Records say item_type where the table says
    // item_type_name.
    const std::string column = checked_column(attr_name == "item_type" ? "item_type_name" : attr_name);
    auto row = db().fetch_one("SELECT * FROM stock_items WHERE " + column +
                                  " = %s AND profile_id = %s AND is_deleted = 0 AND stock_type = %s LIMIT 1",
                              {value, profile_id(), _stock_type_value()});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

// Answers with a record made up from sums, not a stored row: it has no id or barcode, and its
// price is an average weighted by the pricing basis. None when the depot is unknown or its total
// quantity is not above 0.
std::optional<db::Record> StockManager::get_stock_by_type_and_depot(const std::string& item_type,
                                                                    const std::string& depot_name) {
    auto depot_id = depot_id_of(depot_name);
    if (!depot_id) return std::nullopt;
    // A piece is priced per gram, a batch per unit of its quantity.
    constexpr const char* basis = "CASE WHEN COALESCE(quantity_gr, 0) > 0 THEN quantity_gr ELSE quantity END";
    // One piece of 10 grams at 100 per gram and a batch of 5 without grams at 20 give a value of
    // 1100 over a basis of 15, so an average of about 73.33, with a quantity of 6 and 10 grams.
    auto row = db().fetch_one(std::string("SELECT COALESCE(SUM(quantity), 0) AS total_qty, "
                                          "COALESCE(SUM(quantity_gr), 0) AS total_gram, "
                                          "COALESCE(SUM((") +
                                  basis + ") * purchase_price_base), 0) AS total_val, COALESCE(SUM(" + basis +
                                  "), 0) AS total_basis_qty FROM stock_items "
                                  "WHERE item_type_name = %s AND depot_id = %s AND profile_id = %s "
                                  "AND is_deleted = 0 AND stock_type = %s",
                              {item_type, *depot_id, profile_id(), _stock_type_value()});
    if (!row) return std::nullopt;
    const double total_qty = to_float(row->get("total_qty"));
    // An aggregate without GROUP BY returns a row even when nothing matches, so an empty group
    // shows up here as a total of 0 rather than as a missing row.
    if (!(total_qty > 0)) return std::nullopt;
    const double basis_qty = to_float(row->get("total_basis_qty"));
    const double total_val = to_float(row->get("total_val"));
    // Guards the division: a basis of practically 0 gives an average of 0.
    const double average = basis_qty > 1e-09 ? total_val / basis_qty : 0.0;
    return db::records::StockItem().make({{"item_type", item_type},
                                          {"quantity", total_qty},
                                          {"depot_name", depot_name},
                                          {"purchase_price_base", average},
                                          {"quantity_gr", to_float(row->get("total_gram"))}});
}

// Renames record fields to table columns in place: item_type becomes item_type_name and depot_name
// becomes depot_id. The record-only names are erased because stock_items has no such columns. The
// caller's map is changed and also returned.
Map StockManager::_custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor*) {
    sql_data.set("item_type_name", item.get("item_type"));
    sql_data.erase("item_type");
    const std::string depot_name = item.text("depot_name");
    // An empty depot name leaves whatever depot_id the map already holds.
    if (!depot_name.empty()) {
        // Only a live depot: a deleted one of the same name must not take
        // the piece the user put into the depot of that name.
        auto row = db().fetch_one("SELECT id FROM depots WHERE name=%s AND profile_id=%s AND is_deleted=0 LIMIT 1",
                                  {depot_name, profile_id()});
        // A name that no live depot bears stores a null depot_id, which reads back as the default
        // depot.
        sql_data.set("depot_id", row ? row->get("id") : Value());
    }
    sql_data.erase("depot_name");
    // The manager's own kind replaces the one on the record, so a row written through this mapping
    // stays visible to this manager's reads.
    sql_data.set("stock_type", _stock_type_value());
    return sql_data;
}

// The inverse of _custom_map_to_sql. The depot name comes from one of three places: the default
// name for a row without a depot, the joined column when the read supplied it, or a query of its
// own.
std::optional<db::Record> StockManager::_custom_map_from_sql(const Row& row) {
    std::string depot_name;
    const Value& depot_id = row.get("depot_id");
    if (depot_id.is_null() || depot_id.to_text().empty()) {
        depot_name = config::get_default_depot_name();
    } else if (row.contains("_depot_name")) {
        // Joined into the read (a page): no look-up per row.
        const Value& joined = row.get("_depot_name");
        depot_name = joined.is_null() ? "Unknown" : joined.to_text();
    } else {
        auto found = db().fetch_one("SELECT name FROM depots WHERE id=%s AND profile_id=%s AND is_deleted=0",
                                    {depot_id, profile_id()});
        depot_name = found ? found->get("name").to_text() : "Unknown";
    }
    Map args{{"item_type", row.get("item_type_name")},
             {"stock_type", row_text(row, "stock_type", _stock_type_value())},
             {"unique_barcode", row.get("unique_barcode")},
             {"quantity", to_float(row.get("quantity"))},
             {"quantity_gr", to_float(row.get("quantity_gr"))},
             {"purchase_price_base", to_float(row.get("purchase_price_base"))},
             {"depot_name", depot_name},
             {"created_at", timestamp_text(row.get("created_at"))}};
    // The id is passed on only when the read selected that column.
    if (row.contains("id")) args.set("id", row.get("id"));
    return db::records::StockItem().make(args);
}

}  // namespace varnek::stock
