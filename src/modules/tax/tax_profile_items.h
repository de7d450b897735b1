#pragma once
// The taxes a tax profile holds: which definitions, with what priority and
// whether each applies by default. A profile's items are only ever
// replaced whole: one transaction locks and deletes the current rows
// (queuing a DELETE change event for each) and inserts the new selection
// (each with its ADD event), so a refused item leaves the previous items
// and no events at all.

#include <string>

#include "core/value.h"

namespace varnek::db {
class DataManager;
}

namespace varnek::tax {

class TaxProfileItemManager;

// The change-event origin recorded with the removals of a replacement.
inline constexpr const char* TAX_PROFILE_ITEMS_SAVE_SOURCE = "VaridorAzazuZav._save_tax_profile_items";

class TaxProfileItemsStore {
public:
    TaxProfileItemsStore(db::DataManager& data_manager, TaxProfileItemManager& item_manager);

    // Tax id (trimmed) → {priority, enabled_by_default} of the profile's
    // items, in the order read; rows with an empty tax id are skipped, a
    // later row of the same tax replaces an earlier one. A failed read
    // gives an empty map.
    Map load_items_map(const std::string& tax_profile_id);

    // Replaces the profile's items with `selected_items` (maps of tax_id,
    // priority, enabled_by_default; a missing priority is 0, a missing flag
    // true) in one transaction. Any error rolls the whole replacement back
    // and passes to the caller: a tax that does not exist, the same tax
    // twice, a priority that is not a whole number. The read-only
    // all-branches view raises its PermissionError before any statement.
    void save_items(const std::string& tax_profile_id, const List& selected_items);

private:
    db::DataManager* data_manager_;
    TaxProfileItemManager* item_manager_;
};

}  // namespace varnek::tax
