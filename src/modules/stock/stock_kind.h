#pragma once
// The stock kind a manager serves: a member of StockType or its text
// ("Product", "Ziynet", "Scrap"). The text form is what the stock_type
// columns store; any other text is taken as given.

#include <string>
#include <variant>

#include "core/constants.h"

namespace varnek::stock {

using constants::StockType;
using StockKind = std::variant<StockType, std::string>;

// The stored text of a kind.
std::string stock_kind_text(const StockKind& kind);

}  // namespace varnek::stock
