#include "modules/sales/booking_readers.h"

#include <cmath>

#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"

namespace varnek::sales {

double to_float(const Value& value, double fallback) {
    if (value.is_bool()) return value.as_bool() ? 1.0 : 0.0;
    if (value.is_int() || value.is_double()) {
        const double d = value.as_double();
        return std::isfinite(d) ? d : fallback;
    }
    const std::string t = value.truthy() ? text::strip(value.to_text()) : std::string();
    if (t.empty()) return fallback;
    return calculations::read_float_text(calculations::normalize_decimal_marks(t)).value_or(fallback);
}

std::vector<std::string> to_barcode_list(const Value& raw) {
    std::vector<std::string> out;
    if (raw.is_list()) {
        for (const Value& v : raw.as_list()) {
            std::string b = text::strip(v.to_text());
            if (!b.empty()) out.push_back(std::move(b));
        }
    } else if (raw.is_string()) {
        std::string b = text::strip(raw.as_string());
        if (!b.empty()) out.push_back(std::move(b));
    }
    return out;
}

}  // namespace varnek::sales
