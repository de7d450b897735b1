#include "modules/crm/customer_copy.h"

#include <QString>
#include <unordered_set>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/profile_sync_service.h"
#include "modules/crm/person_manager.h"

namespace varnek::crm {

namespace {

// The default Unicode lower case of the whole text, without locale rules.
std::string unicode_lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

std::string unicode_trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

}  // namespace

std::vector<std::string> customer_copy_targets(db::BaseDBAdapter& db, const std::string& open_profile) {
    // Deleted profiles are left out here already: their data context
    // could not be opened.
    std::vector<std::string> names;
    for (const sync::ProfileEntry& profile : sync::ProfileSyncService(db).list_live_profiles()) {
        const std::string name = unicode_trimmed(profile.name);
        if (!name.empty() && name != open_profile) names.push_back(name);
    }
    return names;
}

CustomerCopyResult copy_customers_to_profile(PersonManager& source, db::DataManager& target) {
    PersonManager target_persons(target);
    std::unordered_set<std::string> existing;
    for (const auto& person : target_persons.get_all()) existing.insert(unicode_lower(person.text("full_name")));

    const std::vector<db::Record> sources = source.get_all();
    CustomerCopyResult result;
    result.sources = sources.size();
    if (sources.empty()) return result;
    target.db().transaction_scope([&](db::Cursor& cursor) {
        for (const auto& person : sources) {
            // A person without a name (left from before names were
            // required) cannot be added to the other profile.
            if (unicode_trimmed(person.text("full_name")).empty() ||
                existing.count(unicode_lower(person.text("full_name")))) {
                ++result.skipped;
                continue;
            }
            Map fields;
            for (const char* f : {"full_name", "phone_number", "address", "notes"}) fields.set(f, person.get(f));
            target_persons.add_item(db::records::Person().make(fields), &cursor);
            ++result.added;
        }
    });
    return result;
}

}  // namespace varnek::crm
