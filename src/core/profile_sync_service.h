#pragma once
// The local half of the profile catalogue: the live store profiles,
// creating one with its default settings and admin user, and deleting one
// with everything it owns while recording a tombstone for the cloud
// catalogue. The cloud half (the reconciliation with the catalogue) is not
// part of this program yet.

#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::sync {

// One store profile of the catalogue.
struct ProfileEntry {
    std::string id;
    std::string name;
};

class ProfileSyncService {
public:
    explicit ProfileSyncService(db::BaseDBAdapter& db);

    // The active, not deleted profiles, in the database's ascending order
    // of the name.
    std::vector<ProfileEntry> list_live_profiles();
    // Every profile not deleted (a null flag counts as not deleted),
    // inactive ones too, by name; the id and name as stored, a null one as
    // "".
    std::vector<ProfileEntry> list_undeleted_profiles();

    // Trims the name; refuses an empty one ("Profile name is required.")
    // and one a non-deleted profile already bears ("Profile already
    // exists."). The profile row, its default settings and its admin user
    // go in one transaction. Returns {id, name}.
    Map create_local_profile(const std::string& profile_name);

    // The tombstone, the profile's waiting change events and pull cursor,
    // its rows in every table and the profile row, in one transaction; a
    // table name that is not a plain identifier stops it with "Unexpected
    // table name during profile delete: " and the name. Returns
    // {profile_id}.
    Map delete_local_profile(const std::string& profile_id, const std::string& profile_name);

private:
    db::BaseDBAdapter& db_;
};

}  // namespace varnek::sync
