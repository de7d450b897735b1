#pragma once
// The lines of the persons' accounts (table customer_history_events): what
// each sale, purchase, payment, debt, exchange or transfer adds to and
// takes from a person's balance in one currency or kind of goods. Lines
// are written by the postings through the generic add_item, on the
// posting's cursor; the table has no soft delete.

#include <map>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/db/base_manager.h"

namespace varnek::crm {

// A person's net balance per currency; a currency without lines reads 0.0.
class PersonBalance {
public:
    double operator[](const std::string& currency) const;
    bool contains(const std::string& currency) const { return values_.count(currency) > 0; }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const std::map<std::string, double>& values() const { return values_; }
    void set(const std::string& currency, double amount) { values_[currency] = amount; }

private:
    std::map<std::string, double> values_;
};

class CustomerHistoryManager : public db::BaseManager {
public:
    explicit CustomerHistoryManager(db::DataManager& data_manager);

    // Every line of the person in the profile, oldest first.
    std::vector<db::Record> get_all_by_person(const std::string& person_name);
    // The person's lines from the first moment of the start day to the
    // last second of the end day, newest first.
    std::vector<db::Record> get_history_filtered(const std::string& person_name, const Date& start_date,
                                                 const Date& end_date);
    // Debit minus credit per currency, summed by the database; mixed
    // ("Karma") lines and lines without a currency are left out.
    PersonBalance get_person_balance_sql(const std::string& person_name);
};

}  // namespace varnek::crm
