/*
 * Gives the managers of named rows a locale-free name order and a default row that is added only
 * when none of its aliases is found.
 */
#include "modules/stock/catalogue_names.h"

#include <algorithm>

#include "core/config/language.h"

namespace varnek::stock {

std::vector<std::string> sorted_by_code_points(std::vector<std::string> names) {
    // UTF-8 byte order is code point order.
    std::sort(names.begin(), names.end());
    return names;
}

void ensure_default_row(db::BaseManager& manager, const std::string& key, const std::string& fallback,
                        const std::function<db::Record()>& make_default) {
    // Finding any one alias ends the whole function, not just the loop.
    for (const auto& alias : config::get_language_aliases(key, fallback))
        if (manager.find_by_attribute("name", alias)) return;
    if (manager.data_manager().is_aggregate()) return;
    manager.add_item(make_default());
}

}  // namespace varnek::stock
