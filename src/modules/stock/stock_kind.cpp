#include "modules/stock/stock_kind.h"

namespace varnek::stock {

std::string stock_kind_text(const StockKind& kind) {
    if (const auto* member = std::get_if<StockType>(&kind)) return std::string(constants::value(*member));
    return std::get<std::string>(kind);
}

}  // namespace varnek::stock
