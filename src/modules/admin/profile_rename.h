#pragma once
// Renaming a store profile: the name must be free among the profiles not
// marked deleted (the profile itself does not count), and the row's update
// goes out to the other machines as one change event with the row before
// and after it. The all-branches view renames nothing.

#include <string>

namespace varnek::db {
class DataManager;
}

namespace varnek::admin {

class ProfileRenameService {
public:
    // The source other machines see on the event.
    static constexpr const char* kEventSource = "VaridorAzazuZav._change_profile_name";

    explicit ProfileRenameService(db::DataManager& context) : context_(context) {}

    // The context's profile id, trimmed; raises "Aktif profil kimligi
    // bulunamadi." when there is none.
    std::string profile_id() const;
    // Whether another profile not marked deleted bears the name.
    bool name_taken(const std::string& name) const;
    // The update, its snapshots and its change event in one transaction;
    // raises "Aktif profil kaydi bulunamadi." for a missing row.
    void rename(const std::string& new_name);

private:
    db::DataManager& context_;
};

}  // namespace varnek::admin
