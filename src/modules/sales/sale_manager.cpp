/*
 * Translates sales between the Sale record and the table row in both directions, and selects them
 * by date. On the way out, record fields are renamed to their columns inside the map the base
 * class hands over. On the way in, small helpers turn each column into the form the record holds,
 * with an empty value standing in for missing data.
 */
#include "modules/sales/sale_manager.h"

#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"

namespace varnek::sales {

namespace {

// The column's text, "" when it is missing, NULL or otherwise empty.
std::string text_or_empty(const Row& row, const char* column) {
    const Value& v = row.get(column);
    return v.truthy() ? v.to_text() : std::string();
}

// The decoded sold lines; an empty list when the column is empty, damaged
// or decodes to an empty value.
Value products_from(const Value& stored) {
    if (!stored.truthy()) return List{};
    Value decoded = stored;
    if (stored.is_string()) {
        try {
            decoded = json::parse(stored.as_string());
        } catch (const InvalidValueError&) {
            return List{};
        }
    }
    if (!decoded.truthy()) return List{};
    return decoded;
}

// A missing value and one that to_number cannot convert both count as 0.0.
double amount_from(const Value& v) {
    if (!v.truthy()) return 0.0;
    return v.to_number().value_or(0.0);
}

// 5 March 2024 becomes "05.03.2024", with the time of a datetime dropped. Text passes through as
// stored.
std::string sale_date_from(const Value& v) {
    if (!v.truthy()) return "";
    if (v.is_date()) return v.as_date().format("%d.%m.%Y");
    if (v.is_datetime()) return v.as_datetime().date.format("%d.%m.%Y");
    return v.to_text();
}

std::string stamp_from(const Value& v) {
    if (!v.truthy()) return "";
    if (v.is_datetime()) return v.as_datetime().format("%Y-%m-%d %H:%M:%S");
    return v.to_text();
}

}  // namespace

SaleManager::SaleManager(db::DataManager& data_manager) : BaseManager(data_manager, "sales", db::records::Sale()) {}

// Changes sql_data in place and also returns it. A field absent from the map stays absent, so a
// partial update leaves its column alone.
Map SaleManager::_custom_map_to_sql(const db::Record&, Map& sql_data, db::Cursor*) {
    if (sql_data.contains("products_sold")) {
        Value products = sql_data.get("products_sold");
        sql_data.erase("products_sold");
        sql_data.set("products_json", products.truthy() ? products : Value(List{}));
    }
    if (sql_data.contains("payment_method")) {
        Value method = sql_data.get("payment_method");
        sql_data.erase("payment_method");
        sql_data.set("payment_method_summary", method.truthy() ? method : Value(""));
    }
    // The table has no such column, so the key must go before the SQL is built.
    sql_data.erase("person_id");
    return sql_data;
}

std::optional<db::Record> SaleManager::_custom_map_from_sql(const Row& row) {
    // Read ahead of the record because it is used twice: an empty id is replaced by a new UUID.
    const std::string id = text_or_empty(row, "id");
    return db::records::Sale().make(Map{
        {"sale_date", sale_date_from(row.get("sale_date"))},
        {"customer_full_name", text_or_empty(row, "customer_full_name")},
        {"products_sold", products_from(row.get("products_json"))},
        {"total_amount", amount_from(row.get("total_amount"))},
        {"currency", text_or_empty(row, "currency")},
        {"payment_method", text_or_empty(row, "payment_method_summary")},
        {"id", id.empty() ? db::new_uuid4() : id},
        {"created_at", stamp_from(row.get("created_at"))},
        {"updated_at", stamp_from(row.get("updated_at"))},
        {"profile_id", text_or_empty(row, "profile_id")},
        {"person_id", ""},
    });
}

std::vector<db::Record> SaleManager::get_between(const Date& start, const Date& end) {
    // Bounds given in reverse order match no row.
    return select_records("sale_date >= %s AND sale_date <= %s", {start.iso(), end.iso()});
}

}  // namespace varnek::sales
