#pragma once
// The window's colour themes by name: the built-in ones first, then the
// shop's own, a custom theme replacing a built-in one of the same name in
// its place. Only records whose colours are safe to put into the
// application-wide style sheet get in; any other is left out with a
// warning line.

#include <optional>
#include <string>
#include <vector>

#include "core/config/constants.h"
#include "core/value.h"

namespace varnek::ui {

// The keys every usable theme holds; the sheet reads them without defaults.
const std::vector<std::string>& required_theme_keys();

// Whether a colour text can go into the style sheet as it is: "#" and hex
// digits, or letters alone (a colour name), and readable by QColor.
bool is_safe_colour_text(const std::string& text);

// The colours of a stored theme record when it is usable: a map holding
// the required keys whose every member is a safe colour text; none
// otherwise.
std::optional<config::ColourMap> usable_theme_colours(const Value& record);

class ThemeMap {
public:
    using const_iterator = std::vector<config::Theme>::const_iterator;

    // The theme of that name, or nullptr.
    const config::Theme* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    // Replaces the theme of that name in its place, or adds it last.
    void set(config::Theme theme);
    std::vector<std::string> names() const;

    std::size_t size() const { return themes_.size(); }
    bool empty() const { return themes_.empty(); }
    const_iterator begin() const { return themes_.begin(); }
    const_iterator end() const { return themes_.end(); }

private:
    std::vector<config::Theme> themes_;
};

// The built-in themes followed by the usable records of `custom_themes`
// (theme name to colour map). An unusable record is left out and logged.
ThemeMap build_all_themes(const Map& custom_themes);

}  // namespace varnek::ui
