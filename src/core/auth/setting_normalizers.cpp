/*
 * Reduces stored setting values to a bool or a trimmed string, whichever form they were written
 * in. The bool reader goes from typed values to known words and leaves JSON parsing for last; the
 * string reader tries JSON only on text in double quotes. Parse errors derived from std::exception
 * are caught, giving false or the text itself.
 */
#include "core/auth/setting_normalizers.h"

#include <array>
#include <string_view>

#include "core/json.h"
#include "core/text.h"

namespace varnek::auth {
namespace {

constexpr std::array<std::string_view, 5> kTrueWords = {"1", "true", "yes", "y", "on"};
constexpr std::array<std::string_view, 7> kFalseWords = {"0", "false", "no", "n", "off", "none", "null"};

template <std::size_t N>
bool one_of(const std::string& word, const std::array<std::string_view, N>& words) {
    for (auto w : words) {
        if (word == w) return true;
    }
    return false;
}

bool number_is_non_zero(const Value& v) { return v.to_number().value_or(0.0) != 0.0; }

}  // namespace

bool normalize_bool_setting(const Value& value) {
    if (value.is_null()) return false;
    if (value.is_bool()) return value.as_bool();
    if (value.is_number()) return number_is_non_zero(value);
    const std::string stripped = text::strip(value.to_text());
    if (stripped.empty()) return false;
    const std::string lower = text::lower_ascii(stripped);
    if (one_of(lower, kTrueWords)) return true;
    if (one_of(lower, kFalseWords)) return false;
    try {
        // Reached by text outside both word lists: "2" decodes to a non-zero number and gives
        // true, "0.0" gives false.
        const Value decoded = json::parse(stripped);
        if (decoded.is_bool()) return decoded.as_bool();
        if (decoded.is_number()) return number_is_non_zero(decoded);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

std::string normalize_string_setting(const Value& value) {
    if (value.is_null()) return {};
    const std::string stripped = text::strip(value.to_text());
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (stripped.size() >= 2 && stripped.front() == '"' && stripped.back() == '"') {
        try {
            const Value decoded = json::parse(stripped);
            if (decoded.is_string()) return text::strip(decoded.as_string());
        } catch (const std::exception&) {
            // Not JSON after all: the quoted text stands as it is.
        }
    }
    return stripped;
}

}  // namespace varnek::auth
