#pragma once
// One business operation on the calling thread (a booking) that resolves
// each name it refers to once: the first look-up of a name of a kind (a
// depot, a person) and profile asks the database, the later ones of the
// operation take its answer. Scopes nest; the answers are dropped when the
// outermost ends. Outside every scope each look-up asks anew.

#include <functional>
#include <optional>
#include <string>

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

}  // namespace varnek::db
