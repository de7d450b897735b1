/*
 * Maps one account's money rows between the in-memory record and whichever column names the table
 * has, and sums or lists them. The constructor settles the account id and the columns first;
 * everything later rests on those results. A write renames fields and turns the person's name into
 * an id, and a read goes the other way. The balance, date range and newest queries share the
 * condition built by account_scope, and give an empty result without an account or without a
 * profile to look in.
 */
#include "modules/cash/financial_transaction_manager.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "core/config/app_config.h"
#include "core/db/name_memo.h"
#include "core/db/records.h"
#include "core/number_text.h"
#include "core/tolerances.h"
#include "core/errors.h"
#include "core/text.h"

namespace varnek::cash {

namespace {

// Takes what follows the last underscore, so "cash_transactions_7" gives "7". An id must therefore
// hold no underscore itself. A key without one gives none, and the manager then has no account.
std::optional<std::string> account_of_key(const std::string& key) {
    const auto pos = key.rfind('_');
    if (pos == std::string::npos) return std::nullopt;
    return key.substr(pos + 1);
}

// For names that are pasted into SQL text, where a %s placeholder cannot stand in: letters, digits
// and underscores, not starting with a digit.
bool is_identifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    // The cast matters: isalnum is undefined for the negative values a plain char can hold.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// None → 0.0; a number → its value; a text written with a decimal point →
// its value; anything else → 0.0.
double as_float(const Value& v) {
    if (v.is_null()) return 0.0;
    if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
    if (v.is_number()) return v.as_double();
    if (v.is_string()) return number::c_number(text::strip(v.as_string())).value_or(0.0);
    return 0.0;
}

// A number or number text that is NaN or infinite (a text beyond the range
// of a double reads as infinite): what no amount column can hold.
bool is_non_finite(const Value& v) {
    if (v.is_double()) return !std::isfinite(v.as_double());
    if (!v.is_string()) return false;
    const auto d = number::read_c(text::strip(v.as_string()));
    // Text that does not read as a number passes here; only NaN and infinity are reported.
    return d && !std::isfinite(*d);
}

// Refused before the statement, with the field named.
void require_finite(const Map& sql_data, const char* column, const char* what) {
    const Value& v = sql_data.get(column);
    if (is_non_finite(v))
        throw InvalidValueError(std::string(what) + " geçerli bir sayı değil: " + v.to_text());
}

std::string text_or_empty(const Row& row, const char* column) {
    const Value& v = row.get(column);
    return v.is_null() ? std::string() : v.to_text();
}

// Gives the day-first text the record holds, such as 05.03.2024 for 5 March 2024, dropping any
// time of day. A value that is already text passes through unchanged.
std::string date_text(const Value& v) {
    if (!v.truthy()) return "";
    if (v.is_date()) return v.as_date().format("%d.%m.%Y");
    if (v.is_datetime()) return v.as_datetime().date.format("%d.%m.%Y");
    return v.to_text();
}

// A stored time stamp as text, year first, so texts sort in time order.
std::string stamp_text(const Value& v) {
    if (!v.truthy()) return "";
    if (v.is_datetime()) return v.as_datetime().iso(' ');
    return v.to_text();
}

// Three values give "%s, %s, %s". Zero would give empty text and an invalid IN (), so
// account_scope returns before it gets here with no profiles.
std::string in_list(std::size_t n) {
    std::vector<std::string> marks(n, "%s");
    return text::join(marks, ", ");
}

}  // namespace

// A currency that calculate_balance left out as practically zero also reads as 0.0, so a settled
// currency and one never used look alike.
double Balances::get(const std::string& currency) const {
    for (const auto& [code, value] : entries)
        if (code == currency) return value;
    return 0.0;
}

FinancialTransactionManager::FinancialTransactionManager(db::DataManager& data_manager, const std::string& data_key)
    : db::BaseManager(data_manager, data_key, db::records::FinancialTransaction()),
      account_id_(account_of_key(data_key)) {
    std::set<std::string> columns;
    try {
        columns = db().get_table_columns(table_name());
    } catch (const std::exception&) {
        // A failed probe is treated as a table without known columns: the amount falls back to
        // "amount", person and related id are not written, and no is_deleted filter is added.
        columns.clear();
    }
    // The order of the names is the order of preference: a table with both "amount" and
    // "original_amount" uses "amount".
    auto first_of = [&](std::initializer_list<const char*> names) -> std::optional<std::string> {
        for (const char* n : names)
            if (columns.count(n)) return std::string(n);
        return std::nullopt;
    };
    amount_col_ = first_of({"amount", "original_amount", "transaction_amount"}).value_or("amount");
    person_col_ = first_of({"related_person_id", "person_full_name"});
    related_record_col_ = first_of({"related_record_id", "related_id"});
    // Remembered because a condition on is_deleted would make every query fail on a table without
    // that column.
    supports_soft_delete_ = columns.count("is_deleted") > 0;
}

std::optional<db::NameLookup> FinancialTransactionManager::person_lookup(const std::string& name) const {
    // An empty optional also compares unequal to the text, so a table without any person column
    // ends here too.
    if (person_col_ != "related_person_id") return std::nullopt;
    // The profile belongs to the lookup as well as to the query, so a person of the same name in
    // another profile is not taken.
    return db::NameLookup{"persons", profile_id(), name,
                          "SELECT id FROM persons WHERE full_name=%s AND profile_id=%s LIMIT 1", {name, profile_id()}};
}

Map FinancialTransactionManager::_custom_map_to_sql(const db::Record&, Map& sql_data, db::Cursor* cursor) {
    // Both checks use the record's own field names, so they must run before original_amount is
    // renamed below.
    require_finite(sql_data, "original_amount", "İşlem tutarı");
    require_finite(sql_data, "base_amount", "İşlem baz tutarı");
    if (sql_data.contains("original_amount")) {
        // Copied out and erased before it is set again. Where amount_col_ is itself
        // "original_amount", setting first and erasing afterwards would lose the amount.
        Value amount = sql_data.get("original_amount");
        sql_data.erase("original_amount");
        sql_data.set(amount_col_, std::move(amount));
    }

    // A copy, since the entry is erased next. It is erased for every layout and put back only
    // under a column the table has; without a person column the name is dropped.
    const Value name = sql_data.get("person_full_name");
    sql_data.erase("person_full_name");
    if (person_col_ == "related_person_id") {
        // Stays null when the row names nobody or the name matches no person; the null is still
        // written, so an update can clear an old link.
        Value person_id;
        if (name.truthy()) {
            // A booking's money rows name one customer: asked once per booking.
            const db::NameLookup lookup = *person_lookup(name.to_text());
            // The query inside the lambda runs on the write's cursor. The lookup dereferenced
            // above cannot be none, because this branch tests the same column as person_lookup.
            const auto id = db::remembered_id(lookup.kind, lookup.profile_id, lookup.name, [&] {
                return db::id_of_row(fetch_one_on(cursor, lookup.sql, lookup.params));
            });
            if (id) person_id = *id;
        }
        sql_data.set("related_person_id", person_id);
    } else if (person_col_ == "person_full_name") {
        // This layout stores the name itself: surrounding blanks go, and a name of blanks only
        // becomes null.
        const std::string trimmed = name.truthy() ? text::strip(name.to_text()) : std::string();
        sql_data.set("person_full_name", trimmed.empty() ? Value() : Value(trimmed));
    }

    // Erased before it is set for the same reason as the amount: the target column may be
    // "related_id" itself.
    const Value related = sql_data.get("related_id");
    sql_data.erase("related_id");
    if (related_record_col_) sql_data.set(*related_record_col_, related);

    // An account already set on the record is kept. Callers such as MoneyPostingService leave it
    // out and rely on this line to tie the row to the ledger's account.
    if (account_id_ && !sql_data.get("account_id").truthy()) sql_data.set("account_id", Value(*account_id_));
    return sql_data;
}

Map FinancialTransactionManager::_stored_sql_fields(const db::Record& current, db::Cursor* cursor) {
    Map columns = BaseManager::_stored_sql_fields(current, cursor);
    if (person_col_ != "related_person_id") return columns;
    auto row = fetch_one_on(cursor, "SELECT related_person_id FROM financial_transactions WHERE id=%s AND profile_id=%s",
                            {current.get("id"), Value(profile_id())});
    // If the row is not found, the base class's columns stay as they are.
    if (row) columns.set("related_person_id", row->get("related_person_id"));
    return columns;
}

// A name stored in the row is taken first, then replaced by the linked person's current name. A
// link to a person who is gone keeps the stored name, if there is one.
std::optional<db::Record> FinancialTransactionManager::_custom_map_from_sql(const Row& row) {
    Value name;
    if (row.get("person_full_name").truthy()) name = Value(row.get("person_full_name").to_text());
    if (row.get("related_person_id").truthy()) {
        // One more query for each linked row, which counts when long lists are read.
        auto person = db().fetch_one("SELECT full_name FROM persons WHERE id=%s AND profile_id=%s LIMIT 1",
                                     {Value(row.get("related_person_id").to_text()), Value(profile_id())});
        if (person && person->get("full_name").truthy()) name = Value(person->get("full_name").to_text());
    }

    Value amount;
    // The probed column comes first; the others help when the probe failed and amount_col_ is only
    // the default. The first column present wins even if it is null, which then reads as 0.0.
    for (const std::string& col : {amount_col_, std::string("amount"), std::string("original_amount"),
                                   std::string("transaction_amount")}) {
        if (row.contains(col)) {
            amount = row.get(col);
            break;
        }
    }

    Value related;
    // An empty related_record_id falls through to related_id, so a row with both columns still
    // finds the older value.
    if (row.get("related_record_id").truthy()) {
        related = Value(row.get("related_record_id").to_text());
    } else if (row.contains("related_id")) {
        related = row.get("related_id").is_null() ? Value() : Value(row.get("related_id").to_text());
    }

    // Null text columns become empty text and null amounts 0.0, while the person and related id
    // stay null when nothing was found.
    return db::records::FinancialTransaction().make({
        {"transaction_date", Value(date_text(row.get("transaction_date")))},
        {"transaction_type", Value(text_or_empty(row, "transaction_type"))},
        {"original_amount", Value(as_float(amount))},
        {"currency", Value(text_or_empty(row, "currency"))},
        {"base_amount", Value(as_float(row.get("base_amount")))},
        {"description", Value(text_or_empty(row, "description"))},
        {"person_full_name", name},
        {"related_id", related},
        {"account_id", Value(text_or_empty(row, "account_id"))},
        {"id", Value(text_or_empty(row, "id"))},
        {"created_at", Value(stamp_text(row.get("created_at")))},
        {"updated_at", Value(stamp_text(row.get("updated_at")))},
        {"profile_id", Value(text_or_empty(row, "profile_id"))},
    });
}

// Callers must check account_id_ first, as it is dereferenced here. Parameters follow the
// placeholders: the account, then the profiles. With two profiles that makes three parameters;
// anything a caller appends must come after them in both text and list.
std::optional<std::pair<std::string, db::Params>> FinancialTransactionManager::account_scope() const {
    db::Params params{Value(*account_id_)};
    std::string where;
    if (data_manager().is_aggregate()) {
        const auto& ids = data_manager().profile_ids();
        if (ids.empty()) return std::nullopt;
        where = "WHERE account_id = %s AND profile_id IN (" + in_list(ids.size()) + ")";
        for (const auto& id : ids) params.emplace_back(id);
    } else {
        where = "WHERE account_id = %s AND profile_id = %s";
        params.emplace_back(profile_id());
    }
    if (supports_soft_delete_) where += " AND is_deleted = 0";
    return std::make_pair(where, params);
}

Balances FinancialTransactionManager::calculate_balance(db::Cursor* cursor) {
    Balances out;
    if (!account_id_) return out;
    // The column name is joined into the statement as text, so anything but a plain identifier is
    // replaced by "amount".
    const std::string col = is_identifier(amount_col_) ? amount_col_ : "amount";
    const auto scope = account_scope();
    if (!scope) return out;
    // An income of 100 and an expense of 30 in one currency come out as 70.
    const std::string sql = "SELECT currency,\n"
                            "       SUM(CASE WHEN transaction_type = 'Income' THEN " + col + " ELSE -" + col +
                            " END) as net_balance\n"
                            "FROM financial_transactions\n" + scope->first + "\nGROUP BY currency";
    try {
        Rows rows;
        if (cursor) {
            cursor->execute(sql, scope->second);
            rows = cursor->fetchall();
        } else {
            rows = db().fetch_all(sql, scope->second);
        }
        for (const Row& r : rows) {
            const Value& net = r.get("net_balance");
            // SUM is null when every amount in the group is null.
            const double balance = net.is_null() ? 0.0 : net.as_double();
            if (tolerance::balance_open(balance)) out.entries.emplace_back(r.get("currency").to_text(), balance);
        }
    } catch (const std::exception& e) {
        config::logger().error("SQL Bakiye hesaplama hatası (" + *account_id_ + "): " + e.what());
        // Currencies gathered before the failure are dropped too. A posting that checks the
        // balance then sees 0.0 and refuses any amount above zero, so a failed read does not let
        // money out.
        return {};
    }
    return out;
}

std::vector<db::Record> FinancialTransactionManager::get_filtered_transactions(const std::optional<Date>& start_date,
                                                                               const std::optional<Date>& end_date) {
    std::vector<db::Record> out;
    if (!account_id_) return out;
    auto scope = account_scope();
    if (!scope) return out;
    std::string sql = "SELECT * FROM financial_transactions " + scope->first;
    if (start_date) {
        sql += " AND transaction_date >= %s";
        // The bound goes in year first, unlike the day-first text of the record, and is appended
        // in the order of its placeholder.
        scope->second.emplace_back(start_date->format("%Y-%m-%d"));
    }
    if (end_date) {
        sql += " AND transaction_date <= %s";
        scope->second.emplace_back(end_date->format("%Y-%m-%d"));
    }
    // The creation time orders transactions of the same day.
    sql += " ORDER BY transaction_date DESC, created_at DESC";
    try {
        for (const Row& row : db().fetch_all(sql, scope->second))
            if (auto rec = _map_sql_to_dataclass(row)) out.push_back(std::move(*rec));
    } catch (const std::exception& e) {
        config::logger().error("SQL Filtreleme hatası (" + *account_id_ + "): " + e.what());
        // Drops records already collected, so a caller does not take part of a range for the
        // whole.
        return {};
    }
    return out;
}

std::vector<db::Record> FinancialTransactionManager::get_newest(std::size_t limit) {
    std::vector<db::Record> out;
    if (!account_id_) return out;
    const auto scope = account_scope();
    if (!scope) return out;
    // The limit is an unsigned number, so its text holds digits only. Sorting by creation time
    // puts an entry made today but dated last month at the top.
    const std::string sql = "SELECT * FROM financial_transactions " + scope->first +
                            " ORDER BY created_at DESC LIMIT " + std::to_string(limit);
    for (const Row& row : db().fetch_all(sql, scope->second))
        if (auto rec = _map_sql_to_dataclass(row)) out.push_back(std::move(*rec));
    return out;
}

}  // namespace varnek::cash
