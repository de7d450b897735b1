/*
 * Answers the zakat calculator's questions by asking the host's managers afresh on each call and
 * turning their records into plain field maps. Nothing is cached here. The object keeps only a
 * reference to the host, which must outlive it.
 */
#include "ui/host/host_books.h"

#include "modules/cash/account_managers.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::ui {

namespace {

Rows to_rows(const std::vector<db::Record>& records) {
    Rows out;
    for (const db::Record& r : records) out.push_back(r.fields());
    return out;
}

}  // namespace

std::string HostBooks::display_currency() { return host_.shell.display_currency(); }

Rows HostBooks::stock_items(zakat::StockKind kind) {
    return to_rows(host_.services.stock_manager_of(kind).get_all());
}

std::optional<Map> HostBooks::find_definition(zakat::StockKind kind, const std::string& product_name) {
    auto found = host_.services.definition_manager_of(kind).find_by_attribute("product_name", product_name);
    if (!found) return std::nullopt;
    return found->fields();
}

Rows HostBooks::cash_accounts() { return to_rows(host_.services.cash_account_manager.get_all()); }
Rows HostBooks::card_accounts() { return to_rows(host_.services.card_account_manager.get_all()); }

// Looks in the cash ledgers before the card ledgers, so an id present in both gives the cash
// balance. None means no ledger was found, while a ledger without entries gives an empty map.
std::optional<Map> HostBooks::account_balance(const std::string& account_id) {
    for (cash::AccountLedgers* managers : {&host_.services.cash_managers, &host_.services.card_managers}) {
        const auto it = managers->find(account_id);
        // A null ledger counts as missing, so the search goes on.
        if (it == managers->end() || !it->second) continue;
        Map balance;
        for (const auto& [currency, amount] : it->second->calculate_balance().entries) balance.set(currency, amount);
        return balance;
    }
    return std::nullopt;
}

Rows HostBooks::debts_by_type(const std::string& record_type) {
    return to_rows(host_.services.debt_manager.get_debts_by_type(record_type));
}

}  // namespace varnek::ui
