#pragma once
// The local half of the profile catalogue: creating a store profile with its
// default settings and admin user, and deleting one with everything it owns
// while recording a tombstone for the cloud catalogue. The cloud half (the
// reconciliation with the catalogue) is not part of this program yet.

#include <string>

#include "core/value.h"

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::app {

class ProfileSyncService {
public:
    explicit ProfileSyncService(db::BaseDBAdapter& db);

    // Trims the name; refuses an empty one ("Profile name is required.")
    // and one a non-deleted profile already bears ("Profile already
    // exists."). The profile row, its default settings and its admin user
    // go in one transaction. Returns {id, name}.
    Map create_local_profile(const std::string& profile_name);

    // The tombstone, the profile's waiting change events and pull cursor,
    // its rows in every table and the profile row, in one transaction.
    // Returns {profile_id}.
    Map delete_local_profile(const std::string& profile_id, const std::string& profile_name);

private:
    db::BaseDBAdapter& db_;
};

}  // namespace varnek::app
