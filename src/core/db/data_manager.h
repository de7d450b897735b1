#pragma once
// The data context of one open store profile: its name, its id and the
// process's database adapter. Every table manager, repository and service
// of the profile reaches the database and the profile id through it. It
// also keeps the profile's agenda notes (key "agenda_notes").

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"
#include "core/value.h"

namespace varnek::db {

// The refusal of every write in the read-only all-branches context.
inline constexpr const char* READ_ONLY_ADD_MESSAGE =
    "\xF0\x9F\x91\x91 Patron Modunda (Read-Only) veri eklenemez/de\xC4\x9Fi\xC5\x9Ftirilemez!";
inline constexpr const char* READ_ONLY_UPDATE_MESSAGE =
    "\xF0\x9F\x91\x91 Patron Modunda (Read-Only) veri g\xC3\xBCncellenemez!";
inline constexpr const char* READ_ONLY_DELETE_MESSAGE =
    "\xF0\x9F\x91\x91 Patron Modunda (Read-Only) veri silinemez!";

class DataManager {
public:
    // Opens the profile named by `profile_file_path` (its exact name, or its
    // id); no name or an empty one gives a context with no profile. `db` is
    // the process-wide adapter unless a test passes its own. Throws
    // InvalidValueError "Profile not found: <name>" when no live profile
    // bears the name.
    explicit DataManager(const std::optional<std::string>& profile_file_path = std::nullopt,
                         BaseDBAdapter* db = nullptr);
    virtual ~DataManager() = default;
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    const std::optional<std::string>& profile_name() const { return profile_name_; }
    // After the profile was renamed.
    void set_profile_name(std::string name) { profile_name_ = std::move(name); }
    BaseDBAdapter& db() const { return *db_; }
    const std::string& profile_id() const { return profile_id_; }

    // The all-branches context answers true and lists its profiles.
    virtual bool is_aggregate() const { return false; }
    virtual const std::vector<std::string>& profile_ids() const;
    virtual const std::map<std::string, std::string>& profile_map() const;

    // The id of the live profile with that exact name (or that id), or "".
    std::string _get_profile_id(const std::string& name);

    // "agenda_notes": the profile's notes (key → decoded JSON, or the
    // stored text when it does not decode); any other key: default_value.
    Value load_data(const std::string& key, const Value& default_value = Value());
    // "agenda_notes": stores every note of the map and removes the stored
    // notes the map no longer holds, in one transaction, with a change
    // event per row; any other key: nothing.
    void save_data(const std::string& key, const Value& data);

protected:
    // For the all-branches context, which builds its fields itself.
    struct NoLookup {};
    DataManager(NoLookup, BaseDBAdapter* db);

    std::optional<std::string> profile_name_;
    BaseDBAdapter* db_ = nullptr;
    std::string profile_id_;
};

}  // namespace varnek::db
