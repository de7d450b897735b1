/*
 * Splits one accounts table by kind, testing the type column in SQL and again when a row is
 * mapped; the two tests must accept the same types.
 */
#include "modules/cash/account_managers.h"

#include "core/db/records.h"
#include "core/text.h"

namespace varnek::cash {

namespace {
const db::RecordType& record_type_of(const std::string& kind) {
    return kind == "card" ? db::records::CardAccount() : db::records::CashAccount();
}
}  // namespace

AccountManager::AccountManager(db::DataManager& data_manager, const std::string& kind)
    : db::BaseManager(data_manager, kind + "_accounts", record_type_of(kind)), kind_(kind) {}

std::optional<db::Record> AccountManager::_map_sql_to_dataclass(const Row& row) {
    const std::string row_kind = text::lower_ascii(row.get("type").is_null() ? "" : row.get("type").to_text());
    // The type is lowercased first, so "CARD" counts as a card, and a null has already become the
    // empty text that belongs to cash.
    const bool mine = kind_ == "cash" ? (row_kind.empty() || row_kind == "cash") : row_kind == "card";
    if (!mine) return std::nullopt;
    return db::BaseManager::_map_sql_to_dataclass(row);
}

std::optional<db::Record> AccountManager::find_live_by_name(const std::string& name) {
    std::string sql = "SELECT * FROM financial_accounts WHERE name = %s AND profile_id = %s AND is_deleted = 0";
    // The kind is filtered in the query because LIMIT 1 could otherwise pick a row of the other
    // kind with the same name, which the mapper would then drop.
    sql += kind_ == "cash" ? " AND (type IS NULL OR LOWER(type) IN ('', 'cash'))" : " AND LOWER(type) = 'card'";
    sql += " LIMIT 1";
    auto row = db().fetch_one(sql, {Value(name), Value(profile_id())});
    if (!row) return std::nullopt;
    return _map_sql_to_dataclass(*row);
}

}  // namespace varnek::cash
