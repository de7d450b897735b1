#pragma once
// Constant tables shared by several areas: colour themes, sub-tab
// permission keys, currencies and well-known file names.

#include <string>
#include <utility>
#include <vector>

namespace varnek::config {

// A colour map: role → "#RRGGBB", in the order the roles are listed.
using ColourMap = std::vector<std::pair<std::string, std::string>>;
struct Theme {
    std::string name;
    ColourMap colours;
    // The colour of a role, or "" when the theme lacks it.
    std::string colour(const std::string& role) const;
};
// The built-in themes, in their fixed order.
const std::vector<Theme>& APP_THEMES();
// The theme of that name, or nullptr.
const Theme* find_app_theme(const std::string& name);

struct PermissionEntry {
    std::string key;
    std::string label;
};
struct PermissionCategory {
    std::string key;
    std::vector<PermissionEntry> permissions;
};
// The permission keys of the main window's sub-tabs, by category, in order.
const std::vector<PermissionCategory>& SUB_TAB_PERMISSIONS();

const std::vector<std::string>& SUPPORTED_CURRENCIES();
inline constexpr const char* BASE_CURRENCY = "EUR";
inline constexpr const char* CUSTOM_THEMES_FILE = "custom_themes.json";

// The rates document on the maker's server. The host is a deployment
// setting ("rates_host" in the global settings, else the built-in host);
// the scheme and path are fixed.
std::string ZOZEZAZU_API_URL();
inline constexpr const char* RATES_DOCUMENT_PATH = "/kurlar/kurlar.json";
inline constexpr const char* DEFAULT_RATES_HOST = "rates.varnek.invalid";

}  // namespace varnek::config
