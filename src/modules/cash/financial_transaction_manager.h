#pragma once
// The ledger of one money account: its income and expense rows of
// financial_transactions, its net balance per currency and its
// transactions in a date range. One instance per cash or card account
// (data key "cash_transactions_<id>" or "card_transactions_<id>").
//
// Older layouts of the table name some columns differently; the manager
// probes the columns once and reads and writes whichever it finds.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "core/db/base_manager.h"
#include "core/db/name_memo.h"

namespace varnek::cash {

// Net amounts per currency, in the order the database grouped them.
struct Balances {
    std::vector<std::pair<std::string, double>> entries;
    // The balance in one currency; 0.0 when the account has none.
    double get(const std::string& currency) const;
    bool empty() const { return entries.empty(); }
};

class FinancialTransactionManager : public db::BaseManager {
public:
    FinancialTransactionManager(db::DataManager& data_manager, const std::string& data_key);

    // Every "Income" added, every other type subtracted; currencies whose
    // net lies within 0.001 of zero are left out. On the caller's cursor the
    // rows its transaction has written so far count. Empty on failure
    // (logged) and for a manager without account.
    Balances calculate_balance(db::Cursor* cursor = nullptr);

    // The account's live transactions between two days (both included),
    // newest first; empty on failure (logged).
    std::vector<db::Record> get_filtered_transactions(const std::optional<Date>& start_date = std::nullopt,
                                                      const std::optional<Date>& end_date = std::nullopt);

    // The account's newest live transactions, at most `limit`, newest
    // first by creation time; a failing read raises.
    std::vector<db::Record> get_newest(std::size_t limit);

    // On the write's cursor the person named by the row is looked up in
    // the caller's transaction, so that its own new persons count too. An
    // amount or base amount that is NaN or infinite is refused with
    // InvalidValueError before any statement.
    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
    // How a row's person is looked up by name when the table links persons
    // by id (none otherwise), for an operation that asks several names at
    // once (db::remember_ids).
    std::optional<db::NameLookup> person_lookup(const std::string& name) const;
    // The record names its person; the row links one by id. An update
    // compares the new link with the stored one, so a link to a person that
    // is no longer there is written as none.
    Map _stored_sql_fields(const db::Record& current, db::Cursor* cursor) override;
    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;

    const std::optional<std::string>& account_id() const { return account_id_; }
    const std::string& amount_column() const { return amount_col_; }
    const std::optional<std::string>& person_column() const { return person_col_; }
    const std::optional<std::string>& related_record_column() const { return related_record_col_; }
    bool supports_soft_delete() const { return supports_soft_delete_; }

private:
    // " WHERE account_id = %s AND profile_id ..." with its parameters; none
    // in the all-branches context without profiles.
    std::optional<std::pair<std::string, db::Params>> account_scope() const;

    std::optional<std::string> account_id_;
    std::string amount_col_ = "amount";
    std::optional<std::string> person_col_;
    std::optional<std::string> related_record_col_;
    bool supports_soft_delete_ = false;
};

}  // namespace varnek::cash
