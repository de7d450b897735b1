#pragma once
// The product categories of a profile (table categories). Building the
// manager makes sure the gold and silver categories exist, recognised by
// their names in every installed language.

#include <string>
#include <vector>

#include "core/db/base_manager.h"

namespace varnek::stock {

class CategoryManager : public db::BaseManager {
public:
    explicit CategoryManager(db::DataManager& data_manager);

    // The names of the profile's categories, sorted by code points.
    std::vector<std::string> get_category_names();
};

}  // namespace varnek::stock
