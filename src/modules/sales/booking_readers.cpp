/*
 * Reads numbers, texts and barcodes out of loosely typed values without throwing on bad input
 * itself. read_number builds on to_float: it passes NaN as the fallback, which no readable number
 * can give, and so learns whether the reading failed. It then looks at the value again to tell a
 * blank from an unreadable one.
 */
#include "modules/sales/booking_readers.h"

#include <cmath>

#include "core/number_text.h"
#include "core/text.h"

namespace varnek::sales {

double to_float(const Value& value, double fallback) {
    if (value.is_bool()) return value.as_bool() ? 1.0 : 0.0;
    if (value.is_int() || value.is_double()) {
        const double d = value.as_double();
        return std::isfinite(d) ? d : fallback;
    }
    const std::string t = value.truthy() ? text::strip(value.to_text()) : std::string();
    if (t.empty()) return fallback;
    return number::marked_float(t).value_or(fallback);
}

ReadNumber read_number(const Map& map, const char* key) {
    ReadNumber out;
    out.present = map.contains(key);
    if (!out.present) return out;
    const Value& v = map.get(key);
    const double d = to_float(v, std::nan(""));
    if (!std::isnan(d)) {
        out.value = d;
        return out;
    }
    // A bool, int or double that gets here was NaN or infinite, so its type alone makes it
    // unreadable.
    const bool number = v.is_bool() || v.is_int() || v.is_double();
    out.unreadable = number || (v.truthy() && !text::strip(v.to_text()).empty());
    if (out.unreadable) out.given = v.to_text();
    return out;
}

Value first_truthy(std::initializer_list<Value> values) {
    for (const Value& v : values)
        if (v.truthy()) return v;
    // The list must not be empty, as this reads its last element.
    return *(values.end() - 1);
}

std::vector<std::string> to_barcode_list(const Value& raw) {
    std::vector<std::string> out;
    if (raw.is_list()) {
        for (const Value& v : raw.as_list()) {
            std::string b = text::strip(v.to_text());
            if (!b.empty()) out.push_back(std::move(b));
        }
    } else if (raw.is_string()) {
        // A text is never split: "A1,A2" stays one barcode.
        std::string b = text::strip(raw.as_string());
        if (!b.empty()) out.push_back(std::move(b));
    }
    return out;
}

}  // namespace varnek::sales
