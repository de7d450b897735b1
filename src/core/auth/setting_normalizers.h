#pragma once
// Readers of the profile password rows of app_settings. Those rows are
// written in two forms: plain text by the user repository ("1"/"0", the
// bare hash) and JSON text by the settings store ("true", "\"<hash>\""),
// so every reader passes the raw value through these.

#include <string>

#include "core/value.h"

namespace varnek::auth {

// Absent, false, zero, blank, "0"/"false"/"no"/"n"/"off"/"none"/"null",
// and anything JSON does not read as true or a non-zero number: false.
bool normalize_bool_setting(const Value& value);

// The trimmed text; a value enclosed in double quotes that decodes as a
// JSON string gives that string, trimmed.
std::string normalize_string_setting(const Value& value);

}  // namespace varnek::auth
