#pragma once
// The settings of one store profile: one map from key to value, loaded
// from app_settings and completed with the built-in defaults, each change
// written back as one row (the value as JSON text) with one change event.

#include <optional>
#include <string>

#include "core/db/data_manager.h"
#include "core/value.h"

namespace varnek::db {

class SettingsManager {
public:
    explicit SettingsManager(DataManager& data_manager);

    // The profile's stored settings (JSON decoded, else the stored text)
    // completed with the defaults; does not assign `settings`.
    Map _load_settings();
    // The built-in defaults, a fresh copy each call.
    static Map default_settings();

    // The held value, or `fallback` when the key is absent (a stored null
    // is present and gives null).
    Value get_setting(const std::string& key, const Value& fallback = Value()) const;
    // Holds and saves one key; when the save fails the held value is put
    // back and the error passes on.
    void set_setting(const std::string& key, const Value& value);
    // With a key: saves that key with the value. Without one (or with ""):
    // saves every held entry, one transaction each.
    void save_settings(const std::optional<std::string>& specific_key = std::nullopt,
                       const Value& specific_value = Value());

    // The letterhead: the first non-blank of each field's keys, trimmed.
    Map get_company_info() const;
    Map get_employees() const;
    void add_employee(const std::string& emp_id, const Map& data);
    void delete_employee(const std::string& emp_id);

    DataManager& data_manager() const { return *data_manager_; }
    BaseDBAdapter& db() const { return *db_; }
    const std::string& profile_id() const { return profile_id_; }

    // The held settings; readers may use it directly.
    Map settings;

private:
    void save_one(const std::string& key, const Value& value);

    DataManager* data_manager_;
    BaseDBAdapter* db_;
    std::string profile_id_;
};

// The kind name stored in setting_type ("str", "int", "dict", ...).
std::string setting_type_name(const Value& value);

}  // namespace varnek::db
