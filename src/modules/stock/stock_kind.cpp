/*
 * Reduces a StockType member or a given text to one stored string and finds the member again by
 * exact match.
 */
#include "modules/stock/stock_kind.h"

namespace varnek::stock {

const StockKind StockKind::Product{StockType::PRODUCT};
const StockKind StockKind::Ziynet{StockType::ZIYNET};
const StockKind StockKind::Scrap{StockType::SCRAP};

StockKind::StockKind(StockType member) : text_(constants::value(member)) {}
StockKind::StockKind(std::string text) : text_(std::move(text)) {}
// A null pointer reads as empty text, since std::string cannot be built from one.
StockKind::StockKind(const char* text) : text_(text ? text : "") {}

std::optional<StockType> StockKind::member() const {
    for (const auto& entry : constants::EnumTable<StockType>::members)
        if (entry.value == text_) return entry.member;
    return std::nullopt;
}

}  // namespace varnek::stock
