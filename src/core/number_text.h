#pragma once
// Numbers to text and back, whatever the C library's locale says.
//
// Once the Qt application object exists on a Turkish desktop, the C
// library's numeric locale uses "," as the decimal mark, so strtod, stod,
// atof and printf("%f") read "1234.50" as 1234 and write 1234.5 as
// "1234,50". Everything in the system that turns numbers into text or
// text into numbers goes through this file instead (std::from_chars and
// std::to_chars underneath, which never look at the locale).
//
// Beside the C-syntax primitives, each way the system reads a number that
// a person typed or a row holds is one named reader here, so that a rule
// lives in one place and its callers cannot drift apart.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnek::number {

// ---- C syntax --------------------------------------------------------------

// strtod as the "C" locale reads: leading blanks, a sign, decimal digits
// with "." (or hexadecimal after "0x"), an exponent, "inf"/"nan"; the
// longest prefix that reads. `used` receives the characters read, 0 (and
// the result 0.0) when nothing reads. Beyond the range of a double the
// result is ±infinity, below it ±0.
double read_c_prefix(std::string_view text, std::size_t* used = nullptr);
// The same reading when it must take the whole text; any double (infinity
// and NaN included), none when something is left over.
std::optional<double> read_c(std::string_view text);

// printf("%.*f"): fixed-point with `decimals` places, rounded on the exact
// binary value with ties to even ("nan", "inf", "-inf" as printf writes
// them; a negative count means 6, as printf's does).
std::string fixed(double value, int decimals);
// The double that fixed(value, decimals) reads back as: 2.675 with 2 places
// gives 2.67 (stored just below), 0.125 gives 0.12.
double round_fixed(double value, int decimals);
// printf("%0*d"): the integer with zeros in front up to `width` characters,
// the sign included.
std::string padded(long long value, int width);
// Python-style shortest round-trip text of a double: "2.0", "0.1", "1e-05",
// "1e+16"; NaN and infinity as "nan", "inf" and "-inf".
std::string repr_float(double d);

// ---- the reading rules -----------------------------------------------------

// The decimal-mark rule of amounts people type: with both "," and ".", the
// one that comes last is the decimal mark and the other is dropped; else
// every "," is a decimal point ("1.234,56" → "1234.56", "1,234.56" →
// "1234.56", "1,5" → "1.5"). The result is not checked.
std::string decimal_marks(std::string text);

// A number with "." as the decimal mark, the whole text and nothing around
// it: an optional sign ("+" too), digits, an exponent ("1e3"); none for
// anything else, for NaN and infinity and for what is out of range.
std::optional<double> read_point(std::string_view text);
// A number as a person types it into a field of a dialog: read_point of the
// text with the blanks around it removed.
std::optional<double> typed_point(std::string_view text);
// A cell of an entry table: every "," read as the decimal point, then as
// typed_point.
std::optional<double> cell_number(std::string_view text);

// The general decimal syntax read to the nearest double: blanks around, a
// sign, digits with at most one point, an optional exponent, underscores
// between digits ("1_000.5"); none for anything else and for what would be
// NaN or infinite.
std::optional<double> float_text(std::string_view text);
// An amount of a screen's map or a stored row: the decimal-mark rule on the
// trimmed text, then float_text ("1.234,56" → 1234.56, "2e3" → 2000).
std::optional<double> marked_float(std::string_view text);
// The text of a typed amount after the decimal-mark rule, when that is an
// optional sign and digits with at most one point (blanks around removed);
// none otherwise, an exponent included.
std::optional<std::string> amount_digits(std::string_view text);
// An amount typed into an entry of the main window: the decimal-mark rule,
// then digits with at most one point and an optional sign, no exponent
// ("1.234,56" → 1234.56; "1e3" and "1,2,3" are none); none beyond the
// range of a double.
std::optional<double> typed_amount(std::string_view text);
// A number of a customer's account text: the decimal-mark rule on the
// trimmed text, then digits with at most one point, an optional sign and an
// optional exponent; what that gives, infinity included ("1e999" → inf).
std::optional<double> marked_decimal(std::string_view text);
// A plain decimal number as a record holds it: an optional sign, digits
// with at most one point (".5", "5." too) and an optional exponent, the
// whole text; none for anything else and for NaN or infinity.
std::optional<double> plain_decimal(std::string_view text);
// An exchange rate as a feed or a person writes it: "%", blanks and the
// minus sign U+2212 set aside, the decimal-mark rule, then only digits, "."
// and "-" kept, which must be an optional "-" and digits with at most one
// point; 0.0 for anything else and beyond the range of a double.
double rate_text(std::string_view text);
// A number in C syntax made only of digits, ".", "+", "-", "e" and "E" (no
// blanks, no hexadecimal, no "inf"), the whole text, finite: the amounts of
// the finance screens and the stored texts their rows hold.
std::optional<double> c_number(std::string_view text);

}  // namespace varnek::number
