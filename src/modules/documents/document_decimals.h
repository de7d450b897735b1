#pragma once
// The numbers of printed documents: every amount a document shows is read
// from its tax snapshot, only rounded and written for print here. These
// helpers belong to the documents and stay apart from the tax engine's
// readers of the same names, so a change to either leaves the other alone.

#include <string>

#include "core/decimal.h"
#include "core/value.h"

namespace varnek::documents {

// A value as an exact decimal: null gives `fallback`; a decimal itself; a
// whole or floating-point number the decimal of its shortest text (0.1 is
// exactly 0.1); a text is trimmed (empty gives `fallback`), every "," in it
// becomes "." and it is read in the general decimal syntax (sign, digits,
// one point, optional exponent); any other value is read from its text
// form. What does not read (NaN and infinity included) gives `fallback`.
// So "12,5" is 12.5 while "1.234,56" and "1,234.56" give the fallback.
Decimal _to_decimal(const Value& value, const Decimal& fallback = Decimal(0));

// Rounded half-up (ties away from zero) to 0.01.
Decimal _money(const Decimal& value);

// _money of the value with exactly two decimals, "," as the decimal mark,
// no thousands mark, "-" in front when negative: 1000 → "1000,00",
// 2.345 → "2,35", 0 → "0,00". A value that rounds to zero prints "0,00".
std::string _fmt_money(const Decimal& value);

// Rounded half-up to 0.001, trailing zeros and then a trailing point
// dropped, "," as the decimal mark: 2 → "2", 2.5 → "2,5", 0.1234 → "0,123",
// 1.0005 → "1,001". A value that rounds to zero prints "0".
std::string _fmt_qty(const Decimal& value);

}  // namespace varnek::documents
