#pragma once
// One business operation on the calling thread (a booking) that resolves
// each name it refers to once: the first look-up of a name of a kind (a
// depot, a person) and profile asks the database, the later ones of the
// operation take its answer. Scopes nest; the answers are dropped when the
// outermost ends. Outside every scope each look-up asks anew.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::db {

class NameMemo {
public:
    NameMemo();
    ~NameMemo();
    NameMemo(const NameMemo&) = delete;
    NameMemo& operator=(const NameMemo&) = delete;
};

// The id `look_up` gives for the name, asked once per operation.
std::optional<std::string> remembered_id(const std::string& kind, const std::string& profile_id,
                                         const std::string& name,
                                         const std::function<std::optional<std::string>()>& look_up);

// How one name of a kind is looked up: `sql` (with "%s" placeholders for
// `params`) reads the `id` column alone of at most one row, which is the
// answer; no row or a null id: no such name.
struct NameLookup {
    std::string kind, profile_id, name;
    std::string sql;
    Params params;
};

// The reads of a look-up as the one row of its own statement, as a
// manager runs it on its own: the answer, or nullopt.
std::optional<std::string> id_of_row(const std::optional<Row>& row);

// Within a scope, asks every look-up the operation has not answered yet
// with one statement on the cursor (each as a subquery of its own, so
// each reads exactly what it reads alone) and keeps the answers for
// `remembered_id`. Outside every scope it asks nothing.
void remember_ids(Cursor& cursor, const std::vector<NameLookup>& lookups);

}  // namespace varnek::db
