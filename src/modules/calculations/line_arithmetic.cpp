/*
 * Turns typed or stored values into decimals and computes sale lines from them. to_decimal is the
 * shared reader: the rate, line and typed-amount functions call it with a fallback of 0, which is
 * why they dereference its result without a test. Figures stay decimal until hesapla and
 * parse_decimal_input hand them out as doubles.
 */
#include "modules/calculations/line_arithmetic.h"

#include <cmath>
#include <iostream>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text.h"

namespace varnek::calculations {

namespace {

std::optional<Decimal> read_typed_text(const std::string& raw, const std::optional<Decimal>& fallback) {
    const std::string s = text::strip(raw);
    if (s.empty()) return fallback;
    // Tested before the digits are read, so text with an "e" in it throws even when it is no
    // number at all; blank text has already given the fallback.
    if (s.find_first_of("eE") != std::string::npos) throw InvalidValueError("Scientific notation is not allowed.");
    const auto digits = number::amount_digits(s);
    if (!digits) return fallback;
    auto d = Decimal::parse(*digits);
    return d ? d : fallback;
}

std::string plain_text(const Value& v) { return v.is_null() ? "None" : v.to_text(); }

}  // namespace

std::optional<Decimal> to_decimal(const Value& value, std::optional<Decimal> fallback) {
    switch (value.type()) {
        case Value::Type::Null: return fallback;
        case Value::Type::Decimal: {
            auto d = Decimal::from_text(value.as_decimal());
            return d ? d : fallback;
        }
        case Value::Type::Bool: return Decimal(value.as_bool() ? 1 : 0);
        case Value::Type::Int: return Decimal(static_cast<long long>(value.as_int()));
        case Value::Type::Double: {
            auto d = Decimal::from_double(value.as_double());
            return d ? d : fallback;
        }
        case Value::Type::String: return read_typed_text(value.as_string(), fallback);
        default: {
            auto d = Decimal::parse(value.to_text());
            return d ? d : fallback;
        }
    }
}

Decimal money(const Decimal& value) { return value.round_money(); }

Decimal normalize_rate(const Value& rate) {
    const Decimal raw = *to_decimal(rate, Decimal(0));
    if (raw < Decimal(0)) return Decimal(0);
    // The bound is exclusive: 1 stays 1, the whole amount, while 1.5 becomes 0.015.
    if (raw > Decimal(1)) return raw / Decimal(100);
    return raw;
}

Map hesapla(const Value& miktar, const Value& fiyat, const Value& vergi, const Value& iskonto) {
    const Decimal qty = *to_decimal(miktar, Decimal(0));
    const Decimal unit = *to_decimal(fiyat, Decimal(0));
    const Decimal tax_rate = normalize_rate(vergi);
    const Decimal discount_rate = normalize_rate(iskonto);

    const Decimal net = qty * unit;
    // Tax and discount are both taken from the undiscounted net, so neither changes the other.
    const Decimal tax = net * tax_rate;
    const Decimal discount = net * discount_rate;
    const Decimal total = net + tax - discount;

    // Each figure rounds on its own, so toplam can differ by 0.01 from the sum of the rounded
    // parts: 1 times 1.004 with a vergi of 40 gives net 1.00 and vergi 0.40, but toplam 1.41, from
    // 1.4056.
    return Map{
        {"miktar", qty.to_double()},
        {"fiyat", money(unit).to_double()},
        {"net", money(net).to_double()},
        {"vergi", money(tax).to_double()},
        {"iskonto", money(discount).to_double()},
        {"toplam", money(total).to_double()},
    };
}

double parse_decimal_input(std::string_view raw_text, bool allow_zero) {
    const double value = to_decimal(Value(raw_text), Decimal(0))->to_double();
    // With zero refused this test comes first, so -5 reports the greater-than-zero message; the
    // negative message appears when allow_zero is true.
    if (!allow_zero && value <= 0) throw InvalidValueError("Value must be greater than zero.");
    if (value < 0) throw InvalidValueError("Negative values are not allowed.");
    if (value > 999999999) throw InvalidValueError("Value is too large.");
    return value;
}

List grid_to_json(const Value& rows) {
    List out;
    if (!rows.is_list()) return out;
    for (const Value& row : rows.as_list()) {
        // Map keys are always text here, so every cell of a map row is kept.
        if (row.is_map() && !row.as_map().empty()) out.push_back(row.as_map());
    }
    return out;
}

void log_islem(const Value& tip, const Value& miktar, const Value& tutar, const Value& vergi, const Value& net) {
    // Joined into one string first, so the line reaches the stream in a single insertion; a null
    // prints as None.
    const std::string line = "İşlem: " + plain_text(tip) + " " + plain_text(miktar) + " " + plain_text(tutar) + " " +
                             plain_text(vergi) + " " + plain_text(net) + "\n";
    std::cout << line << std::flush;
}

}  // namespace varnek::calculations
