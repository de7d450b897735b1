/*
 * Maps debt_records rows to debt records and back, and holds the queries that list debts by type,
 * person, open state or due date. Reading turns dates into display text and missing amounts into
 * 0.0; writing renames two fields to their column names and looks up the person's id. The queries
 * leave out soft-deleted rows and pass their results through mapped_rows.
 */
#include "modules/crm/debt_manager.h"

#include "core/datetime.h"
#include "core/db/records.h"
#include "modules/crm/mapped_rows.h"
#include "core/text.h"

namespace varnek::crm {
namespace {

constexpr const char* DISPLAY_DATE = "%d.%m.%Y";

// NULL and text that is not a number both count as 0.0, so sums over debts need no null checks.
double amount_of(const Value& v) {
    if (v.is_null()) return 0.0;
    return v.to_number().value_or(0.0);
}

std::string created_text(const Value& v) {
    if (v.is_datetime()) return v.as_datetime().iso(' ');
    return v.to_text();
}

// Rewrites ISO text for display: "2024-03-05T14:30:00Z" becomes "05.03.2024". Text that does not
// split into exactly three parts at the dashes, such as one already in display form, comes back as
// it was, with its outer spaces.
std::string iso_text_as_date(const std::string& raw) {
    const std::string trimmed = text::strip(raw);
    if (trimmed.find('-') == std::string::npos || text::split(trimmed, '-').size() != 3) return raw;
    // A text with a time part that fails to parse is not given up: its first ten characters are
    // still tried as a plain date below.
    if (trimmed.find('T') != std::string::npos || trimmed.find(':') != std::string::npos) {
        if (auto dt = parse_iso_datetime(text::replace_all(trimmed, "Z", ""))) return dt->format(DISPLAY_DATE);
    }
    if (auto d = parse_with_format(trimmed.substr(0, 10), "%Y-%m-%d")) return d->format(DISPLAY_DATE);
    return trimmed;
}

}  // namespace

// Null and empty values give "", so an unset due or payment date shows as blank.
std::string debt_date_text(const Value& value) {
    if (!value.truthy()) return "";
    if (value.is_date()) return value.as_date().format(DISPLAY_DATE);
    if (value.is_datetime()) return value.as_datetime().format(DISPLAY_DATE);
    if (value.is_string()) return iso_text_as_date(value.as_string());
    return value.to_text();
}

DebtManager::DebtManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "debt_records", db::records::DebtRecord()) {}

// The column names differ from the field names in two places: debt_category fills debt_type and
// product_name fills product_type. _custom_map_to_sql makes the same two swaps in reverse, so a
// change to one needs the other.
std::optional<db::Record> DebtManager::_custom_map_from_sql(const Row& row) {
    return data_class().make(Map{
        {"debt_type", row.get("debt_category")},
        {"product_type", row.get("product_name")},
        {"person_full_name", row.get("person_full_name")},
        {"transaction_date", debt_date_text(row.get("transaction_date"))},
        {"due_date", debt_date_text(row.get("due_date"))},
        {"payment_date", debt_date_text(row.get("payment_date"))},
        {"record_type", row.get("record_type")},
        {"original_amount", amount_of(row.get("original_amount"))},
        {"currency", row.get("currency")},
        {"total_amount_base", amount_of(row.get("total_amount_base"))},
        {"product_quantity", amount_of(row.get("product_quantity"))},
        {"description", row.get("description")},
        {"status", row.get("status")},
        {"paid_amount_base", amount_of(row.get("paid_amount_base"))},
        {"paid_quantity", amount_of(row.get("paid_quantity"))},
        {"id", row.get("id")},
        {"is_paid", row.get("is_paid").truthy()},
        {"created_at", created_text(row.get("created_at"))},
    });
}

// Starts from the generic column map, so the dates it parsed and the
// profile it set are kept.
Map DebtManager::_custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor*) {
    Map out = sql_data;
    // The field name is erased after its value is copied, so that only the column name remains in
    // the map that is written.
    out.set("debt_category", item.get("debt_type"));
    out.erase("debt_type");
    out.set("product_name", item.get("product_type"));
    out.erase("product_type");
    const std::string name = item.text("person_full_name");
    if (!name.empty()) {
        auto row = db().fetch_one("SELECT id FROM persons WHERE full_name=%s AND profile_id=%s", {name, profile_id()});
        // A name without a matching person stores a NULL person_id and the debt keeps the name
        // alone. With an empty name the generic map's entry is left untouched.
        out.set("person_id", row ? row->get("id") : Value());
    }
    return out;
}

std::vector<db::Record> DebtManager::get_debts_by_type(const std::string& record_type) {
    return mapped_rows(*this, db().fetch_all(
        "SELECT * FROM debt_records\n"
        "WHERE profile_id = %s AND record_type = %s AND is_deleted = 0\n"
        "ORDER BY transaction_date ASC, created_at ASC",
        {profile_id(), record_type}));
}

std::vector<db::Record> DebtManager::get_debts_by_type_and_person(const std::string& record_type,
                                                                  const std::string& person_name) {
    return mapped_rows(*this, db().fetch_all(
        "SELECT * FROM debt_records\n"
        "WHERE profile_id = %s AND person_full_name = %s AND record_type = %s AND is_deleted = 0\n"
        "ORDER BY transaction_date ASC, created_at ASC",
        {profile_id(), person_name, record_type}));
}

// Without a record type, or with an empty one, receivables and payables come back together.
std::vector<db::Record> DebtManager::get_pending_debts_by_person(const std::string& person_name,
                                                                 const std::optional<std::string>& record_type) {
    std::string sql =
        "SELECT * FROM debt_records\n"
        "WHERE profile_id = %s AND person_full_name = %s AND is_paid = 0";
    sql += " AND is_deleted = 0";
    db::Params params{profile_id(), person_name};
    // The condition and its parameter are added together, because the placeholders are filled by
    // position.
    if (record_type && !record_type->empty()) {
        sql += " AND record_type = %s";
        params.emplace_back(*record_type);
    }
    sql += " ORDER BY transaction_date ASC";
    return mapped_rows(*this, db().fetch_all(sql, params));
}

// Both days are included, and a debt without a due date never matches BETWEEN.
std::vector<db::Record> DebtManager::get_unpaid_due_between(const Date& first, const Date& last) {
    Scope scope = scope_condition();
    // An empty scope gives no rows without asking the database.
    if (scope.empty) return {};
    // The scope's parameters must come first, since its condition stands before the two dates in
    // the SQL. The text added after it starts with AND, so scope.where has to bring the WHERE
    // itself.
    db::Params params = scope.params;
    params.emplace_back(first);
    params.emplace_back(last);
    return mapped_rows(*this, db().fetch_all("SELECT * FROM debt_records" + scope.where +
                                                 " AND is_paid = 0 AND is_deleted = 0"
                                                 " AND due_date BETWEEN %s AND %s ORDER BY due_date, created_at",
                                             params));
}

}  // namespace varnek::crm
