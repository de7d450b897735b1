/*
 * Seeds the two default categories as the manager is built and returns the category names in code
 * point order, leaving the alias lookup and the sorting to shared helpers.
 */
#include "modules/stock/category_manager.h"

#include "core/config/language.h"
#include "core/db/records.h"
#include "modules/stock/catalogue_names.h"

namespace varnek::stock {
namespace {

struct DefaultCategory {
    const char* key;
    const char* fallback;
};
// Each \x escape here is followed by a letter that is no hex digit, another escape or the closing
// quote; a following a to f would be swallowed into it.
constexpr DefaultCategory kDefaults[] = {{"default_category_gold", "Alt\xC4\xB1n"},
                                         {"default_category_silver", "G\xC3\xBCm\xC3\xBC\xC5\x9F"}};

}  // namespace

CategoryManager::CategoryManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "categories", db::records::Category()) {
    for (const auto& d : kDefaults)
        ensure_default_row(*this, d.key, d.fallback, [&] {
            return db::records::Category().make({{"name", config::get_language_text(d.key, d.fallback)}});
        });
}

std::vector<std::string> CategoryManager::get_category_names() {
    std::vector<std::string> names;
    for (const auto& r : get_all()) names.push_back(r.text("name"));
    return sorted_by_code_points(std::move(names));
}

}  // namespace varnek::stock
