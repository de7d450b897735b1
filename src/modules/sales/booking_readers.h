#pragma once
// The two readers that every stage of a counter-sale booking uses on the
// screen's maps: numbers by the shop's decimal-mark rule, and barcodes as a
// clean list.

#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::sales {

// Numbers and truth values as doubles; otherwise the trimmed text form by
// the decimal-mark rule (the later of "," and "." is the decimal mark, a
// lone "," is one). Empty or unreadable text, NaN and infinity give
// `fallback`.
double to_float(const Value& value, double fallback = 0.0);

// A list: each element's trimmed text, empty ones left out. A non-blank
// text: that one text, trimmed. Anything else: empty.
std::vector<std::string> to_barcode_list(const Value& raw);

}  // namespace varnek::sales
