#pragma once
// The records of a manager's own queries: each row through the manager's
// mapping, rows that give no record left out.

#include <vector>

#include "core/db/base_manager.h"

namespace varnek::crm {

inline std::vector<db::Record> mapped_rows(db::BaseManager& manager, const Rows& rows) {
    std::vector<db::Record> out;
    out.reserve(rows.size());
    for (const Row& row : rows)
        if (auto record = manager._map_sql_to_dataclass(row)) out.push_back(std::move(*record));
    return out;
}

}  // namespace varnek::crm
