#include "modules/crm/person_manager.h"

#include "core/db/records.h"
#include "modules/crm/mapped_rows.h"

namespace varnek::crm {

PersonManager::PersonManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "persons", db::records::Person()) {}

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
        if (c == '!' || c == '%' || c == '_') pattern += '!';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

std::vector<db::Record> PersonManager::search_persons(const std::string& query_str) {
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
