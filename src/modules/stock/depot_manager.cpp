#include "modules/stock/depot_manager.h"


#include "core/config/language.h"
#include "core/db/records.h"
#include "modules/stock/catalogue_names.h"

namespace varnek::stock {

DepotManager::DepotManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "depots", db::records::Depot()) {
    ensure_default_row(*this, "default_depot_name", "Merkez", [] {
        return db::records::Depot().make({{"name", config::get_default_depot_name()}});
    });
}

std::vector<std::string> DepotManager::get_depot_names() {
    std::vector<std::string> names;
    for (const auto& r : get_all()) names.push_back(r.text("name"));
    return sorted_by_code_points(std::move(names));
}

std::optional<std::string> DepotManager::get_id_by_name(const std::string& name, db::Cursor* cursor) {
    return db::remembered_id("depots", profile_id(), name, [&]() -> std::optional<std::string> {
        auto row = fetch_one_on(cursor,
                                "SELECT id FROM depots WHERE name=%s AND profile_id=%s AND is_deleted=0 LIMIT 1",
                                {name, profile_id()});
        if (!row) return std::nullopt;
        return row->get("id").to_text();
    });
}

}  // namespace varnek::stock
