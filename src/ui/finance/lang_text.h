#pragma once
// Screen texts from the language table, with named placeholders such as
// "{item_type}" filled in (fields the text lacks are ignored).

#include <string>
#include <utility>
#include <vector>

#include "core/config/language.h"

namespace varnek::finance {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The text of a key; a missing key gives the key itself.
std::string tr(const config::SafeLangDict& lang, const std::string& key);
// The same with the placeholders filled.
std::string tr(const config::SafeLangDict& lang, const std::string& key, const Fields& fields);
std::string fill(std::string text, const Fields& fields);
// Unicode lower case, as the screens write a text inside a sentence.
std::string lower(const std::string& text);

}  // namespace varnek::finance
