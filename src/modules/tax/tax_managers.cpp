/*
 * Binds each manager to its table name and record type through the BaseManager constructor, and
 * adds one time-range query for tax applications.
 */
#include "modules/tax/tax_managers.h"

#include "core/db/records.h"

namespace varnek::tax {

TaxDefinitionManager::TaxDefinitionManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "taxes", db::records::TaxDefinition()) {}

TaxProfileManager::TaxProfileManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "tax_profiles", db::records::TaxProfile()) {}

TaxProfileItemManager::TaxProfileItemManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "tax_profile_items", db::records::TaxProfileItem()) {}

TaxApplicationManager::TaxApplicationManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "tax_applications", db::records::TaxApplication()) {}

std::vector<db::Record> TaxApplicationManager::get_created_between(const DateTime& start, const DateTime& end) {
    // The range is half-open, so when one period's end is the next one's start, a record created
    // exactly then falls only in the later period.
    return select_records("created_at >= %s AND created_at < %s", {start.iso(' '), end.iso(' ')});
}

}  // namespace varnek::tax
