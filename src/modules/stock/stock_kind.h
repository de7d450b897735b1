#pragma once
// The stock kind of a manager, a cart, a stock row or a zakat source: one
// of the StockType members ("Product", "Ziynet", "Scrap") or, where a
// caller hands over some other text, that text as given. The kind holds
// its stored text, the form the stock_type columns, the descriptions and
// the movement log keep; a member and its text are the same kind.

#include <compare>
#include <optional>
#include <string>

#include "core/constants.h"

namespace varnek::stock {

using constants::StockType;

class StockKind {
public:
    StockKind(StockType member = StockType::PRODUCT);
    StockKind(std::string text);
    StockKind(const char* text);

    static const StockKind Product;
    static const StockKind Ziynet;
    static const StockKind Scrap;

    // The member this kind is; none for a text that is no member's value.
    std::optional<StockType> member() const;
    bool is(StockType m) const { return member() == m; }
    // The stored text: a member's value, any other text as given.
    const std::string& text() const { return text_; }

    friend bool operator==(const StockKind&, const StockKind&) = default;
    friend auto operator<=>(const StockKind&, const StockKind&) = default;

private:
    std::string text_;
};

}  // namespace varnek::stock
