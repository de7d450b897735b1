/*
 * Fetches the newest tax applications of the manager's profile in one query.
 */
#include "modules/tax/tax_ledger.h"

#include "core/db/data_manager.h"

namespace varnek::tax {

Rows recent_tax_applications(db::DataManager& data_manager) {
    try {
        return data_manager.db().fetch_all(
            "SELECT id, source_table, source_id, currency, subtotal, tax_total, grand_total, snapshot_json, "
            "created_at FROM tax_applications WHERE profile_id = %s ORDER BY created_at DESC LIMIT 50",
            {data_manager.profile_id()});
    } catch (...) {
        // Callers cannot tell a failed read from a profile without applications.
        return {};
    }
}

}  // namespace varnek::tax
