#pragma once
// Small text helpers shared across the system (UTF-8 throughout).

#include <string>
#include <string_view>
#include <vector>

namespace varnek::text {

// Leading and trailing white space removed (ASCII white space).
std::string strip(std::string_view s);
std::string lower_ascii(std::string_view s);
std::string upper_ascii(std::string_view s);
bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replace_all(std::string s, std::string_view from, std::string_view to);

}  // namespace varnek::text
