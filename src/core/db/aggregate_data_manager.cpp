/*
 * Sets up a data manager over a list of profiles instead of a single one, under a fixed profile
 * name.
 */
#include "core/db/aggregate_data_manager.h"

namespace varnek::db {

AggregateDataManager::AggregateDataManager(std::vector<std::string> profile_ids,
                                           std::map<std::string, std::string> profile_map, BaseDBAdapter* db)
    : DataManager(NoLookup{}, db), profile_ids_(std::move(profile_ids)), profile_map_(std::move(profile_map)) {
    profile_name_ = AGGREGATE_PROFILE_NAME;
    // Reads the member, because the parameter was already moved from.
    profile_id_ = profile_ids_.empty() ? std::string() : profile_ids_.front();
}

}  // namespace varnek::db
