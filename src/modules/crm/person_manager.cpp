/*
 * Keeps the persons of one profile, refusing blank names on the way in and offering name lists and
 * a text search on the way out. Writes pass the name check and then go on to BaseManager with the
 * caller's cursor. The queries here name the profile and the deleted flag themselves, and search
 * results pass through mapped_rows to become records.
 */
#include "modules/crm/person_manager.h"

#include "core/db/records.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/crm/mapped_rows.h"

namespace varnek::crm {

namespace {

// The full name is the key every ledger names the person by: a name of
// blanks only would be a person no screen can find or tell apart.
void require_name(const Value& full_name) {
    // A null name is read as empty text first, so a missing name is refused just like a blank one.
    if (text::strip(full_name.is_null() ? std::string() : full_name.to_text()).empty())
        throw InvalidValueError("Kişinin adı soyadı boş olamaz.");
}

}  // namespace

PersonManager::PersonManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "persons", db::records::Person()) {}

void PersonManager::add_item(const db::Record& item, db::Cursor* cursor) {
    require_name(item.get("full_name"));
    BaseManager::add_item(item, cursor);
}

bool PersonManager::update_item(const std::string& item_id, const Map& new_data, db::Cursor* cursor) {
    // An update may carry only some fields, so the name is checked only when its key is present; a
    // key that is present with null is refused.
    if (new_data.contains("full_name")) require_name(new_data.get("full_name"));
    return BaseManager::update_item(item_id, new_data, cursor);
}

std::vector<std::string> PersonManager::get_person_names() {
    const Rows rows = db().fetch_all(
        "SELECT full_name FROM persons WHERE profile_id = %s AND is_deleted = 0 ORDER BY full_name ASC",
        {profile_id()});
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const Row& row : rows) names.push_back(row.get("full_name").to_text());
    return names;
}

std::string contains_pattern(const std::string& typed) {
    std::string pattern = "%";
    for (char c : typed) {
        // The escape character must be escaped too, or a typed "!" would swallow the character
        // after it. Typing "50%_a!" gives "%50!%!_a!!%".
        if (c == '!' || c == '%' || c == '_') pattern += '!';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

std::vector<db::Record> PersonManager::search_persons(const std::string& query_str) {
    // Without this return an empty text would become the pattern "%%", which matches every
    // non-null name.
    if (query_str.empty()) return {};
    const std::string pattern = contains_pattern(query_str);
    const Rows rows = db().fetch_all(
        "SELECT * FROM persons\n"
        "WHERE profile_id = %s AND is_deleted = 0 AND (full_name LIKE %s ESCAPE '!' OR phone_number LIKE %s "
        "ESCAPE '!')\n"
        "ORDER BY full_name ASC LIMIT 50",
        {profile_id(), pattern, pattern});
    return mapped_rows(*this, rows);
}

}  // namespace varnek::crm
