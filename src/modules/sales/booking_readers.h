#pragma once
// The readers that every stage of a counter-sale booking uses on the
// screen's maps: numbers by the shop's decimal-mark rule, and barcodes as a
// clean list.

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::sales {

// Numbers and truth values as doubles; otherwise the trimmed text form by
// the decimal-mark rule (the later of "," and "." is the decimal mark, a
// lone "," is one). Empty or unreadable text, NaN and infinity give
// `fallback`.
double to_float(const Value& value, double fallback = 0.0);

// One number key of a map, read by to_float's rule.
struct ReadNumber {
    bool present = false;         // the key is there
    std::optional<double> value;  // none: absent, blank, or no finite number
    bool unreadable = false;      // given and not blank, yet no finite number ("abc", "nan")
    std::string given;            // the text of an unreadable value

    double or_else(double fallback) const { return value.value_or(fallback); }
};
ReadNumber read_number(const Map& map, const char* key);

// The first value that is present and not empty or zero, else the last.
Value first_truthy(std::initializer_list<Value> values);

// A list: each element's trimmed text, empty ones left out. A non-blank
// text: that one text, trimmed. Anything else: empty.
std::vector<std::string> to_barcode_list(const Value& raw);

}  // namespace varnek::sales
