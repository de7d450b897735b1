/*
 * Turns a theme name into the style sheet of the login dialog in three steps that share no state.
 * The theme's colours are looked up among the custom and built-in themes, the palette derives
 * darker or lighter shades from five of them, and the sheet writes those shades into Qt selectors.
 * Missing data does not stop the chain: an unreadable theme file gives no custom themes, and a
 * missing colour gets a fixed default.
 */
#include "ui/app/login_style.h"

#include <QColor>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config/app_config.h"
#include "core/json.h"
#include "core/text.h"
#include "ui/theme/app_theme_manager.h"

namespace varnek::app {
namespace {

// Only entries whose every member is a text make colours; anything else in
// a hand-edited file is dropped rather than guessed at.
config::ColourMap colour_map_of(const Value& entry) {
    config::ColourMap out;
    if (!entry.is_map()) return out;
    for (const auto& [key, colour] : entry.as_map()) {
        if (!colour.is_string()) return {};
        out.emplace_back(key, colour.as_string());
    }
    return out;
}

// Takes the first entry with the key; the fallback applies only when the key is absent.
QColor colour(const config::ColourMap& colours, const std::string& key, const char* fallback) {
    for (const auto& [k, v] : colours)
        if (k == key) return QColor(QString::fromStdString(v));
    return QColor(fallback);
}

std::string name(const QColor& c) { return c.name().toStdString(); }

// Lightness on Qt's 0..255 scale; "light" is above 120.
bool light(const QColor& c) { return c.lightness() > 120; }

}  // namespace

std::map<std::string, config::ColourMap> _load_custom_themes() {
    std::map<std::string, config::ColourMap> out;
    const std::filesystem::path file =
        std::filesystem::path(config::get_app_data_directory()) / config::CUSTOM_THEMES_FILE;
    std::error_code ec;
    // Having no custom theme file is a normal state, so it returns without logging, unlike a file
    // that exists but cannot be read.
    if (!std::filesystem::exists(file, ec)) return out;
    Value parsed;
    try {
        std::ifstream in(file, std::ios::binary);
        // Opening a stream does not throw by itself, so the failure is raised by hand to reach the
        // same log message as a parse error.
        if (!in) throw std::runtime_error("cannot open " + file.string());
        std::ostringstream text;
        text << in.rdbuf();
        parsed = json::parse(text.str());
    } catch (const std::exception& e) {
        config::logger().error(std::string("Custom theme file could not be read: ") + e.what());
        return out;
    }
    if (!parsed.is_map()) return out;
    // A rejected entry stays in the map under its name with no colours. Choosing that theme then
    // matches here and gets the default palette colours, not those of a built-in theme.
    for (const auto& [theme, entry] : parsed.as_map()) out[theme] = colour_map_of(entry);
    return out;
}

config::ColourMap login_theme_colours(const std::string& theme_name,
                                      const std::map<std::string, config::ColourMap>& custom_themes) {
    std::string wanted = text::strip(theme_name);
    if (wanted.empty()) wanted = ui::DEFAULT_THEME_NAME;
    // Custom themes are searched first, so one that bears a built-in name hides it. After that
    // come the built-in theme, the default theme, and an empty map if even the default is unknown.
    if (auto it = custom_themes.find(wanted); it != custom_themes.end()) return it->second;
    if (const config::Theme* t = config::find_app_theme(wanted)) return t->colours;
    const config::Theme* fallback = config::find_app_theme(ui::DEFAULT_THEME_NAME);
    return fallback ? fallback->colours : config::ColourMap{};
}

LoginPalette login_palette(const config::ColourMap& colours) {
    const QColor primary = colour(colours, "primary", "#285430");
    const QColor secondary = colour(colours, "secondary", "#5F8D4E");
    const QColor background = colour(colours, "background", "#F1F8E9");
    const QColor text_light = colour(colours, "text_light", "#FFFFFF");
    const QColor danger = colour(colours, "danger", "#D32F2F");

    // Fills are kept dark because the text on them is text_light, so a light colour is darkened
    // more strongly. The default primary #285430 has lightness (84 + 40) / 2 = 62, is not light,
    // and darker(120) takes its strongest channel from 84 to 84 / 1.2 = 70.
    const QColor card_start = light(primary) ? primary.darker(185) : primary.darker(120);
    LoginPalette p;
    p.primary = name(primary);
    p.secondary = name(secondary);
    p.text_light = name(text_light);
    p.danger = name(danger);
    // The default background is light, with lightness about 240, so it is darkened by 1.7; one
    // that is already dark is lifted slightly instead.
    p.dialog_bg = name(light(background) ? background.darker(170) : background.lighter(115));
    p.card_start = name(card_start);
    p.card_end = name(light(secondary) ? secondary.darker(165) : secondary.darker(120));
    p.field_bg = name(light(secondary) ? secondary.darker(210) : secondary.lighter(110));
    // The limit is 140 here, not 120, so a secondary with lightness 130 gets a strongly darkened
    // field but a lightened border, which keeps the edge visible.
    p.field_border = name(secondary.lightness() < 140 ? secondary.lighter(145) : secondary.darker(105));
    // A colour already at full brightness cannot be raised: the default white stays white, and the
    // muted text then equals the normal text.
    p.muted_text = name(text_light.lighter(115));
    p.button_secondary_bg = name(light(background) ? background.darker(145) : background.lighter(120));
    // Hover goes further in the same direction as the resting shade: 160 against 145 when
    // darkening, 135 against 120 when lightening.
    p.button_secondary_hover = name(light(background) ? background.darker(160) : background.lighter(135));
    p.focus_bg = name(card_start.lighter(115));
    return p;
}

// Names after "#" are Qt object names, so the dialog's widgets must carry exactly these for the
// rules to apply. Colours are pasted in as they are, in the "#rrggbb" form login_palette()
// produces.
std::string login_style_sheet(const LoginPalette& p) {
    std::string s;
    s += "QDialog { background-color: " + p.dialog_bg + "; color: " + p.text_light + "; }\n";
    s += "QFrame#loginCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 " + p.card_start +
         ", stop:1 " + p.card_end + "); border: 1px solid " + p.field_border + "; border-radius: 18px; }\n";
    // The transparent background lets the card's gradient show behind the labels.
    s += "QLabel { color: " + p.text_light + "; font-size: 13px; background: transparent; }\n";
    s += "QLabel#loginTitle { font-size: 24px; font-weight: 700; color: " + p.text_light +
         "; margin-bottom: 4px; }\n";
    s += "QLabel#loginHint { color: " + p.muted_text + "; font-size: 13px; line-height: 1.35; margin-bottom: 10px; }\n";
    s += "QComboBox, QLineEdit { border: 1px solid " + p.field_border +
         "; border-radius: 12px; padding: 10px 12px; min-height: 24px; background: " + p.field_bg + "; color: " +
         p.text_light + "; selection-background-color: " + p.secondary + "; selection-color: " + p.text_light +
         "; }\n";
    // The focus border keeps the width of 1px and changes only colour, so a field does not shift
    // when it is entered.
    s += "QComboBox:focus, QLineEdit:focus { border: 1px solid " + p.text_light + "; background: " + p.focus_bg +
         "; }\n";
    s += "QLineEdit::placeholder { color: " + p.muted_text + "; }\n";
    s += "QComboBox::drop-down { border: 0; width: 28px; }\n";
    // The drop-down list is a view of its own and does not take the combo box's rule, so its
    // colours are repeated here.
    s += "QComboBox QAbstractItemView { background-color: " + p.field_bg + "; color: " + p.text_light +
         "; selection-background-color: " + p.secondary + "; selection-color: " + p.text_light +
         "; padding: 6px; outline: 0; border: 1px solid " + p.field_border + "; }\n";
    // The transparent border reserves its pixel on all buttons, so the secondary button can colour
    // it without becoming larger than the primary one.
    s += "QPushButton { border-radius: 10px; padding: 10px 16px; border: 1px solid transparent; color: " +
         p.text_light + "; }\n";
    s += "QPushButton#primaryButton { background-color: " + p.primary + "; color: " + p.text_light +
         "; font-weight: bold; }\n";
    s += "QPushButton#primaryButton:hover { background-color: " + p.secondary + "; }\n";
    s += "QPushButton#secondaryButton { background-color: " + p.button_secondary_bg + "; color: " + p.text_light +
         "; border-color: " + p.field_border + "; }\n";
    s += "QPushButton#secondaryButton:hover { background-color: " + p.button_secondary_hover + "; }\n";
    s += "QPushButton:pressed { background-color: " + p.danger + "; }\n";
    return s;
}

}  // namespace varnek::app
