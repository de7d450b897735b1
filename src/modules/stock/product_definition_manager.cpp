/*
 * Translates between catalogue records and rows of product_definitions, and keeps each lookup
 * inside one profile and one stock kind, the kind being fixed when the manager is built. Lookups
 * add the same scope condition to their SQL and hand the rows they find to the base class's
 * mapping. On the way in, a category name is turned into an id, which can insert a category before
 * the definition itself is written. On the way out, the id is turned back into a name with a
 * further query.
 */
#include "modules/stock/product_definition_manager.h"

#include <set>

#include "core/config/language.h"
#include "core/db/change_capture.h"
#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "core/text.h"
#include "modules/stock/catalogue_names.h"
#include "modules/stock/row_values.h"

namespace varnek::stock {
namespace {

// Starts with AND, so it must follow an existing condition. Its placeholders come after the
// statement's own, so each parameter list ends with the profile id and then the stock type:
// find_by_id passes the item id, the profile id and the kind.
constexpr const char* kScope = " AND profile_id = %s AND is_deleted = 0 AND stock_type = %s";

// find_by_attribute puts a column name straight into its SQL, where a placeholder cannot stand,
// and this set limits which names get there. A new column must be added here before it can be
// searched by.
const std::set<std::string>& definition_columns() {
    static const std::set<std::string> columns{
        "id", "profile_id", "stock_type", "name", "category_id", "barcode_header", "karat_purity",
        "workmanship_fee", "workmanship_currency", "default_purchase_price", "default_sale_price",
        "purchase_currency", "sale_currency", "default_weight_gr", "is_active", "created_at", "updated_at"};
    return columns;
}

std::string default_category_text() {
    return config::get_language_text("default_category_gold", "Alt\xC4\xB1n");
}

}  // namespace

ProductDefinitionManager::ProductDefinitionManager(db::DataManager& data_manager, StockKind stock_type)
    : BaseManager(data_manager, "product_definitions", db::records::ProductDefinition()),
      stock_type_filter_(std::move(stock_type)) {}

std::string ProductDefinitionManager::_stock_type_value() const { return stock_type_filter_.text(); }

std::vector<db::Record> ProductDefinitionManager::get_all() {
    std::vector<db::Record> out;
    // The 1 = 1 gives the AND that opens kScope a condition to follow.
    const Rows rows = db().fetch_all(std::string("SELECT * FROM product_definitions WHERE 1 = 1") + kScope,
                                     {profile_id(), _stock_type_value()});
    // A row for which the mapping gives no record is left out, so the result can be shorter than
    // the row set.
    for (const auto& row : rows)
        if (auto r = _map_sql_to_dataclass(row)) out.push_back(std::move(*r));
    return out;
}

std::optional<db::Record> ProductDefinitionManager::find_by_id(const std::string& item_id, db::Cursor* cursor) {
    const std::string sql = std::string("SELECT * FROM product_definitions WHERE id = %s") + kScope + " LIMIT 1";
    auto row = read_one(db(), cursor, sql, {item_id, profile_id(), _stock_type_value()});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

std::optional<db::Record> ProductDefinitionManager::find_by_attribute(const std::string& attr_name,
                                                                      const Value& value) {
    // Record field names are translated before the check, so what is checked is the column that is
    // really queried. "product_name" itself is not in the set and passes only as "name".
    std::string column = attr_name;
    if (attr_name == "product_name") column = "name";
    if (attr_name == "barcode") column = "barcode_header";
    if (!definition_columns().contains(column))
        throw InvalidValueError("Unknown attribute for product_definitions: " + attr_name);
    // There is no ORDER BY, so when several definitions share the value the database decides which
    // one comes back. find_all_by_name returns all of them for a name.
    auto row = db().fetch_one("SELECT * FROM product_definitions WHERE `" + column + "` = %s" + kScope + " LIMIT 1",
                              {value, profile_id(), _stock_type_value()});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

std::vector<db::Record> ProductDefinitionManager::find_all_by_name(const std::string& name) {
    std::vector<db::Record> out;
    const Rows rows = db().fetch_all(std::string("SELECT * FROM product_definitions WHERE name = %s") + kScope,
                                     {name, profile_id(), _stock_type_value()});
    for (const auto& row : rows)
        if (auto r = _map_sql_to_dataclass(row)) out.push_back(std::move(*r));
    return out;
}

std::vector<std::string> ProductDefinitionManager::get_product_names() {
    std::vector<std::string> names;
    // get_all also returns inactive definitions, so they are dropped here.
    for (const auto& r : get_all())
        if (r.flag("is_active")) names.push_back(r.text("product_name"));
    return sorted_by_code_points(std::move(names));
}

void ProductDefinitionManager::add_item(const db::Record& item, db::Cursor* cursor) {
    // The caller's record is const, so the changes go into a copy. Whatever kind it names is
    // replaced by the manager's own.
    db::Record record = item;
    record.set("stock_type", _stock_type_value());
    if (record.text("workmanship_currency").empty()) record.set("workmanship_currency", "TRY");
    BaseManager::add_item(record, cursor);
}

std::string ProductDefinitionManager::resolve_category(const std::string& name, db::Cursor* cursor) {
    // Looked up on the caller's cursor when there is one, so a second definition stored in the
    // same transaction finds a category that the first one has just inserted.
    const std::string find = "SELECT id FROM categories WHERE name=%s AND profile_id=%s LIMIT 1";
    if (auto found = read_one(db(), cursor, find, {name, profile_id()})) return found->get("id").to_text();

    // The new category is captured like the category manager's own inserts,
    // so other machines receive the row the definition refers to.
    const std::string id = db::new_uuid4();
    auto create = [&](db::Cursor& c) {
        c.execute("INSERT INTO categories (id, profile_id, name) VALUES (%s, %s, %s)", {id, profile_id(), name});
        // Read back on the inserting cursor, because the row may not be committed yet. The event
        // gets no earlier state, as the row is new, and this snapshot as its later one.
        auto after = db::fetch_row_snapshot_by_id(db(), "categories", id, profile_id(), &c);
        db::queue_row_sync_event(db(), "categories", profile_id(), db::SYNC_ACTION_ADD, id, std::nullopt, after, &c,
                                 std::nullopt, Map{{"source", "ProductDefinitionManager._custom_map_to_sql"}});
    };
    run_on(cursor, create);
    // The id was made before the insert, so it is known here without asking the database.
    return id;
}

// Changes sql_data in place and also returns a copy of it. The record's product_name, barcode and
// category are not columns of the table, so each is erased once its value is stored under the
// column's name.
Map ProductDefinitionManager::_custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) {
    sql_data.set("name", item.get("product_name"));
    sql_data.erase("product_name");
    // A record without a barcode field stores an empty text rather than null.
    sql_data.set("barcode_header", item.has_field("barcode") ? item.get("barcode") : Value(""));
    sql_data.erase("barcode");

    const std::string category = text::strip(item.text("category"));
    // A category name that is not blank wins over the record's category_id, so changing the name
    // on a loaded record moves it to another category. With a blank name the id is kept as it is.
    Value category_id = item.get("category_id");
    if (!category.empty()) category_id = resolve_category(category, cursor);
    sql_data.set("category_id", category_id);
    sql_data.erase("category");
    return sql_data;
}

std::optional<db::Record> ProductDefinitionManager::_custom_map_from_sql(const Row& row) {
    // This default stays when the row has no category id, or when the id leads to no named
    // category. The record then carries a name, so saving it back sends that name through
    // resolve_category.
    std::string category = default_category_text();
    const Value& category_id = row.get("category_id");
    if (!category_id.is_null() && !category_id.to_text().empty()) {
        // This is one more query for each mapped row that has a category id, which adds up when a
        // whole catalogue is read.
        auto found = db().fetch_one("SELECT name FROM categories WHERE id=%s AND profile_id=%s LIMIT 1",
                                    {category_id, profile_id()});
        if (found && !found->get("name").to_text().empty()) category = found->get("name").to_text();
    }
    // A row without an id gets a new one each time it is mapped, so two reads of it would not
    // agree.
    const std::string id = row_text(row, "id");
    // A row lacking the is_active column counts as active, whereas a null in that column reads as
    // inactive. Empty currencies become "TRY".
    return db::records::ProductDefinition().make({
        {"product_name", row_text(row, "name")},
        {"category", category},
        {"barcode", row_text(row, "barcode_header")},
        {"karat_purity", row_text(row, "karat_purity")},
        {"workmanship_fee", to_float(row.get("workmanship_fee"))},
        {"workmanship_currency", row_text(row, "workmanship_currency", "TRY")},
        {"default_purchase_price", to_float(row.get("default_purchase_price"))},
        {"default_sale_price", to_float(row.get("default_sale_price"))},
        {"purchase_currency", row_text(row, "purchase_currency", "TRY")},
        {"sale_currency", row_text(row, "sale_currency", "TRY")},
        {"is_active", !row.contains("is_active") || is_nonzero(row.get("is_active"))},
        {"default_weight_gr", to_float(row.get("default_weight_gr"))},
        {"stock_type", row_text(row, "stock_type", "Product")},
        {"id", id.empty() ? db::new_uuid4() : id},
        {"created_at", timestamp_text(row.get("created_at"))},
        {"updated_at", timestamp_text(row.get("updated_at"))},
        {"profile_id", row_text(row, "profile_id")},
        {"category_id", category_id},
    });
}

}  // namespace varnek::stock
