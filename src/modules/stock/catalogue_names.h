#pragma once
// Helpers shared by the managers of the stock ledger's named rows
// (categories, depots, product definitions).

#include <functional>
#include <string>
#include <vector>

#include "core/db/base_manager.h"

namespace varnek::stock {

// The given names sorted by the code points of their characters (no
// locale: "Z" < "b" < "Ç"); equal names all stay.
std::vector<std::string> sorted_by_code_points(std::vector<std::string> names);

// Makes sure one default row exists: the aliases of `key` in every
// installed language (then `fallback`) are looked up by name in turn; when
// none is found a record made by `make_default` is added. Over the
// all-branches context nothing is ever added, since every write is refused
// there and the view must still open.
void ensure_default_row(db::BaseManager& manager, const std::string& key, const std::string& fallback,
                        const std::function<db::Record()>& make_default);

}  // namespace varnek::stock
