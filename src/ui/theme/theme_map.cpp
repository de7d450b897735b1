/*
 * Decides which theme records may reach the style sheet and gathers them in a list searched by
 * name. Each custom record passes usable_theme_colours(), which tests every value with
 * is_safe_colour_text(), before ThemeMap::set() takes it in. The list keeps one theme for each
 * name, in the order the names first came.
 */
#include "ui/theme/theme_map.h"

#include <QColor>
#include <QString>

#include "core/config/app_config.h"

namespace varnek::ui {

const std::vector<std::string>& required_theme_keys() {
    static const std::vector<std::string> kKeys = {"background", "text_dark", "primary",
                                                   "secondary",  "text_light", "danger"};
    return kKeys;
}

// Both tests are needed. The character test keeps out signs such as ";" or "}" that would end a
// rule in the sheet, and also forms like "rgb(1,2,3)". QColor then refuses what only looks right:
// "#12345" is all hex digits, but five digits make no colour.
bool is_safe_colour_text(const std::string& text) {
    if (text.empty()) return false;
    const auto is_hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    bool shape_ok = true;
    if (text[0] == '#') {
        shape_ok = text.size() > 1;
        for (std::size_t i = 1; i < text.size(); ++i) shape_ok = shape_ok && is_hex(text[i]);
    } else {
        for (char c : text) shape_ok = shape_ok && is_letter(c);
    }
    return shape_ok && QColor::isValidColor(QString::fromStdString(text));
}

std::optional<config::ColourMap> usable_theme_colours(const Value& record) {
    if (!record.is_map()) return std::nullopt;
    const Map& m = record.as_map();
    for (const std::string& key : required_theme_keys())
        if (!m.contains(key)) return std::nullopt;
    config::ColourMap colours;
    // All or nothing: an optional key such as "warning" may be absent, but if present with a bad
    // value it rejects the whole record.
    for (const auto& [key, value] : m) {
        if (!value.is_string() || !is_safe_colour_text(value.as_string())) return std::nullopt;
        colours.emplace_back(key, value.as_string());
    }
    return colours;
}

// The pointer leads into the vector, so a later set() may overwrite the theme behind it or, when
// the list grows, leave it dangling.
const config::Theme* ThemeMap::find(const std::string& name) const {
    for (const config::Theme& t : themes_)
        if (t.name == name) return &t;
    return nullptr;
}

void ThemeMap::set(config::Theme theme) {
    for (config::Theme& t : themes_)
        if (t.name == theme.name) {
            t = std::move(theme);
            return;
        }
    themes_.push_back(std::move(theme));
}

std::vector<std::string> ThemeMap::names() const {
    std::vector<std::string> out;
    out.reserve(themes_.size());
    for (const config::Theme& t : themes_) out.push_back(t.name);
    return out;
}

ThemeMap build_all_themes(const Map& custom_themes) {
    ThemeMap all;
    // Built-in themes go in first, so an unusable custom record that bears a built-in name leaves
    // the built-in one in force.
    for (const config::Theme& t : config::APP_THEMES()) all.set(t);
    for (const auto& [name, record] : custom_themes) {
        if (auto colours = usable_theme_colours(record)) {
            all.set(config::Theme{name, std::move(*colours)});
        } else {
            config::logger().warning("Custom theme skipped (missing or unusable colours): " + name);
        }
    }
    return all;
}

}  // namespace varnek::ui
