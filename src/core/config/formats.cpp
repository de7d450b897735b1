/*
 * Turns numbers and dates into display texts and reads date texts back. Numbers take a route by
 * value type: integers are formatted from their own digits, doubles through number::fixed, and
 * decimals as exact GMP fractions, so that no decimal amount passes through binary floating point.
 * The routes meet in group_thousands, which works on finished text. Dates rely on the shared date
 * parsers; text that cannot be read is handed back unchanged when formatting and gives no value
 * when parsing.
 */
#include "core/config/formats.h"

#include <cmath>
#include <cstdlib>
#include <gmpxx.h>

#include "core/number_text.h"
#include "core/text.h"

namespace varnek::config {

namespace {

// Inserts "," between groups of three digits of the whole part.
std::string group_thousands(const std::string& fixed) {
    // For "-1234567.50" the sign is skipped, the digits before the point become "1,234,567", and
    // sign and decimals are put back around them.
    std::size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
    std::size_t dot = fixed.find('.');
    std::size_t end = dot == std::string::npos ? fixed.size() : dot;
    std::string whole = fixed.substr(start, end - start);
    std::string grouped;
    int count = 0;
    for (auto it = whole.rbegin(); it != whole.rend(); ++it) {
        if (count && count % 3 == 0) grouped.insert(grouped.begin(), ',');
        grouped.insert(grouped.begin(), *it);
        ++count;
    }
    return fixed.substr(0, start) + grouped + fixed.substr(end);
}

// Rounded on the exact binary value, ties to even, as the display needs.
std::string fixed_double(double d, int precision) { return number::fixed(d, precision); }

// The exact value of a decimal text such as "-12.345" or "1E+3".
std::optional<mpq_class> parse_decimal(const std::string& text) {
    // "-12.345" becomes the digits 12345 with exponent -3, and "1E+3" becomes 1 with exponent 3.
    // Places after the point lower an exponent already read, so "1.5E3" ends as 15 with exponent
    // 2.
    std::string t = text::strip(text);
    bool neg = !t.empty() && t[0] == '-';
    if (neg || (!t.empty() && t[0] == '+')) t.erase(0, 1);
    long exp10 = 0;
    if (std::size_t e = t.find_first_of("eE"); e != std::string::npos) {
        exp10 = std::strtol(t.c_str() + e + 1, nullptr, 10);
        t = t.substr(0, e);
    }
    std::string digits = t;
    if (std::size_t dot = t.find('.'); dot != std::string::npos) {
        exp10 -= static_cast<long>(t.size() - dot - 1);
        digits = t.substr(0, dot) + t.substr(dot + 1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    mpz_class num(digits, 10);
    mpz_class ten_pow;
    mpz_ui_pow_ui(ten_pow.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(exp10)));
    mpq_class q = exp10 >= 0 ? mpq_class(num * ten_pow) : mpq_class(num, ten_pow);
    // GMP arithmetic requires a reduced fraction, and format_number relies on it to spot whole
    // numbers: "5.00" is 500/100 until it is reduced to 5/1, whose denominator is 1.
    q.canonicalize();
    return neg ? mpq_class(-q) : q;
}

// Fixed-point text with `precision` places, ties to the even last digit.
std::string round_fixed(const mpq_class& q, int precision) {
    bool neg = q < 0;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(precision));
    mpq_class scaled = abs(q) * scale;
    mpz_class fl;
    mpz_fdiv_q(fl.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    // With two places, 2.345 scales to 234.5: the remainder is exactly one half and 234 is even,
    // so the result is 2.34. 2.355 scales to 235.5 and goes up to 2.36.
    int c = cmp(mpq_class(scaled - mpq_class(fl)), mpq_class(1, 2));
    if (c > 0 || (c == 0 && mpz_odd_p(fl.get_mpz_t()))) fl += 1;
    std::string s = fl.get_str();
    if (precision > 0) {
        // Small values need leading zeros before the point can go in: 0.07 scales to "7", is
        // padded to "007" and becomes "0.07".
        if (s.size() <= static_cast<std::size_t>(precision))
            s = std::string(static_cast<std::size_t>(precision) - s.size() + 1, '0') + s;
        s.insert(s.size() - static_cast<std::size_t>(precision), ".");
    }
    return neg ? "-" + s : s;
}

}  // namespace

std::string format_number(double num, int precision) {
    if (!std::isfinite(num)) return "0";
    // Whole amounts lose their decimals at precision 2 alone: 1234 gives "1,234" there but
    // "1,234.000" at precision 3.
    if (num == std::trunc(num) && precision == 2) {
        if (num == 0) return "0";  // also negative zero
        return group_thousands(fixed_double(num, 0));
    }
    if (precision < 0) return "0";
    return group_thousands(fixed_double(num, precision));
}

std::string format_number(const Value& num, int precision) {
    switch (num.type()) {
        case Value::Type::Int: {
            if (precision == 2) return group_thousands(std::to_string(num.as_int()));
            if (precision < 0) return "0";
            std::string s = std::to_string(num.as_int());
            if (precision > 0) s += "." + std::string(static_cast<std::size_t>(precision), '0');
            return group_thousands(s);
        }
        case Value::Type::Double: return format_number(num.as_double(), precision);
        case Value::Type::Bool: return format_number(num.as_bool() ? 1.0 : 0.0, precision);
        case Value::Type::Decimal: {
            auto q = parse_decimal(num.as_decimal().text);
            if (!q || precision < 0) return "0";
            if (q->get_den() == 1 && precision == 2) return group_thousands(q->get_num().get_str());
            return group_thousands(round_fixed(*q, precision));
        }
        default: return "0";
    }
}

Value format_date_for_display(const Value& iso_date) {
    if (!iso_date.is_string()) return iso_date;
    auto dt = parse_iso_datetime(iso_date.as_string());
    if (!dt) return iso_date;
    return Value(dt->date.format("%d.%m.%Y"));
}

std::string format_date_for_display(const std::string& iso_date) {
    return format_date_for_display(Value(iso_date)).as_string();
}

std::optional<DateTime> parse_date_from_display(const Value& date) {
    if (date.is_null()) return std::nullopt;
    if (date.is_datetime()) return date.as_datetime();
    if (date.is_date()) return DateTime::at_midnight(date.as_date());
    std::string t = text::strip(date.to_text());
    if (t.empty()) return std::nullopt;
    // parse_with_format must use up the whole text, so a date with a time fails the date-only
    // pattern instead of losing its time.
    for (const char* fmt : {"%d.%m.%Y %H:%M:%S", "%d.%m.%Y %H:%M", "%d.%m.%Y"}) {
        if (auto dt = parse_with_format(t, fmt)) return dt;
    }
    std::string no_z = text::replace_all(t, "Z", "");
    return parse_iso_datetime(no_z);
}

}  // namespace varnek::config
