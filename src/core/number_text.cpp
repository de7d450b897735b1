/*
 * Rebuilds the number reading of strtod and the number writing of printf and Python on the
 * standard character conversions. read_c_prefix is the core reader, which several of the named
 * readers end in. Those clean the text first (blanks, decimal marks), then check its shape with
 * is_plain, and only then convert it and test the range. They differ in the syntax they take and
 * in whether an overflow gives infinity, none or 0.0, so a change to a shared helper reaches
 * several rules at once.
 */
#include "core/number_text.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <system_error>

#include "core/decimal.h"
#include "core/text.h"

namespace varnek::number {

namespace {

// Own tests instead of isspace and its kin, which follow the C locale and are undefined for
// negative char values.
bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether a decimal mantissa (digits and a point, an exponent after them)
// that from_chars found out of range was too large rather than too small:
// the place of its first non-zero digit plus its exponent.
bool decimal_overflows(std::string_view t) {
    // Views the mantissa as 0.ddd times ten to the power of place: "123" gives place 3, "0.001"
    // gives -2. So "1e400" ends at 1 + 400 and is too large, "0.001e-400" at -2 - 400 and is too
    // small.
    long long place = 0;
    bool point = false, found = false;
    std::size_t i = 0;
    for (; i < t.size() && (is_digit(t[i]) || t[i] == '.'); ++i) {
        if (t[i] == '.') {
            point = true;
        } else if (!found) {
            if (t[i] != '0') {
                found = true;
                place = point ? place : 1;
            } else if (point) {
                --place;
            }
        } else if (!point) {
            ++place;
        }
    }
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // Once the exponent has reached 100000 further digits are ignored, so a very long one
        // cannot overflow the integer.
        for (; i < t.size() && is_digit(t[i]); ++i)
            if (exponent < 100000) exponent = exponent * 10 + (t[i] - '0');
        if (negative) exponent = -exponent;
    }
    return found && place + exponent > 0;
}

// A hexadecimal mantissa out of range is too large unless its binary
// exponent is negative.
bool hex_overflows(std::string_view t) {
    const std::size_t p = t.find_first_of("pP");
    return p == std::string_view::npos || p + 1 >= t.size() || t[p + 1] != '-';
}

// What strtod's errno would call out of range: beyond the largest double,
// or below the smallest normal one while the text was not zero.
bool out_of_range(std::string_view text, double value) {
    if (std::isinf(value)) return true;
    if (value != 0.0) return std::fabs(value) < DBL_MIN;
    // A zero result is exact only when the mantissa is zero. The exponent's digits do not count,
    // so "0e5" is in range.
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

// An optional sign, digits with at most one point and at least one digit,
// then, when allowed, an exponent: "e" or "E", an optional sign, digits.
bool is_plain(std::string_view s, bool exponent) {
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    bool digit = false, point = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i])) {
            digit = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Turns away ".", a lone sign and the empty text, while ".5" and "5." pass.
    if (!digit) return false;
    if (i == s.size()) return true;
    if (!exponent || (s[i] != 'e' && s[i] != 'E')) return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!is_digit(s[i])) return false;
    return true;
}

}  // namespace

double read_c_prefix(std::string_view text, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const char* begin = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars accepts a "-" of its own, so without this test "+-5" would read as a number.
    if (begin != last && (*begin == '+' || *begin == '-')) {  // one sign only
        if (used) *used = 0;
        return 0.0;
    }
    double value = 0.0;
    const char* end = begin;
    if (last - begin >= 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        const bool digits = last - begin > 2 && (is_hex_digit(begin[2]) ||
                                                 (begin[2] == '.' && last - begin > 3 && is_hex_digit(begin[3])));
        if (!digits) {
            end = begin + 1;  // "0x" alone reads as the "0"
        } else {
            // from_chars does not take the "0x" prefix in its hex format, so reading starts behind
            // it.
            const auto r = std::from_chars(begin + 2, last, value, std::chars_format::hex);
            end = r.ptr;
            if (r.ec == std::errc::result_out_of_range)
                value = hex_overflows(std::string_view(begin, static_cast<std::size_t>(end - begin))) ? HUGE_VAL : 0.0;
        }
    } else {
        const auto r = std::from_chars(begin, last, value, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) {
            if (used) *used = 0;
            return 0.0;
        }
        end = r.ptr;
        // from_chars leaves `value` unchanged when the number is out of range, so the side is
        // worked out from the text: "1e400" becomes infinity, "1e-400" zero.
        if (r.ec == std::errc::result_out_of_range)
            value = decimal_overflows(std::string_view(begin, static_cast<std::size_t>(end - begin))) ? HUGE_VAL : 0.0;
    }
    // Counted from the start of the text, blanks and sign included: "  -12ab" gives -12 with 5
    // characters used.
    if (used) *used = static_cast<std::size_t>(end - text.data());
    return negative ? -value : value;
}

std::optional<double> read_c(std::string_view text) {
    std::size_t used = 0;
    const double d = read_c_prefix(text, &used);
    // Trailing blanks count as left over. The test for 0 is needed for the empty text, where used
    // equals the size.
    if (used == 0 || used != text.size()) return std::nullopt;
    return d;
}

std::string fixed(double value, int decimals) {
    if (decimals < 0) decimals = 6;
    // Room for the longest result: a sign, 309 digits, the point and the decimals. With 2 decimals
    // that is 313 characters in a buffer of 318, so to_chars cannot run out of space.
    std::string out(static_cast<std::size_t>(DBL_MAX_10_EXP + decimals + 8), '\0');
    const auto r = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    out.resize(static_cast<std::size_t>(r.ptr - out.data()));
    return out;
}

double round_fixed(double value, int decimals) { return read_c_prefix(fixed(value, decimals)); }

std::string padded(long long value, int width) {
    char digits[32];
    // Negated as unsigned, because the smallest long long has no positive counterpart of its type.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    std::string body(digits, r.ptr);
    const std::size_t sign = value < 0 ? 1 : 0;
    // padded(-5, 4) has one digit and a sign, so two zeros go in and the result is "-005".
    if (width > 0 && body.size() + sign < static_cast<std::size_t>(width))
        body.insert(0, static_cast<std::size_t>(width) - body.size() - sign, '0');
    return sign ? "-" + body : body;
}

std::string repr_float(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    // Shortest round-trip digits in scientific form, then laid out the way
    // Python's repr does: positional for exponents -4..15, else "1e+16".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::size_t epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    int exp = 0;
    const char* e = sci.c_str() + epos + 1;
    // from_chars refuses a leading "+", though it takes the "-" of a negative exponent.
    if (*e == '+') ++e;
    std::from_chars(e, sci.c_str() + sci.size(), exp);
    bool neg = !mant.empty() && mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    std::string out;
    if (exp < -4 || exp >= 16) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exp < 0 ? "e-" : "e+";
        out += padded(exp < 0 ? -exp : exp, 2);
    } else if (exp < 0) {
        // 0.00012 has the digits "12" and exponent -4: three zeros after the point, then the
        // digits.
        out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    } else {
        // 1234.5 has the digits "12345" and exponent 3, so four of them stand before the point.
        // 100 has only the digit "1" and is filled up with two zeros and ".0".
        std::size_t whole = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return neg ? "-" + out : out;
}

std::string decimal_marks(std::string s) {
    const auto comma = s.rfind(',');
    const auto dot = s.rfind('.');
    if (comma != std::string::npos && dot != std::string::npos) {
        // The points must go before the comma becomes one, or the new decimal point would be
        // removed with them.
        if (comma > dot) return text::replace_all(text::replace_all(std::move(s), ".", ""), ",", ".");
        return text::replace_all(std::move(s), ",", "");
    }
    // Repeated marks are not grouping here: "1,234,567" becomes "1.234.567", which is_plain later
    // refuses.
    return text::replace_all(std::move(s), ",", ".");
}

std::optional<double> read_point(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double d = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    // "inf" and "nan" convert without an error, so they need the finiteness test; "12x" fails
    // because p stops before the end.
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<double> typed_point(std::string_view text) { return read_point(text::strip(text)); }

// Unlike decimal_marks it treats no mark as grouping: "1,234.5" becomes "1.234.5" and is refused.
std::optional<double> cell_number(std::string_view text) {
    return typed_point(text::replace_all(std::string(text), ",", "."));
}

std::optional<double> float_text(std::string_view text) {
    const auto d = Decimal::parse(text);
    if (!d) return std::nullopt;
    const double out = d->to_double();
    if (!std::isfinite(out)) return std::nullopt;
    return out;
}

std::optional<double> marked_float(std::string_view text) { return float_text(decimal_marks(text::strip(text))); }

std::optional<std::string> amount_digits(std::string_view text) {
    std::string s = decimal_marks(text::strip(text));
    if (!is_plain(s, false)) return std::nullopt;
    return s;
}

// The range test sees the digits as well as the result: "0.00" is a valid zero, while a fraction
// too small for a normal double gives none and is not passed off as 0.
std::optional<double> typed_amount(std::string_view text) {
    const auto digits = amount_digits(text);
    if (!digits) return std::nullopt;
    const double d = read_c_prefix(*digits);
    if (out_of_range(*digits, d)) return std::nullopt;
    return d;
}

// is_plain keeps out the words "inf" and "nan", so an infinity returned here comes from an
// overflow.
std::optional<double> marked_decimal(std::string_view text) {
    const std::string s = decimal_marks(text::strip(text));
    if (!is_plain(s, true)) return std::nullopt;
    return read_c_prefix(s);
}

// Neither trims nor converts marks, so " 5" and "1,5" give none. "1e-400" passes as 0.0, because
// only infinity is refused after the conversion.
std::optional<double> plain_decimal(std::string_view text) {
    if (!is_plain(text, true)) return std::nullopt;
    const double d = read_c_prefix(text);
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// A caller cannot tell a rate of zero from a text that did not read: both give 0.0.
double rate_text(std::string_view text) {
    std::string s = text::strip(text);
    if (s.empty()) return 0.0;
    s = text::replace_all(s, "%", "");
    // The minus sign and the comma must be converted before the filter below, which would drop
    // them: the sign would be lost and "1,5" would read as 15.
    s = text::replace_all(s, "\xE2\x88\x92", "-");  // U+2212 minus sign
    s = text::replace_all(s, " ", "");
    s = decimal_marks(std::move(s));
    std::string kept;
    for (char c : s)
        if (is_digit(c) || c == '.' || c == '-') kept += c;
    if (!is_plain(kept, false)) return 0.0;
    const double d = read_c_prefix(kept);
    return out_of_range(kept, d) ? 0.0 : d;
}

std::optional<double> c_number(std::string_view text) {
    // The character check comes first because read_c alone would also accept leading blanks,
    // hexadecimal and "inf".
    if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string_view::npos) return std::nullopt;
    const auto d = read_c(text);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

}  // namespace varnek::number
