/*
 * Table manager for scheduled_transactions whose one added query lists the current profile's
 * pending rows that are not deleted.
 */
#include "modules/cash/scheduled_transaction_manager.h"

#include "core/db/records.h"

namespace varnek::cash {

ScheduledTransactionManager::ScheduledTransactionManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "scheduled_transactions", db::records::ScheduledTransaction()) {}

std::vector<db::Record> ScheduledTransactionManager::get_pending_transactions() {
    std::vector<db::Record> out;
    // The all-branches view has no pending list of its own.
    if (data_manager().is_aggregate()) return out;
    const Rows rows = db().fetch_all(
        "SELECT * FROM scheduled_transactions WHERE status = 'Pending' AND profile_id = %s AND is_deleted = 0",
        {Value(profile_id())});
    // A row that does not map to a record is left out, so the list can be shorter than the rows
    // read.
    for (const Row& row : rows)
        if (auto rec = _map_sql_to_dataclass(row)) out.push_back(std::move(*rec));
    return out;
}

}  // namespace varnek::cash
