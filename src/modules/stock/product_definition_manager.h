#pragma once
// The catalogue of one stock kind (table product_definitions, shared by
// the three kinds). Every read is narrowed to the manager's kind and to
// live rows; the record's product_name and barcode are stored as name and
// barcode_header, and its category by the id of a row of categories,
// found by name and created when missing.

#include <optional>
#include <string>
#include <vector>

#include "core/db/base_manager.h"
#include "modules/stock/stock_kind.h"

namespace varnek::stock {

class ProductDefinitionManager : public db::BaseManager {
public:
    ProductDefinitionManager(db::DataManager& data_manager, StockKind stock_type);

    const StockKind& stock_type_filter() const { return stock_type_filter_; }
    std::string _stock_type_value() const;

    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;

    std::vector<db::Record> get_all() override;
    std::optional<db::Record> find_by_id(const std::string& item_id, db::Cursor* cursor = nullptr) override;
    // product_name, barcode or a column of product_definitions; any other
    // name raises InvalidValueError before a statement.
    std::optional<db::Record> find_by_attribute(const std::string& attr_name, const Value& value) override;
    // Every live definition of the kind whose name equals `name` as the
    // database compares names, active or not.
    std::vector<db::Record> find_all_by_name(const std::string& name);
    // The names of the active definitions, sorted by code points.
    std::vector<std::string> get_product_names();

    // Stores the record under the manager's kind ("TRY" for an empty
    // workmanship currency). A category the mapping creates is written on
    // the given cursor, so it commits or rolls back with the definition.
    void add_item(const db::Record& item, db::Cursor* cursor = nullptr) override;

private:
    // The id of the profile's category of that name, created (with its
    // change event) when there is none, on `cursor` when given.
    std::string resolve_category(const std::string& name, db::Cursor* cursor);

    StockKind stock_type_filter_;
};

}  // namespace varnek::stock
