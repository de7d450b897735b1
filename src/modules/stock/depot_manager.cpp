/*
 * Seeds the default depot on construction, lists depot names and resolves a name to an id, with
 * id_lookup holding the query and memo key that get_id_by_name uses.
 */
#include "modules/stock/depot_manager.h"


#include "core/config/language.h"
#include "core/db/records.h"
#include "modules/stock/catalogue_names.h"

namespace varnek::stock {

DepotManager::DepotManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "depots", db::records::Depot()) {
    ensure_default_row(*this, "default_depot_name", "Merkez", [] {
        // The stored name must be among the aliases or the fallback searched for, or the next
        // manager built would add a second default.
        return db::records::Depot().make({{"name", config::get_default_depot_name()}});
    });
}

std::vector<std::string> DepotManager::get_depot_names() {
    std::vector<std::string> names;
    for (const auto& r : get_all()) names.push_back(r.text("name"));
    return sorted_by_code_points(std::move(names));
}

db::NameLookup DepotManager::id_lookup(const std::string& name) const {
    // The name goes in twice: once for the memo and once as the query's first parameter.
    return {"depots", profile_id(), name,
            "SELECT id FROM depots WHERE name=%s AND profile_id=%s AND is_deleted=0 LIMIT 1", {name, profile_id()}};
}

std::optional<std::string> DepotManager::get_id_by_name(const std::string& name, db::Cursor* cursor) {
    const db::NameLookup lookup = id_lookup(name);
    return db::remembered_id(lookup.kind, lookup.profile_id, name, [&]() -> std::optional<std::string> {
        return db::id_of_row(fetch_one_on(cursor, lookup.sql, lookup.params));
    });
}

}  // namespace varnek::stock
