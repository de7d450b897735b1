#pragma once
// Cash boxes and card (bank) accounts: rows of the one table
// financial_accounts, told apart by `type`. Each manager lists, finds and
// updates only the accounts of its own kind; a row with an empty type is a
// cash account.

#include <optional>
#include <string>

#include "core/db/base_manager.h"

namespace varnek::cash {

class AccountManager : public db::BaseManager {
public:
    // `kind` is "cash" or "card".
    AccountManager(db::DataManager& data_manager, const std::string& kind);

    const std::string& kind() const { return kind_; }

    // None for a row of the other kind.
    std::optional<db::Record> _map_sql_to_dataclass(const Row& row) override;

    // The live account of this kind whose name equals `name` under the
    // database's collation (letter case ignored), if any.
    std::optional<db::Record> find_live_by_name(const std::string& name);

private:
    std::string kind_;
};

class CashAccountManager : public AccountManager {
public:
    explicit CashAccountManager(db::DataManager& data_manager) : AccountManager(data_manager, "cash") {}
};

class CardAccountManager : public AccountManager {
public:
    explicit CardAccountManager(db::DataManager& data_manager) : AccountManager(data_manager, "card") {}
};

}  // namespace varnek::cash
