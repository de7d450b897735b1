#pragma once
// The sales ledger: one row of `sales` per completed counter sale. The
// generic table manager does the querying, profile scoping, soft deletion
// and change capture; this manager translates between the Sale record's
// fields and the table's columns (products_sold ↔ products_json,
// payment_method ↔ payment_method_summary, no person_id column) and reads
// incomplete or damaged rows with tolerant defaults.

#include "core/db/base_manager.h"

namespace varnek::sales {

class SaleManager : public db::BaseManager {
public:
    explicit SaleManager(db::DataManager& data_manager);

    // The live sales dated from `start` to `end` (both days included), in
    // the database's order; a sale without a date is not among them.
    std::vector<db::Record> get_between(const Date& start, const Date& end);

    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
    // Always builds the whole record, so the generic row mapping never
    // applies to sales rows.
    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;
};

}  // namespace varnek::sales
