/*
 * Turns loosely typed values into exact decimals and writes decimals as print text with a comma
 * mark. Reading goes through _to_decimal, which sends strings and the less common types on to
 * read_text. Writing goes the other way: _fmt_money and _fmt_qty quantize first and then call
 * fixed_text, which splits the digits by the exponent that step set.
 */
#include "modules/documents/document_decimals.h"

#include "core/text.h"

namespace varnek::documents {
namespace {

Decimal read_text(const std::string& text, const Decimal& fallback) {
    std::string s = text::strip(text);
    if (s.empty()) return fallback;
    for (char& c : s)
        if (c == ',') c = '.';
    const auto d = Decimal::parse(s);
    return d ? *d : fallback;
}

// The plain fixed-point text of a decimal already quantized to a negative
// exponent, with "," as the decimal mark; a zero never carries a sign.
std::string fixed_text(const Decimal& q) {
    std::string digits = (q.is_zero() ? mpz_class(0) : mpz_class(abs(q.coefficient()))).get_str();
    const auto places = static_cast<std::size_t>(-q.exponent());
    // At least one digit has to stand before the mark. For 0.05 the coefficient is 5 with two
    // places, so two zeros go in front, and 005 splits into 0,05.
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    std::string out = q.is_negative() ? "-" : "";
    out += digits.substr(0, digits.size() - places);
    out += ',';
    out += digits.substr(digits.size() - places);
    return out;
}

}  // namespace

Decimal _to_decimal(const Value& value, const Decimal& fallback) {
    switch (value.type()) {
        case Value::Type::Null: return fallback;
        case Value::Type::Decimal: {
            const auto d = Decimal::from_text(value.as_decimal());
            return d ? *d : fallback;
        }
        case Value::Type::Int: return Decimal(static_cast<long long>(value.as_int()));
        case Value::Type::Double: {
            const auto d = Decimal::from_double(value.as_double());
            return d ? *d : fallback;
        }
        case Value::Type::String: return read_text(value.as_string(), fallback);
        default: return read_text(value.to_text(), fallback);
    }
}

Decimal _money(const Decimal& value) { return value.quantize(-2, Rounding::HalfUp); }

std::string _fmt_money(const Decimal& value) { return fixed_text(_money(value)); }

std::string _fmt_qty(const Decimal& value) {
    // The text holds a comma before its three decimals, so the trimming loop stops there at the
    // latest and zeros of the whole part survive: 100,000 shrinks to "100," and then to "100".
    std::string out = fixed_text(value.quantize(-3, Rounding::HalfUp));
    while (out.back() == '0') out.pop_back();
    if (out.back() == ',') out.pop_back();
    return out;
}

}  // namespace varnek::documents
