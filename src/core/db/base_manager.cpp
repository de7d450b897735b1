/*
 * Reads and writes the rows of one table as generic records, within one profile or, for list
 * reads, across several. A data key picks the table at construction. List reads build a SELECT
 * from the profile scope and pass the rows through _map_sql_to_dataclass. Writes go the other way
 * through _map_dataclass_to_sql_fields, refuse the aggregate context, and queue sync events on the
 * cursor that made the change. Table and column names go into the SQL as text after a check, while
 * row values are bound to %s marks, so the parameter order must follow the marks.
 */
#include "core/db/base_manager.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <map>

#include "core/config/app_config.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/change_capture.h"
#include "core/db/row_mapping.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "core/logging.h"
#include "core/number_text.h"
#include "core/text.h"

namespace varnek::db {
namespace {

// Several keys may share a table, as the three product keys do. The transparent std::less<> lets a
// string_view be looked up without building a string.
const std::map<std::string, std::string, std::less<>>& key_tables() {
    static const std::map<std::string, std::string, std::less<>> tables{
        {"categories", "categories"},
        {"products", "product_definitions"},
        {"ziynet_products", "product_definitions"},
        {"scrap_products", "product_definitions"},
        {"persons", "persons"},
        {"stock", "stock_items"},
        {"ziynet_stock", "stock_items"},
        {"scrap_stock", "stock_items"},
        {"stock_movements", "stock_movements"},
        {"barcode_history", "barcode_history"},
        {"debt_records", "debt_records"},
        {"repairs", "repair_records"},
        {"sales", "sales"},
        {"cash_accounts", "financial_accounts"},
        {"card_accounts", "financial_accounts"},
        {"depots", "depots"},
        {"scheduled_transactions", "scheduled_transactions"},
        {"customer_history", "customer_history_events"},
        {"service_definitions", "service_definitions"},
        {"service_jobs", "service_jobs"},
        {"agenda_notes", "agenda_notes"},
    };
    return tables;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool in_list(std::string_view table, std::initializer_list<std::string_view> tables) {
    for (auto t : tables)
        if (t == table) return true;
    return false;
}

// Letters, digits and underscores, not beginning with a digit.
bool is_column_identifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Adds the quotes without escaping, so the name must already be known to hold no backquote.
std::string backquoted(std::string_view name) { return "`" + std::string(name) + "`"; }

// Blank text gives no number rather than zero, so convert_to_kind keeps such a value as it was.
std::optional<double> read_float(const std::string& s) {
    const std::string t = text::strip(s);
    if (t.empty()) return std::nullopt;
    return number::read_c(t);
}

// A whole number of at least 1 from a page argument, else the fallback.
std::int64_t coerce_positive(const Value& v, std::int64_t fallback) {
    std::optional<std::int64_t> n;
    switch (v.type()) {
        case Value::Type::Bool: n = v.as_bool() ? 1 : 0; break;
        case Value::Type::Int: n = v.as_int(); break;
        case Value::Type::Double:
        case Value::Type::Decimal: {
            const double d = v.as_double();
            // The bound keeps the cast inside the int64 range, since converting a larger double is
            // undefined. A page of 2.9 becomes 2.
            if (std::isfinite(d) && std::fabs(d) < 9e18) n = static_cast<std::int64_t>(std::trunc(d));
            break;
        }
        case Value::Type::String: {
            const std::string t = text::strip(v.as_string());
            char* end = nullptr;
            const long long parsed = t.empty() ? 0 : std::strtoll(t.c_str(), &end, 10);
            // The whole stripped text must be used up by the parse: " 12 " gives 12, while "12a"
            // and "2.5" leave n unset and yield the fallback.
            if (!t.empty() && end == t.c_str() + t.size()) n = parsed;
            break;
        }
        default: break;
    }
    return n && *n >= 1 ? *n : fallback;
}

// Fits a column value to the kind its record field declares. A Real or Integer value that cannot
// be read as a number is returned unchanged, not replaced by zero, and null stays null for these
// two kinds.
Value convert_to_kind(FieldKind kind, const Value& v) {
    switch (kind) {
        case FieldKind::Real:
            if (v.is_decimal() || v.is_int()) return v.as_double();
            if (v.is_string())
                if (auto d = read_float(v.as_string())) return *d;
            return v;
        case FieldKind::Integer:
            if (v.is_decimal()) return static_cast<std::int64_t>(std::trunc(v.as_double()));
            // Text is read as a float first and then cut towards zero, so "12.9" gives 12 and
            // "-3.7" gives -3. Infinite or NaN readings have no integer form and leave the text as
            // it is.
            if (v.is_string())
                if (auto d = read_float(v.as_string()); d && std::isfinite(*d))
                    return static_cast<std::int64_t>(std::trunc(*d));
            return v;
        case FieldKind::Boolean:
            if (v.is_string()) {
                const std::string t = text::strip(v.as_string());
                // The match is exact after stripping: these five spellings are true and other
                // text, the empty string included, is false.
                return t == "1" || t == "true" || t == "True" || t == "yes" || t == "YES";
            }
            return v.truthy();
        case FieldKind::List:
        case FieldKind::Map:
            return decode_json_or_keep(v);
        default: return v;
    }
}

const Logger& root_logger() {
    static const Logger logger = get_logger("root");
    return logger;
}

}  // namespace

// Decides in delete_item between marking a row and removing it. A table listed here must have an
// is_deleted column, as delete_item sets it without looking the column up.
bool is_soft_delete_table(std::string_view table_name) {
    return in_list(table_name, {"product_definitions", "stock_items", "financial_accounts", "financial_transactions",
                                "sales", "debt_records", "repair_records", "scheduled_transactions", "persons",
                                "depots"});
}

// Keeps the addresses of the data manager and the record type, so both must outlive this object.
// The profile id is taken once, here.
BaseManager::BaseManager(DataManager& data_manager, std::string_view data_key, const RecordType& data_class)
    : data_manager_(&data_manager),
      db_(&data_manager.db()),
      profile_id_(data_manager.profile_id()),
      data_class_(&data_class) {
    // The part after the last underscore is the account id: "cash_transactions_42" gives "42",
    // which get_all later uses as a condition.
    if (contains(data_key, "cash_transactions_") || contains(data_key, "card_transactions_"))
        filter_account_id_ = std::string(data_key.substr(data_key.rfind('_') + 1));
    table_name_ = _map_key_to_table(data_key);
}

std::string BaseManager::_map_key_to_table(std::string_view key) {
    std::string table;
    // Matched by part of the key, because an account id may follow and such a key would not be
    // found in the map.
    if (contains(key, "cash_transactions") || contains(key, "card_transactions")) {
        table = "financial_transactions";
    } else if (auto it = key_tables().find(key); it != key_tables().end()) {
        table = it->second;
    } else {
        // An unlisted key is taken as the table name itself, which is why the check below is
        // needed.
        table = std::string(key);
    }
    // A table name cannot be bound as a parameter. It is checked once here because quoted_table()
    // later wraps it as it stands, and a backquote inside would end the quoting early.
    if (!_is_safe_identifier(table) || table.find('`') != std::string::npos)
        throw InvalidValueError("Invalid table name: " + table);
    return table;
}

std::string BaseManager::quoted_table() const { return backquoted(table_name_); }

// Turns a column name given by a caller into quoted SQL text, or throws if the name is malformed
// or the table has no such column. The filters of read_page and find_by_attribute rely on it.
std::string BaseManager::checked_column(const std::string& column) {
    if (!is_column_identifier(column) || !db_->has_column(table_name_, column))
        throw InvalidValueError("Unknown column for table " + table_name_ + ": " + column);
    return backquoted(column);
}

// Builds the WHERE clause that ties a query to its profiles, with one parameter per mark. It
// always begins with " WHERE ", so callers add further conditions with AND. The qualifier must
// include its dot.
BaseManager::Scope BaseManager::scope_condition(const std::string& qualifier) const {
    Scope scope;
    if (!data_manager_->is_aggregate()) {
        scope.where = " WHERE " + qualifier + "profile_id = %s";
        scope.params.emplace_back(profile_id_);
        return scope;
    }
    const auto& ids = data_manager_->profile_ids();
    if (ids.empty()) {
        // An IN list with no entries is not valid MySQL, so no clause is built. Callers must test
        // this flag first and return an empty result without running a query.
        scope.empty = true;
        return scope;
    }
    scope.where = " WHERE " + qualifier + "profile_id IN (";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Two profiles give "IN (%s, %s)" and two parameters in the same order.
        scope.where += i ? ", %s" : "%s";
        scope.params.emplace_back(ids[i]);
    }
    scope.where += ")";
    return scope;
}

// Turns rows into records, keeping their order. A row that cannot be mapped is left out, so the
// result may be shorter than the input.
std::vector<Record> BaseManager::map_rows(const Rows& rows) {
    std::vector<Record> out;
    const bool aggregate = data_manager_->is_aggregate();
    for (const auto& row : rows) {
        auto record = _map_sql_to_dataclass(row);
        if (!record) continue;
        if (aggregate && record->has_field("profile_id")) {
            const auto& names = data_manager_->profile_map();
            auto it = names.find(record->get("profile_id").to_text());
            record->set_attr("_branch_name", it != names.end() ? it->second : std::string(UNKNOWN_BRANCH_NAME));
        }
        out.push_back(std::move(*record));
    }
    return out;
}

Page BaseManager::get_page(const Value& page, const Value& page_size, const std::optional<Map>& filters) {
    PageRequest request;
    request.size = coerce_positive(page_size, 50);
    // Pages count from 1: page 3 with 50 rows to a page skips (3 - 1) * 50 = 100 rows. Unusable
    // arguments become page 1 and size 50.
    request.offset = (coerce_positive(page, 1) - 1) * request.size;
    return read_page(request, filters);
}

Page BaseManager::get_page_after(const std::string& last_key, const Value& page_size,
                                 const std::optional<Map>& filters) {
    // An empty last_key sets no lower bound and so reads the first page. The key is passed even
    // when empty, which keeps read_page in key mode.
    return read_page({coerce_positive(page_size, 50), 0, last_key, std::nullopt}, filters);
}

Page BaseManager::get_page_before(const std::string& first_key, const Value& page_size,
                                  const std::optional<Map>& filters) {
    // An empty first_key asks for the last page.
    return read_page({coerce_positive(page_size, 50), 0, std::nullopt, first_key}, filters);
}

// Serves the three paging entry points with one count and one page query. Request.after and
// request.before select paging by key when present, even if empty; otherwise the offset applies.
// Rows are returned in ascending key order in either direction when the table has an id column.
Page BaseManager::read_page(const PageRequest& request, const std::optional<Map>& filters) {
    const PageJoin join = page_join();
    // With a join the table's own columns are named with the table, as the
    // joined table has columns of the same names.
    const std::string q = join.join.empty() ? std::string() : quoted_table() + ".";
    Scope scope = scope_condition(q);
    if (scope.empty) return {};
    std::string where = scope.where;
    Params params = scope.params;
    // Added to the shared condition, so that the total and the page leave out the same deleted
    // rows.
    if (in_list(table_name_, {"stock_items", "financial_transactions", "sales", "debt_records"}) &&
        db_->has_column(table_name_, "is_deleted"))
        where += " AND " + q + "is_deleted = 0";
    if (filters) {
        for (const auto& [key, value] : *filters) {
            // A null filter means no restriction on that column. Bound as a value it would match
            // nothing, since "= NULL" is never true in SQL.
            if (value.is_null()) continue;
            where += " AND " + q + checked_column(key) + " = %s";
            params.push_back(value);
        }
    }
    // The primary key orders the pages; a table without one keeps the
    // server's order and can only be paged by number.
    const bool keyed = db_->has_column(table_name_, "id");
    const bool by_key = request.after || request.before;
    if (by_key && !keyed) throw InvalidValueError("Table " + table_name_ + " has no key to page by");

    std::string page_sql = "SELECT " + (join.join.empty() ? std::string("*") : q + "*" + join.columns) + " FROM " +
                           quoted_table() + join.join + where;
    // The join's marks come before the WHERE clause in this statement, so its parameters must come
    // first too.
    Params page_params = join.params;
    page_params.insert(page_params.end(), params.begin(), params.end());
    // The page before a key is read backwards from it and turned round.
    const bool backwards = request.before && !request.before->empty();
    // The last page is the first one in descending order. With keys a to e and two rows to a page,
    // the query reads e, d and the reversal below returns d, e.
    const bool last_page = request.before && request.before->empty();
    // The key bounds are strict, so the row that ended or began the neighbouring page is not
    // repeated. They go into page_sql alone and leave the shared condition, and with it the total,
    // unchanged.
    if (request.after && !request.after->empty()) {
        page_sql += " AND " + q + "`id` > %s";
        page_params.emplace_back(*request.after);
    } else if (backwards) {
        // With keys a to e, two rows to a page and d as the key, descending order reads c, b, the
        // nearest rows before d. Ascending order would read a, b instead and skip c.
        page_sql += " AND " + q + "`id` < %s";
        page_params.emplace_back(*request.before);
    }
    if (keyed) page_sql += std::string(" ORDER BY ") + q + "`id`" + (backwards || last_page ? " DESC" : "");
    page_sql += " LIMIT " + std::to_string(request.size);
    if (!by_key) page_sql += " OFFSET " + std::to_string(request.offset);
    if (!by_key && keyed && request.offset > 0) {
        // A jump counts its skipped rows on the index alone (the key ends
        // every index entry) and reads only the page's own rows in full.
        const std::string t = quoted_table();
        // The condition still resolves inside the subquery, because its FROM names the same table.
        // Outside it the key must be qualified, since `_page_keys` has an id column as well. The
        // outer ORDER BY is needed because a join does not promise to keep the subquery's order.
        page_sql = "SELECT " + t + ".*" + join.columns + " FROM " + t + " JOIN (SELECT `id` FROM " + t + where +
                   " ORDER BY `id` LIMIT " + std::to_string(request.size) + " OFFSET " +
                   std::to_string(request.offset) + ") AS `_page_keys` ON `_page_keys`.`id` = " + t + ".`id`" +
                   join.join + " ORDER BY " + t + ".`id`";
        // Here the condition sits in the subquery ahead of the join text, so the parameter order
        // is the reverse of the plain statement's.
        page_params = params;
        page_params.insert(page_params.end(), join.params.begin(), join.params.end());
    }

    // The total and the page on one connection.
    const std::string count_sql = "SELECT COUNT(*) FROM " + quoted_table() + where;
    std::vector<Rows> read = db_->fetch_all_each({{count_sql, params}, {page_sql, page_params}});
    Page result;
    if (!read[0].empty() && read[0][0].contains("COUNT(*)"))
        result.total = static_cast<std::int64_t>(read[0][0].get("COUNT(*)").to_number().value_or(0));
    Rows& rows = read[1];
    // Must come before the keys are taken, so that first_key is the lowest key of the page and
    // last_key the highest.
    if (backwards || last_page) std::reverse(rows.begin(), rows.end());
    if (keyed && !rows.empty()) {
        // Taken from the raw rows, not the mapped records, so a row that fails to map still moves
        // the paging forward.
        result.first_key = rows.front().get("id").to_text();
        result.last_key = rows.back().get("id").to_text();
    }
    result.records = map_rows(rows);
    return result;
}

std::vector<Record> BaseManager::get_all() {
    std::string condition;
    Params params;
    if (filter_account_id_ && !filter_account_id_->empty() && table_name_ == "financial_transactions") {
        condition = "account_id = %s";
        params.emplace_back(*filter_account_id_);
    }
    return select_records(condition, params);
}

// Lists the rows in scope that meet an extra condition. Condition and order_by enter the SQL as
// they stand, so values belong in params. A condition with an OR at its top level needs its own
// brackets, because AND binds tighter and the profile scope would cover just one side.
std::vector<Record> BaseManager::select_records(const std::string& condition, const Params& params,
                                                const std::string& order_by) {
    Scope scope = scope_condition();
    if (scope.empty) return {};
    std::string sql = "SELECT * FROM " + quoted_table() + scope.where;
    Params all_params = scope.params;
    if (!condition.empty()) {
        sql += " AND " + condition;
        // The scope's parameters are already in the list, matching the clause that comes first in
        // the text.
        all_params.insert(all_params.end(), params.begin(), params.end());
    }
    if (in_list(table_name_, {"product_definitions", "stock_items", "financial_accounts", "financial_transactions",
                              "sales", "debt_records", "repair_records", "scheduled_transactions", "persons",
                              "depots", "users"}) &&
        db_->has_column(table_name_, "is_deleted"))
        sql += " AND is_deleted = 0";
    if (!order_by.empty()) sql += " ORDER BY " + order_by;
    return map_rows(db_->fetch_all(sql, all_params));
}

// Without special mapping the columns pass through unchanged.
Map BaseManager::_custom_map_to_sql(const Record&, Map& current_sql_data, Cursor*) { return current_sql_data; }

// No value tells _map_sql_to_dataclass to use the generic mapping.
std::optional<Record> BaseManager::_custom_map_from_sql(const Row&) { return std::nullopt; }

// Gives the column values to be written for a record. The order matters: dates are parsed first,
// so the hook sees them in parsed form, and lists, maps and booleans are converted last, so values
// the hook adds are covered too.
Map BaseManager::_map_dataclass_to_sql_fields(const Record& item, Cursor* cursor) {
    Map columns = item.fields();
    // Replaces whatever profile the record carried, so a row is written under this manager's
    // profile unless the hook changes it.
    columns.set("profile_id", profile_id_);
    for (const auto& field : date_fields_in())
        if (auto it = columns.find(field); it != columns.end()) it->second = parse_date_value(field, it->second);

    Map hooked = _custom_map_to_sql(item, columns, cursor);
    // An empty result from the hook means "keep the columns", not "write none".
    if (!hooked.empty()) columns = std::move(hooked);
    // Dropped after the hook, so neither the record nor the hook can write these two columns.
    columns.erase("created_at");
    columns.erase("updated_at");

    for (auto& [key, value] : columns) {
        if (value.is_list() || value.is_map())
            value = sync_json_encode(value);
        else if (value.is_bool())
            value = value.as_bool() ? 1 : 0;
    }
    return columns;
}

// Gives the "before" side of the comparison in update_item. Sending the stored record through the
// same mapping lets a field that was not touched compare equal, even where the mapping changes its
// form.
Map BaseManager::_stored_sql_fields(const Record& current, Cursor* cursor) {
    return _map_dataclass_to_sql_fields(current, cursor);
}

std::optional<Record> BaseManager::_map_sql_to_dataclass(const Row& row) {
    if (row.empty()) return std::nullopt;
    // A record from the hook is final: the date formatting and kind conversion below do not run
    // for it.
    if (auto custom = _custom_map_from_sql(row)) return custom;
    try {
        Map args;
        for (const auto& field : data_class_->fields()) {
            auto it = row.find(field.name);
            // A column the query did not return is left out of the arguments, not set to null.
            if (it == row.end()) continue;
            Value value = it->second;
            // Chosen by the field's name, not its kind, and done before the conversion to that
            // kind.
            if (contains(field.name, "date")) value = format_date(field.name, value);
            args.set(field.name, convert_to_kind(field.kind, value));
        }
        // The two keys are put in last and as stored, replacing any converted value, so look-ups
        // by them use the exact stored form.
        for (const char* key : {"id", "profile_id"})
            if (row.contains(key) && data_class_->has_field(key)) args.set(key, row.get(key));
        return data_class_->make(args);
    } catch (const std::exception& e) {
        // The row itself is never logged: rows of some tables hold secrets.
        root_logger().error("Generic Mapping error for " + table_name_ + ": " + e.what() +
                            " | Row id: " + row.get("id").to_text());
        return std::nullopt;
    }
}

void BaseManager::add_item(const Record& item, Cursor* cursor) { add_items({item}, cursor); }

void BaseManager::add_items(const std::vector<Record>& items, Cursor* cursor) {
    // Comes before the check for an empty list, so the aggregate context refuses even an empty
    // call.
    if (data_manager_->is_aggregate()) throw PermissionError(READ_ONLY_ADD_MESSAGE);
    if (items.empty()) return;
    // Rows that map to the same columns share one INSERT, in the order
    // they were given; a row with other columns starts the next statement.
    struct Batch {
        std::vector<std::string> names;
        std::string row_marks;
        Params params;
        std::vector<std::string> ids;
        std::vector<Map> columns;
    };
    std::vector<Batch> batches;
    for (const Record& item : items) {
        // All items are mapped and their column names checked before the first INSERT, so a bad
        // name in a later item stops the call before this method has inserted a row.
        Map columns = _map_dataclass_to_sql_fields(item, cursor);
        std::vector<std::string> names;
        for (const auto& [key, value] : columns) {
            if (!is_column_identifier(key))
                throw InvalidValueError("Invalid column name for " + table_name_ + ": " + key);
            names.push_back(backquoted(key));
        }
        // Only the latest batch is compared, which keeps the given order: items with column sets
        // A, A, B, A make three statements, not two.
        if (batches.empty() || batches.back().names != names) {
            Batch b;
            std::vector<std::string> marks(names.size(), "%s");
            b.row_marks = "(" + text::join(marks, ", ") + ")";
            b.names = std::move(names);
            batches.push_back(std::move(b));
        }
        // Taken after the push_back above, which may move the batches and would leave an earlier
        // reference dangling.
        Batch& batch = batches.back();
        // Walks the same map that gave the names, so values and columns stay in step.
        for (const auto& [key, value] : columns) batch.params.push_back(value);
        std::string record_id = columns.get("id").to_text();
        // The hook may have removed the id from the columns; the record's own id then serves for
        // the change event.
        if (record_id.empty() && item.has_field("id")) record_id = item.get("id").to_text();
        batch.ids.push_back(std::move(record_id));
        batch.columns.push_back(std::move(columns));
    }

    try {
        run_on(cursor, [&](Cursor& c) {
            for (const Batch& batch : batches) {
                std::string sql = "INSERT INTO " + quoted_table() + " (" + text::join(batch.names, ", ") + ") VALUES ";
                // Two rows of three columns give "(%s, %s, %s), (%s, %s, %s)" and use six
                // parameters.
                for (std::size_t i = 0; i < batch.ids.size(); ++i) sql += (i ? ", " : "") + batch.row_marks;
                c.execute(sql, batch.params);
            }
            // The stored rows are read back only for their change events;
            // with capture off (replay, or no cloud account) none is queued.
            if (!change_events_enabled()) return;
            std::vector<std::string> ids;
            for (const Batch& batch : batches) ids.insert(ids.end(), batch.ids.begin(), batch.ids.end());
            std::map<std::string, Row> stored;
            // Several rows of a known profile are read back in one go; a single row, or a manager
            // without a profile id, is read by id.
            if (ids.size() > 1 && !profile_id_.empty()) {
                stored = fetch_rows_by_ids(*db_, table_name_, profile_id_, ids, &c);
            } else {
                for (const std::string& id : ids)
                    if (auto row = fetch_row_snapshot_by_id(*db_, table_name_, id, profile_id_, &c))
                        stored.emplace(id, std::move(*row));
            }
            std::vector<SyncEvent> events;
            for (const Batch& batch : batches)
                for (std::size_t i = 0; i < batch.ids.size(); ++i) {
                    const auto after = stored.find(batch.ids[i]);
                    events.push_back({batch.ids[i],
                                      row_event_payload(profile_id_, std::nullopt,
                                                        after != stored.end() ? after->second : batch.columns[i],
                                                        Map{{"source", "BaseManager.add_item"}}),
                                      new_uuid4()});
                }
            enqueue_sync_events(*db_, table_name_, SYNC_ACTION_ADD, events, &c);
        });
    } catch (const std::exception& e) {
        // Logged and passed on whether or not the caller gave a cursor, unlike updates and
        // deletes, which return false when there is none.
        config::logger().error("Add Item Error in " + table_name_ + ": " + e.what());
        throw;
    }
}

// Returns false both when the row is not found and when nothing would change. It compares the
// stored record with a changed copy after both have been mapped to columns.
bool BaseManager::update_item(const std::string& item_id, const Map& new_data, Cursor* cursor) {
    if (data_manager_->is_aggregate()) throw PermissionError(READ_ONLY_UPDATE_MESSAGE);
    auto current = find_by_id(item_id, cursor);
    if (!current) {
        config::logger().warning("Update failed: Item " + item_id + " not found in memory (" + table_name_ + ").");
        return false;
    }
    Record changed = *current;
    for (const auto& [key, value] : new_data)
        if (changed.has_field(key)) changed.set(key, value);

    // Only the columns whose mapped value changed are written, so values the
    // caller did not touch (a date-time's seconds among them) stay as stored.
    const Map before_columns = _stored_sql_fields(*current, cursor);
    const Map after_columns = _map_dataclass_to_sql_fields(changed, cursor);
    std::vector<std::string> sets;
    Params params;
    for (const auto& [key, value] : after_columns) {
        // The two keys identify the row in the WHERE clause and are never rewritten.
        if (key == "id" || key == "profile_id" || !is_column_identifier(key)) continue;
        auto old = before_columns.find(key);
        // A column that is absent on the stored side counts as changed and is written.
        if (old != before_columns.end() && old->second == value) continue;
        sets.push_back(backquoted(key) + " = %s");
        params.push_back(value);
    }
    if (sets.empty()) return false;
    // The WHERE marks follow the SET marks, so these two values must be added last.
    params.emplace_back(item_id);
    params.emplace_back(profile_id_);
    const std::string sql =
        "UPDATE " + quoted_table() + " SET " + text::join(sets, ", ") + " WHERE id = %s AND profile_id = %s";

    return write_existing_row(cursor, "Update", item_id, sql, params, SYNC_ACTION_UPDATE, "BaseManager.update_item");
}

bool BaseManager::delete_item(const std::string& item_id, Cursor* cursor) {
    if (data_manager_->is_aggregate()) throw PermissionError(READ_ONLY_DELETE_MESSAGE);
    // A soft-delete table is always deleted softly: every one of them has
    // is_deleted, and a failed column look-up must not destroy the row.
    const std::string sql = is_soft_delete_table(table_name_)
                                ? "UPDATE " + quoted_table() + " SET is_deleted = 1 WHERE id = %s AND profile_id = %s"
                                : "DELETE FROM " + quoted_table() + " WHERE id = %s AND profile_id = %s";
    return write_existing_row(cursor, "Delete", item_id, sql, {item_id, profile_id_}, SYNC_ACTION_DELETE,
                              "BaseManager.delete_item");
}

// Runs one UPDATE or DELETE and queues its change event on the same cursor. The SQL must address
// the single row given by item_id, since the snapshots and the event describe that row alone.
bool BaseManager::write_existing_row(Cursor* cursor, const char* label, const std::string& item_id,
                                     const std::string& sql, const Params& params, const char* action,
                                     const char* source) {
    try {
        return run_on(cursor, [&](Cursor& c) {
            const std::string tx = new_uuid4();
            // Must be read before the statement runs, as the old values cannot be read from the
            // table afterwards.
            auto before = fetch_row_snapshot_by_id(*db_, table_name_, item_id, profile_id_, &c);
            c.execute(sql, params);
            // No affected row means there is no change to report, so no event is queued.
            if (c.rowcount() <= 0) return false;
            // After a hard DELETE there is no row left to read, while a soft delete leaves the
            // marked row in the table.
            auto after = fetch_row_snapshot_by_id(*db_, table_name_, item_id, profile_id_, &c);
            queue_row_sync_event(*db_, table_name_, profile_id_, action, item_id, before, after, &c, tx,
                                 Map{{"source", source}});
            return true;
        });
    } catch (const std::exception& e) {
        config::logger().error(std::string(label) + " Item Error in " + table_name_ + ": " + e.what());
        // On the caller's cursor the change must not commit without its
        // event, so the caller's transaction is made to roll back.
        if (cursor) throw;
        return false;
    }
}

std::optional<Row> BaseManager::fetch_one_on(Cursor* cursor, const std::string& sql, const Params& params) {
    if (!cursor) return db_->fetch_one(sql, params);
    // Reading on the caller's cursor lets the query see changes its transaction has not yet
    // committed. It also replaces any result still waiting on that cursor.
    cursor->execute(sql, params);
    return cursor->fetchone();
}

// Does not filter on is_deleted, so a softly deleted row is found as well. A row that cannot be
// mapped gives the same empty result as a missing one.
std::optional<Record> BaseManager::find_by_id(const std::string& item_id, Cursor* cursor) {
    const std::string sql = "SELECT * FROM " + quoted_table() + " WHERE id = %s AND profile_id = %s";
    auto row = fetch_one_on(cursor, sql, {item_id, profile_id_});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

std::optional<Record> BaseManager::find_by_attribute(const std::string& attr_name, const Value& value) {
    std::string column = attr_name;
    // These two record fields are stored under other column names, so they are translated before
    // the column check, which knows only the table's names.
    if (table_name_ == "product_definitions" && attr_name == "product_name") column = "name";
    if (table_name_ == "stock_items" && attr_name == "item_type") column = "item_type_name";
    std::string sql = "SELECT * FROM " + quoted_table() + " WHERE " + checked_column(column) +
                      " = %s AND profile_id = %s";
    if (in_list(table_name_, {"product_definitions", "stock_items", "persons", "depots"}) &&
        db_->has_column(table_name_, "is_deleted"))
        sql += " AND is_deleted = 0";
    // No order is given, so with several matches the server decides which row is returned.
    sql += " LIMIT 1";
    auto row = db_->fetch_one(sql, {value, profile_id_});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

}  // namespace varnek::db
