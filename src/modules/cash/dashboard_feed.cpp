/*
 * Builds the dashboard's data in two passes over the accounts, first balances and then recent
 * movements, and merges the movements into one list. The interruption check runs before each
 * account in both passes, so a stop waits for at most one account's reads. Record fields go
 * through text_of and amount_of, which turn missing or null values into empty text and 0.
 */
#include "modules/cash/dashboard_feed.h"

#include <algorithm>

#include "core/number_text.h"
#include "modules/cash/financial_transaction_manager.h"

namespace varnek::cash {

namespace {

std::string text_of(const db::Record& r, const char* field) {
    if (!r.has_field(field)) return {};
    const Value& v = r.get(field);
    return v.is_null() ? std::string() : v.to_text();
}

double amount_of(const db::Record& r) {
    if (!r.has_field("original_amount")) return 0.0;
    const Value& v = r.get("original_amount");
    // Amounts may arrive as text or as numbers; text that cannot be read counts as 0.
    if (v.is_string()) return number::float_text(v.as_string()).value_or(0.0);
    return v.to_number().value_or(0.0);
}

}  // namespace

std::optional<Map> gather_dashboard(const DashboardInput& input, const std::function<bool()>& interrupted) {
    List cards;
    for (const DashboardAccount& a : input.accounts) {
        if (interrupted()) return std::nullopt;
        Map balances;
        // An account without a ledger still gets its card, with empty balances; the second pass
        // skips it.
        if (a.ledger)
            for (const auto& [currency, amount] : a.ledger->calculate_balance().entries) balances.set(currency, amount);
        cards.push_back(Map{{"id", a.kind + "_" + a.id},
                            {"title", a.name},
                            {"subtitle", a.kind == "cash" ? input.cash_subtitle : input.card_subtitle},
                            {"balances", balances}});
    }

    std::vector<Map> entries;
    for (const DashboardAccount& a : input.accounts) {
        if (interrupted()) return std::nullopt;
        if (!a.ledger) continue;
        // Taking this many from each account is enough, since a movement with 15 newer ones in its
        // own account cannot be among the 15 newest overall. Three accounts give at most 45
        // entries to sort.
        for (const db::Record& r : a.ledger->get_newest(DASHBOARD_RECENT_TRANSACTIONS))
            entries.push_back(Map{{"created_at", text_of(r, "created_at")},
                                  {"transaction_type", text_of(r, "transaction_type")},
                                  {"original_amount", amount_of(r)},
                                  {"currency", text_of(r, "currency")},
                                  {"description", text_of(r, "description")}});
    }
    // Dates compare as text, so created_at needs a form whose text order is its time order.
    // Entries without a date sort last, and equal dates keep the account order.
    std::stable_sort(entries.begin(), entries.end(), [](const Map& x, const Map& y) {
        return x.get("created_at").as_string() > y.get("created_at").as_string();
    });
    List recent;
    for (std::size_t i = 0; i < entries.size() && i < DASHBOARD_RECENT_TRANSACTIONS; ++i) recent.push_back(entries[i]);

    return Map{{"cards", cards},
               {"recent_transactions", recent},
               {"rates", input.rates ? *input.rates : Map{}},
               {"display_currency", input.display_currency}};
}

}  // namespace varnek::cash
