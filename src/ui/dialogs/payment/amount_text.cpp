/*
 * Turns amounts into text for tables: the fixed-point digits are made first, then commas are
 * inserted before the decimal mark.
 */
#include "ui/dialogs/payment/amount_text.h"

#include "core/number_text.h"

namespace varnek::ui::payment {

std::string fixed_text(double value, int decimals) { return number::fixed(value, decimals); }

std::string grouped_text(double value, int decimals) {
    const std::string digits = fixed_text(value, decimals);
    const bool negative = !digits.empty() && digits.front() == '-';
    const std::size_t start = negative ? 1 : 0;
    std::size_t point = digits.find('.');
    if (point == std::string::npos) point = digits.size();
    std::string out = negative ? "-" : "";
    for (std::size_t i = start; i < point; ++i) {
        // For 1234.50 the point is at 4, so only i = 1 has three digits left and gets a comma.
        if (i > start && (point - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out + digits.substr(point);
}

}  // namespace varnek::ui::payment
