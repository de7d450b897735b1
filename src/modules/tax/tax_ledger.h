#pragma once
// The tax ledger: the newest tax applications of a store profile, as the
// tax screen lists them. Read by the profile and creation-time index, so
// the read stays as quick with a hundred thousand applications as with ten.

#include "core/value.h"

namespace varnek::db {
class DataManager;
}

namespace varnek::tax {

// At most 50 rows of the context's profile, newest first, each with id,
// source_table, source_id, currency, subtotal, tax_total, grand_total,
// snapshot_json and created_at. Any failure (no table, a lost connection)
// gives no rows.
Rows recent_tax_applications(db::DataManager& data_manager);

}  // namespace varnek::tax
