#pragma once
// The figures of the dashboard, gathered away from the GUI thread: one card
// per account with its balances, the newest money movements over the
// accounts and a copy of the rates. The caller hands in what the window
// knows (the accounts the user may use with their ledgers, the subtitles,
// the display currency and the rate snapshot); the gathering reads only the
// database, through each ledger's own connections, and returns new values
// that share nothing with the caller.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::cash {

class FinancialTransactionManager;

struct DashboardAccount {
    std::string kind;  // "cash" or "card"
    std::string id;
    std::string name;
    // None when the window holds no ledger for the account.
    std::shared_ptr<FinancialTransactionManager> ledger;
};

struct DashboardInput {
    // Cash accounts first, then card accounts, each in the user's order.
    std::vector<DashboardAccount> accounts;
    std::string cash_subtitle, card_subtitle;
    std::string display_currency;
    std::shared_ptr<const Map> rates;
};

// How many movements the dashboard lists.
inline constexpr std::size_t DASHBOARD_RECENT_TRANSACTIONS = 15;

// The snapshot {cards, recent_transactions, rates, display_currency}, or
// none when `interrupted` answered true at one of its checks (before each
// account's balance and before each account's movements). A failing read
// raises: no partial snapshot is ever given.
std::optional<Map> gather_dashboard(const DashboardInput& input, const std::function<bool()>& interrupted);

}  // namespace varnek::cash
