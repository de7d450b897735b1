/*
 * Reads a person's account lines from customer_history_events, as records or as one net amount per
 * currency. Each query binds the profile and the person's full name, so lines are matched by name
 * and not by a person id. The list queries pass their rows through mapped_rows, while the balance
 * query leaves the adding up to the database and fills a PersonBalance.
 */
#include "modules/crm/customer_history_manager.h"

#include "core/db/records.h"
#include "modules/crm/mapped_rows.h"

namespace varnek::crm {

// Uses find, so asking for a currency without lines adds no entry and leaves size() and contains()
// unchanged.
double PersonBalance::operator[](const std::string& currency) const {
    auto it = values_.find(currency);
    return it == values_.end() ? 0.0 : it->second;
}

CustomerHistoryManager::CustomerHistoryManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "customer_history", db::records::CustomerHistoryEvent()) {}

std::vector<db::Record> CustomerHistoryManager::get_all_by_person(const std::string& person_name) {
    return mapped_rows(*this, db().fetch_all(
        "SELECT * FROM customer_history_events\n"
        "WHERE profile_id = %s AND person_full_name = %s\n"
        "ORDER BY event_date ASC, created_at ASC",
        {profile_id(), person_name}));
}

std::vector<db::Record> CustomerHistoryManager::get_history_filtered(const std::string& person_name,
                                                                     const Date& start_date, const Date& end_date) {
    const std::string start = start_date.format("%Y-%m-%d");
    const std::string end = end_date.format("%Y-%m-%d") + " 23:59:59";
    return mapped_rows(*this, db().fetch_all(
        "SELECT * FROM customer_history_events\n"
        "WHERE profile_id = %s\n"
        "AND person_full_name = %s\n"
        "AND event_date >= %s\n"
        "AND event_date <= %s\n"
        "ORDER BY event_date DESC, created_at DESC",
        {profile_id(), person_name, start, end}));
}

// A line with debt 500 and another with credit 200 in the same currency net to 300; a negative
// result means the credits outweigh the debts.
PersonBalance CustomerHistoryManager::get_person_balance_sql(const std::string& person_name) {
    const Rows rows = db().fetch_all(
        "SELECT currency,\n"
        "SUM(debt_original - credit_original) as net_balance\n"
        "FROM customer_history_events\n"
        "WHERE profile_id = %s AND person_full_name = %s\n"
        "AND currency IS NOT NULL AND currency != 'Karma'\n"
        "GROUP BY currency",
        {profile_id(), person_name});
    PersonBalance balance;
    for (const Row& row : rows) {
        // The SQL drops NULL currencies but not empty ones, which still form a group and are
        // skipped here.
        const std::string currency = row.get("currency").to_text();
        if (currency.empty()) continue;
        balance.set(currency, row.get("net_balance").to_number().value_or(0.0));
    }
    return balance;
}

}  // namespace varnek::crm
