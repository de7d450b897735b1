#pragma once
// What the definition and category screens ask of the catalogue beyond the
// managers' plain reads and writes: the column limits a text must fit, the
// uniqueness test of a name among the active definitions of a kind, the
// test whether stock or past sales still refer to a definition by its
// name, and an update that tells a definition that went away apart from
// one that needed no change.

#include <cstddef>
#include <string>

#include "core/db/base_manager.h"
#include "core/value.h"

namespace varnek::stock {

class ProductDefinitionManager;
class StockManager;

// The lengths the catalogue's columns hold, in characters.
inline constexpr std::size_t DEFINITION_NAME_MAX = 150;
inline constexpr std::size_t DEFINITION_PURITY_MAX = 50;
inline constexpr std::size_t CURRENCY_CODE_MAX = 10;
inline constexpr std::size_t CATEGORY_NAME_MAX = 100;

// The number of characters (code points) of a UTF-8 text.
std::size_t character_count(const std::string& utf8);

// Whether an active definition of the manager's kind, other than the one
// with id `except_id`, bears the name as the database compares names.
bool active_name_taken(ProductDefinitionManager& definitions, const std::string& name,
                       const std::string& except_id = "");

// Whether a stock row of the kind (emptied batches included) or a line of
// any live sale names the definition, compared exactly (letter case counts,
// no trimming). Both are read page by page, narrowed to the name where the
// database can narrow them. Without a sales ledger only the stock counts.
bool definition_in_use(StockManager& stock, db::BaseManager* sales, const std::string& name);

enum class DefinitionUpdate { Updated, Unchanged, NotFound };

// Writes the changes over a live definition of the manager's kind in one
// transaction; a failed write raises.
DefinitionUpdate update_definition(ProductDefinitionManager& definitions, const std::string& id, const Map& changes);

}  // namespace varnek::stock
