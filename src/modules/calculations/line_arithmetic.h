#pragma once
// Line arithmetic of the counter sale and the reading of typed numbers, in
// exact decimal arithmetic, so cart totals and typed amounts are handled in
// one place.
//
// Numbers typed by people follow one rule for decimal marks: of "," and "."
// the one that comes last is the decimal mark, and a lone "," is always the
// decimal mark (1,234 is 1.234). Exponent notation is refused outright so a
// typed "1e3" never silently becomes a thousand.

#include <optional>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "core/value.h"

namespace varnek::calculations {

// Reads a number from whatever a screen or a stored row holds: null gives
// `fallback`; a decimal itself; an int or double its shortest round-trip
// text; text by the decimal-mark rule (sign, digits, at most one point);
// anything else its text form. What cannot be read gives `fallback` (which
// may itself be nullopt). NaN and infinity never come back.
// Throws InvalidValueError "Scientific notation is not allowed." for text
// holding an "e" in either case.
std::optional<Decimal> to_decimal(const Value& value, std::optional<Decimal> fallback = Decimal(0));

// Money: quantized to 0.01, ties away from zero. Throws DecimalError from
// 10^26 in magnitude.
Decimal money(const Decimal& value);

// A tax or discount rate as a fraction: negative gives 0, above 1 is a
// percentage (18 → 0.18), 0 to 1 is already a fraction.
Decimal normalize_rate(const Value& rate);

// The line calculation: a map of exactly `miktar` (as read), `fiyat`,
// `net`, `vergi`, `iskonto` and `toplam` (each rounded to 0.01, the total
// from the unrounded parts), as doubles.
Map hesapla(const Value& miktar, const Value& fiyat, const Value& vergi = Value(0), const Value& iskonto = Value(0));

// Checks a typed number: unreadable text counts as 0; throws
// InvalidValueError "Value must be greater than zero." (zero not allowed
// and value <= 0), "Negative values are not allowed." or "Value is too
// large." (above 999999999).
double parse_decimal_input(std::string_view raw_text, bool allow_zero = true);

// Copies of the map rows with at least one cell; other elements and a
// null input are left out.
List grid_to_json(const Value& rows);

// One console line "İşlem: tip miktar tutar vergi net" on standard output.
void log_islem(const Value& tip, const Value& miktar, const Value& tutar, const Value& vergi, const Value& net);

}  // namespace varnek::calculations
