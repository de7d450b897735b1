#pragma once
// The depots of a profile (table depots, deleted softly). Building the
// manager makes sure the default depot exists, recognised by its name in
// every installed language. The stock operations name depots by their
// name and resolve it here.

#include <optional>
#include <string>
#include <vector>

#include "core/db/base_manager.h"
#include "core/db/name_memo.h"

namespace varnek::stock {

class DepotManager : public db::BaseManager {
public:
    explicit DepotManager(db::DataManager& data_manager);

    // The names of the live depots, sorted by code points.
    std::vector<std::string> get_depot_names();
    // The id of the profile's live depot of that name (the database's
    // comparison decides); nullopt when there is none. Read on the
    // caller's cursor when one is given, so that the caller's uncommitted
    // depots count, otherwise on a connection of its own.
    // Within a DepotNameMemo on this thread a name is looked up once.
    std::optional<std::string> get_id_by_name(const std::string& name, db::Cursor* cursor = nullptr);
    // How get_id_by_name looks the name up, for an operation that asks
    // several names at once (db::remember_ids).
    db::NameLookup id_lookup(const std::string& name) const;
};

// A booking resolves each depot name once within a memo scope.
using DepotNameMemo = db::NameMemo;

}  // namespace varnek::stock
