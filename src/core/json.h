#pragma once
// The one JSON reader and writer of the system. Member order is kept both
// ways; floats are written in Python's repr form (shortest round-trip,
// "2.0" for whole values); NaN and infinity are refused.

#include <string>
#include <string_view>

#include "core/value.h"

namespace varnek::json {

struct DumpOptions {
    // Spaces per level; negative writes everything on one line.
    int indent = -1;
    // Separators between members and between key and value. With an indent
    // the item separator is written without its trailing blank.
    std::string item_separator = ", ";
    std::string key_separator = ": ";
    // Escape everything outside ASCII as \uXXXX.
    bool ensure_ascii = false;
    // Sort object members by key (canonical forms for checksums).
    bool sort_keys = false;
};

// Compact form with ", " and ": ".
std::string dump(const Value& v);
std::string dump(const Value& v, const DumpOptions& options);
// Pretty form with the given indent (", "→"," at line ends, ": " between key and value).
std::string dump_pretty(const Value& v, int indent = 4);

// Parses one JSON document; throws InvalidValueError with the reader's
// message when the text is not valid JSON.
Value parse(std::string_view text);

}  // namespace varnek::json
