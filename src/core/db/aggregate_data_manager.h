#pragma once
// The read-only all-branches context: the owner's view over several store
// profiles. The list reads of the table managers read across all listed
// profiles and tag each record with its branch name; every write (table
// managers, settings, agenda notes) is refused with a PermissionError.
// Look-ups work on profile_id, the first listed profile ("" when none).

#include "core/db/data_manager.h"

namespace varnek::db {

inline constexpr const char* AGGREGATE_PROFILE_NAME =
    "\xF0\x9F\x91\x91 Patron G\xC3\xB6r\xC3\xBCn\xC3\xBCm\xC3\xBC (T\xC3\xBCm \xC5\x9Eubeler)";
// The branch tag of a record whose profile is not in the map.
inline constexpr const char* UNKNOWN_BRANCH_NAME = "Bilinmeyen \xC5\x9Eube";

class AggregateDataManager : public DataManager {
public:
    AggregateDataManager(std::vector<std::string> profile_ids, std::map<std::string, std::string> profile_map,
                         BaseDBAdapter* db = nullptr);

    bool is_aggregate() const override { return true; }
    const std::vector<std::string>& profile_ids() const override { return profile_ids_; }
    const std::map<std::string, std::string>& profile_map() const override { return profile_map_; }

private:
    std::vector<std::string> profile_ids_;
    std::map<std::string, std::string> profile_map_;
};

}  // namespace varnek::db
