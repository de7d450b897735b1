#pragma once
// Debts that stand open between the shop and a person: receivables (the
// person owes the shop) and payables (the shop owes the person), in money
// or goods, with what has been paid of them (table debt_records).
//
// Rows and records name two fields differently (debt_category and
// product_name hold the record's debt_type and product_type), records
// carry their dates as day.month.year text, and every write looks the
// person's id up by full name.

#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/db/base_manager.h"

namespace varnek::crm {

class DebtManager : public db::BaseManager {
public:
    explicit DebtManager(db::DataManager& data_manager);

    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;
    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;

    // The profile's live records of that type, oldest first.
    std::vector<db::Record> get_debts_by_type(const std::string& record_type);
    // The same for one person (full name as stored), read by the
    // (profile, person) index so other persons' records are never read.
    std::vector<db::Record> get_debts_by_type_and_person(const std::string& record_type,
                                                         const std::string& person_name);
    // The person's live unpaid records, oldest transaction date first; an
    // empty or missing record type counts both kinds.
    std::vector<db::Record> get_pending_debts_by_person(const std::string& person_name,
                                                        const std::optional<std::string>& record_type = std::nullopt);
    // The live unpaid records of both types whose due date lies between
    // `first` and `last` (both included), earliest due date first; read by
    // index, so the debts that are not due in the window are never read.
    std::vector<db::Record> get_unpaid_due_between(const Date& first, const Date& last);
};

// The day.month.year text of a stored date value: "" for null, empty, zero
// or false; dates and date-times formatted; ISO-looking texts (three
// "-"-separated parts) read as a date-time or by their first ten
// characters; any other text as it is.
std::string debt_date_text(const Value& value);

}  // namespace varnek::crm
