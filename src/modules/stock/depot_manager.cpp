#include "modules/stock/depot_manager.h"

#include <map>
#include <utility>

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

namespace {

thread_local int t_memo_depth = 0;
thread_local std::map<std::pair<std::string, std::string>, std::optional<std::string>> t_memo;

}  // namespace

DepotNameMemo::DepotNameMemo() { ++t_memo_depth; }

DepotNameMemo::~DepotNameMemo() {
    if (--t_memo_depth == 0) t_memo.clear();
}

std::optional<std::string> DepotManager::get_id_by_name(const std::string& name, db::Cursor* cursor) {
    const auto key = std::make_pair(profile_id(), name);
    if (t_memo_depth > 0)
        if (auto it = t_memo.find(key); it != t_memo.end()) return it->second;
    auto row = fetch_one_on(cursor, "SELECT id FROM depots WHERE name=%s AND profile_id=%s AND is_deleted=0 LIMIT 1",
                            {name, profile_id()});
    std::optional<std::string> id;
    if (row) id = row->get("id").to_text();
    if (t_memo_depth > 0) t_memo[key] = id;
    return id;
}

}  // namespace varnek::stock
