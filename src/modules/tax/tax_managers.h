#pragma once
// The table managers of a store profile's tax rows: definitions, tax
// profiles, their items and the applied snapshots. Each is the generic
// table manager over the table of the same name with its record type; none
// adds an operation. Tax applications are only ever inserted, inside the
// transaction of the deal they belong to.

#include "core/db/base_manager.h"

namespace varnek::tax {

class TaxDefinitionManager : public db::BaseManager {
public:
    explicit TaxDefinitionManager(db::DataManager& data_manager);
};

class TaxProfileManager : public db::BaseManager {
public:
    explicit TaxProfileManager(db::DataManager& data_manager);
};

class TaxProfileItemManager : public db::BaseManager {
public:
    explicit TaxProfileItemManager(db::DataManager& data_manager);
};

class TaxApplicationManager : public db::BaseManager {
public:
    explicit TaxApplicationManager(db::DataManager& data_manager);

    // The records created from `start` up to, not including, `end`, in the
    // database's order.
    std::vector<db::Record> get_created_between(const DateTime& start, const DateTime& end);
};

}  // namespace varnek::tax
