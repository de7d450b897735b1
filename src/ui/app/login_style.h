#pragma once
// The login dialog's own look: its colours are derived from the profile's
// colour theme (built-in or the shop's own), so the dialog matches the
// window the user is about to open, before any application style exists.

#include <map>
#include <string>

#include "core/config/constants.h"
#include "core/value.h"

namespace varnek::app {

// The shop's own themes as the themes file holds them: theme name to its
// colour map. A missing file gives an empty map silently; a file that
// cannot be read or parsed gives an empty map and one error line; any JSON
// that is not an object gives an empty map. An entry that is not a map of
// colour texts counts as an empty colour map.
std::map<std::string, config::ColourMap> _load_custom_themes();

// The colours of the named theme (trimmed; empty means "Green Harmony"):
// a custom theme overrides a built-in one of the same name; a name no
// theme has gives the "Green Harmony" colours.
config::ColourMap login_theme_colours(const std::string& theme_name,
                                      const std::map<std::string, config::ColourMap>& custom_themes);

// The derived colours of the sheet, each as "#rrggbb".
struct LoginPalette {
    std::string primary, secondary, text_light, danger;
    std::string dialog_bg, card_start, card_end, field_bg, field_border, muted_text;
    std::string button_secondary_bg, button_secondary_hover, focus_bg;
};
LoginPalette login_palette(const config::ColourMap& colours);

// The dialog's whole style sheet.
std::string login_style_sheet(const LoginPalette& p);

}  // namespace varnek::app
