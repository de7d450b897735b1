/*
 * Keeps the settings of one profile in a held map and mirrors each change to its row in
 * app_settings. Construction loads the rows, decodes them and fills the gaps with defaults;
 * get_setting and the getters built on it then read the map and not the database. A change made
 * through set_setting enters the map first and is then written by save_one, which upserts the row
 * and queues a change event in one transaction. The employees are one map under a single key, so
 * adding or deleting one rewrites that whole entry.
 */
#include "core/db/settings_manager.h"

#include "core/db/change_capture.h"
#include "core/db/row_mapping.h"
#include "core/db_mysql/random_id.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace varnek::db {
namespace {

// Runs on the caller's cursor, so a call after the upsert in save_one sees the new row before it
// is committed.
std::optional<Row> setting_row(Cursor& c, const std::string& profile_id, const std::string& key) {
    c.execute(
        "SELECT profile_id, setting_key, setting_value, setting_type FROM app_settings "
        "WHERE profile_id = %s AND setting_key = %s LIMIT 1",
        {profile_id, key});
    return c.fetchone();
}

// One letterhead entry: the name it gets in the result, the setting keys tried in order, and the
// text used when each of them is blank.
struct CompanyField {
    const char* entry;
    std::vector<const char*> keys;
    const char* fallback;
};

// The order of the keys decides which value wins. With the defaults alone company_name is blank
// and shop_name is not, so the entry company_name takes the text of shop_name.
const std::vector<CompanyField>& company_fields() {
    static const std::vector<CompanyField> fields{
        {"company_name", {"company_name", "company_title", "firma_unvani", "shop_name"}, ""},
        {"company_address", {"company_address", "firma_adresi", "shop_address"}, ""},
        {"tax_office", {"tax_office", "vergi_dairesi"}, ""},
        {"tax_number", {"tax_number", "vergi_no", "tax_no", "vergi_numarasi"}, ""},
        {"company_phone", {"company_phone", "shop_phone"}, ""},
        {"company_email", {"company_email", "email", "eposta"}, ""},
        {"document_prefix", {"document_prefix"}, "DOC"},
    };
    return fields;
}

// A letterhead value as text: no value, false, zero and "" count as empty.
std::string company_text(const Value& v) {
    if (v.is_null() || (v.is_bool() && !v.as_bool()) || (v.is_number() && v.as_double() == 0.0)) return "";
    return text::strip(v.to_text());
}

}  // namespace

// The names are those of Python's types. _load_settings does not read them back: a value's type
// after loading comes from decoding its JSON text.
std::string setting_type_name(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null: return "NoneType";
        case Value::Type::Bool: return "bool";
        case Value::Type::Int: return "int";
        case Value::Type::Double: return "float";
        case Value::Type::Decimal: return "Decimal";
        case Value::Type::String: return "str";
        case Value::Type::Date: return "date";
        case Value::Type::DateTime: return "datetime";
        case Value::Type::Bytes: return "bytes";
        case Value::Type::List: return "list";
        case Value::Type::Map: return "dict";
    }
    return "str";
}

SettingsManager::SettingsManager(DataManager& data_manager)
    : data_manager_(&data_manager), db_(&data_manager.db()), profile_id_(data_manager.profile_id()) {
    // The load runs in the body because `settings` is declared before db_ and profile_id_. In the
    // initializer list it would run before both were set.
    settings = _load_settings();
}

Map SettingsManager::default_settings() {
    return Map{
        {"language", "TR"},
        {"display_currency", "TRY"},
        {"theme_name", "Green Harmony"},
        {"tab_position", "Sol"},
        {"password_enabled", false},
        {"employees", Map{}},
        {"shop_name", "VARNEK KUYUMCU MUHASEBE PROGRAMI"},
        {"shop_phone", ""},
        {"company_name", ""},
        {"company_address", ""},
        {"tax_office", ""},
        {"tax_number", ""},
        {"company_phone", ""},
        {"company_email", ""},
        {"document_prefix", "DOC"},
    };
}

Map SettingsManager::_load_settings() {
    Map loaded;
    for (const auto& row : db_->fetch_all("SELECT setting_key, setting_value FROM app_settings WHERE profile_id = %s",
                                          {profile_id_})) {
        Value value = decode_json_or_keep(row.get("setting_value"));
        loaded.set(row.get("setting_key").to_text(), std::move(value));
    }
    // A stored row wins over the default of the same key, even when its value is null. The
    // defaults go into the map only; no row is written for them here.
    for (auto& [key, value] : default_settings())
        if (!loaded.contains(key)) loaded.set(key, std::move(value));
    return loaded;
}

Value SettingsManager::get_setting(const std::string& key, const Value& fallback) const {
    auto it = settings.find(key);
    return it != settings.end() ? it->second : fallback;
}

void SettingsManager::set_setting(const std::string& key, const Value& value) {
    auto it = settings.find(key);
    // An empty optional means the key was absent, which differs from a key that held null: on
    // failure the first is erased again, the second set back to null.
    const std::optional<Value> previous = it != settings.end() ? std::optional<Value>(it->second) : std::nullopt;
    settings.set(key, value);
    try {
        save_settings(key, value);
    } catch (...) {
        // The held map must keep showing what the database holds.
        if (previous)
            settings.set(key, *previous);
        else
            settings.erase(key);
        throw;
    }
}

void SettingsManager::save_settings(const std::optional<std::string>& specific_key, const Value& specific_value) {
    // With a key only the row is written, and the held map stays as it is; set_setting has changed
    // it beforehand.
    if (specific_key && !specific_key->empty()) {
        save_one(*specific_key, specific_value);
        return;
    }
    // The loop walks a copy, so it does not depend on the held map staying unchanged during the
    // saves.
    const Map all = settings;
    for (const auto& [key, value] : all) save_one(key, value);
}

void SettingsManager::save_one(const std::string& key, const Value& value) {
    // Refuses before any database work. When the call came from set_setting, the held value is put
    // back.
    if (data_manager_->is_aggregate()) throw PermissionError(READ_ONLY_ADD_MESSAGE);
    const std::string text = sync_json_encode(value);
    const std::string kind = setting_type_name(value);
    db_->transaction_scope([&](Cursor& c) {
        // Must be read before the upsert: it is the old state for the event and decides between
        // add and update.
        auto before = setting_row(c, profile_id_, key);
        // The update branch needs a unique key that covers profile_id and setting_key; without one
        // each save would insert another row.
        c.execute(
            "INSERT INTO app_settings (profile_id, setting_key, setting_value, setting_type) "
            "VALUES (%s, %s, %s, %s) "
            "ON DUPLICATE KEY UPDATE setting_value = VALUES(setting_value), setting_type = VALUES(setting_type)",
            {profile_id_, key, text, kind});
        auto after = setting_row(c, profile_id_, key);
        // Gets the transaction's cursor. An exception from here leaves the block and rolls the
        // upsert back as well.
        queue_row_sync_event(*db_, "app_settings", profile_id_, before ? SYNC_ACTION_UPDATE : SYNC_ACTION_ADD,
                             setting_record_id(profile_id_, key), before, after, &c, new_uuid4(),
                             Map{{"source", "SettingsManager.save_settings"}, {"setting_key", key}});
    });
}

Map SettingsManager::get_company_info() const {
    Map info;
    for (const auto& field : company_fields()) {
        std::string found;
        for (const char* key : field.keys) {
            found = company_text(get_setting(key, ""));
            if (!found.empty()) break;
        }
        info.set(field.entry, found.empty() ? std::string(field.fallback) : found);
    }
    return info;
}

Map SettingsManager::get_employees() const {
    Value employees = get_setting("employees", Map{});
    // A value that is no map, such as a text that did not decode, counts as no employees.
    return employees.is_map() ? employees.as_map() : Map{};
}

void SettingsManager::add_employee(const std::string& emp_id, const Map& data) {
    Map employees = get_employees();
    // An id already in the map has its data replaced as a whole, not merged.
    employees.set(emp_id, data);
    set_setting("employees", employees);
}

void SettingsManager::delete_employee(const std::string& emp_id) {
    Map employees = get_employees();
    // An unknown id ends here, with no write and no change event.
    if (!employees.erase(emp_id)) return;
    set_setting("employees", employees);
}

}  // namespace varnek::db
