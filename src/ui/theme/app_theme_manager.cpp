/*
 * Turns a theme's colour table into one Qt style sheet and applies it. The manager reads the theme
 * name from the settings, picks that theme or the default one, fills in colours the theme may
 * leave out, and writes a fixed list of rules as text. The missing colours must be derived before
 * the rules are built, because the rules look up each colour by key and get an empty text for an
 * unknown one. Selection and text building are free functions that work without a manager.
 */
#include "ui/theme/app_theme_manager.h"

#include <QApplication>
#include <QWidget>
#include <vector>

#include "core/config/app_config.h"
#include "core/db/settings_manager.h"
#include "core/text.h"

namespace varnek::ui {

namespace {

// One rule of the sheet. `one_line` rules are written on a single line;
// the others give each declaration a line of its own.
struct Rule {
    std::string selector;
    std::vector<std::string> declarations;
    // Must stay last with its default, so that the entries in rules() can leave it out.
    bool one_line = false;
};

// Returns the first match, so the earlier of two equal keys wins. An absent key gives an empty
// text; use has_key() to tell it from an empty value.
std::string colour_of(const config::ColourMap& colours, const std::string& key) {
    for (const auto& [k, v] : colours)
        if (k == key) return v;
    return "";
}

bool has_key(const config::ColourMap& colours, const std::string& key) {
    for (const auto& [k, v] : colours)
        if (k == key) return true;
    return false;
}

// A theme is taken whole or not at all: one missing required key or one value that fails the text
// check rejects it. The check covers optional colours too, because values are joined into the
// sheet exactly as they stand.
bool colours_usable(const config::ColourMap& colours) {
    for (const std::string& key : required_theme_keys())
        if (!has_key(colours, key)) return false;
    for (const auto& [k, v] : colours)
        if (!is_safe_colour_text(v)) return false;
    return true;
}

std::string name_of(const QColor& c) { return c.name().toStdString(); }

QColor colour(const std::string& text) { return QColor(QString::fromStdString(text)); }

// Expects `t` to hold background_alt, tertiary and border already; stylesheet_for_theme() adds
// them. Without them a declaration such as "border: 1px solid " would end without a colour.
std::vector<Rule> rules(const config::ColourMap& t, const std::string& tick_path) {
    const auto c = [&](const char* key) { return colour_of(t, key); };
    const std::string background = c("background"), background_alt = c("background_alt"), border = c("border");
    const std::string primary = c("primary"), secondary = c("secondary"), tertiary = c("tertiary");
    const std::string text_dark = c("text_dark"), text_light = c("text_light"), danger = c("danger");
    const std::string danger_hover = name_of(adjust_color(colour(danger), 120));
    // Text colour for use on the tertiary background. #C0C0C0 has lightness 192 and gets black
    // text; #404040 has 64 and gets white. Exactly 128 also gives white.
    const std::string contrast = colour(tertiary).lightness() > 128 ? "#000000" : "#FFFFFF";
    const auto bg = [](const std::string& v) { return "background-color: " + v; };
    const auto fg = [](const std::string& v) { return "color: " + v; };
    const auto frame = [](const std::string& v) { return "border: 1px solid " + v; };

    // Order matters, because the later of two equally specific rules wins: ":pressed" follows
    // ":hover", so a plain button held down under the mouse shows the primary background. The
    // one-line calendar rules must stay together at the end, or their heading would be written
    // more than once.
    return {
        {"QMainWindow, QDialog, QWidget", {bg(background), fg(text_dark)}},
        {"QGroupBox", {"font-weight: bold", frame(secondary), "border-radius: 6px", "margin-top: 12px"}},
        {"QGroupBox::title",
         {"subcontrol-origin: margin", "subcontrol-position: top center", "padding: 0 5px", bg(background),
          fg(primary)}},
        {"QLabel", {bg("transparent")}},
        {"QLineEdit, QTextEdit, QComboBox, QDateEdit, QSpinBox",
         {frame(border), "padding: 5px", "border-radius: 4px", bg(background_alt)}},
        {"QLineEdit:focus, QTextEdit:focus, QComboBox:focus, QDateEdit:focus", {"border: 2px solid " + secondary}},
        {"QPushButton",
         {bg(secondary), fg(text_light), "font-weight: bold; border: none", "padding: 8px 16px",
          "border-radius: 4px"}},
        {"QPushButton:hover", {bg(tertiary), fg(contrast)}},
        {"QPushButton:pressed", {bg(primary)}},
        {"QPushButton:disabled", {bg("#CCCCCC"), fg("#888888"), frame("#BBBBBB")}},
        {"QPushButton#dangerButton", {bg(danger), fg(text_light)}},
        {"QPushButton#dangerButton:hover", {bg(danger_hover)}},
        {"QPushButton#primaryButton", {bg(primary)}},
        {"QPushButton#primaryButton:hover", {bg(tertiary), fg(contrast)}},
        {"QToolBar", {bg(background_alt), "border-bottom: 1px solid " + border}},
        {"QTabWidget::pane", {frame(border), "border-top: none", bg(background_alt)}},
        {"QTabBar::tab",
         {"background: " + secondary, fg(text_light), "padding: 6px 12px", frame(border), "border-bottom: none",
          "border-top-left-radius: 4px", "border-top-right-radius: 4px", "font-size: 11px"}},
        {"QTabBar::tab:hover", {"background: " + tertiary, fg(contrast)}},
        {"QTabBar::tab:selected", {"background: " + primary, fg(text_light), "font-weight: bold"}},
        {"QTableWidget, QListWidget",
         {frame(border), "gridline-color: " + border, bg(background_alt), "alternate-background-color: " + background}},
        {"QHeaderView::section",
         {bg(primary), fg(text_light), "padding: 5px", frame(primary), "font-weight: bold", "text-align: center"}},
        {"QTableWidget::item, QListWidget::item", {"padding: 3px"}},
        {"QTableWidget::item:selected, QListWidget::item:selected", {bg(tertiary), fg(contrast)}},
        {"QStatusBar", {bg(secondary), fg(text_light), "font-weight: bold"}},
        {"QComboBox QAbstractItemView",
         {frame(border), bg(background_alt), "selection-background-color: " + tertiary, fg(text_dark)}},
        {"QCheckBox::indicator", {"width: 15px", "height: 15px", frame(secondary), "border-radius: 3px"}},
        {"QCheckBox::indicator:unchecked", {bg(background_alt)}},
        {"QCheckBox::indicator:checked", {bg(secondary), "image: url(" + tick_path + ")"}},
        {"QRadioButton::indicator", {"width: 15px", "height: 15px", frame(secondary), "border-radius: 8px"}},
        {"QRadioButton::indicator:checked", {bg(secondary)}},
        {"QToolButton",
         {bg(secondary), fg(text_light), frame(border), "border-radius: 8px", "font-weight: bold",
          "font-size: 13px"}},
        {"QToolButton:hover", {bg(tertiary), "border: 2px solid " + primary, fg("#FFFFFF")}},
        {"QToolButton:pressed", {bg(primary), fg("#000000")}},
        {"QCalendarWidget QWidget#qt_calendar_navigationbar", {bg(primary)}, true},
        {"QCalendarWidget QToolButton", {fg(text_light), bg(secondary), "font-weight: bold"}, true},
        {"QCalendarWidget QToolButton:hover", {bg(tertiary)}, true},
        {"QCalendarWidget QMenu", {bg(background_alt), fg(text_dark)}, true},
        {"QCalendarWidget QTableView", {bg(background_alt), "alternate-background-color: " + background}, true},
        {"QCalendarWidget QTableView::item:selected", {bg(secondary), fg(text_light)}, true},
        {"QCalendarWidget #qt_calendar_weekday-cell", {bg(background_alt), fg(primary), "font-weight: bold"}, true},
        {"QCalendarWidget #qt_calendar_monthbutton, QCalendarWidget #qt_calendar_yearbutton",
         {fg(text_light), "font-weight: bold"},
         true},
    };
}

void write_rule(std::string& out, const Rule& r) {
    if (r.one_line) {
        out += r.selector + " {";
        for (const std::string& d : r.declarations) out += " " + d + ";";
        out += " }\n";
        return;
    }
    out += r.selector + " {\n";
    // Each entry gets one closing semicolon. An entry may itself hold two declarations, as
    // "font-weight: bold; border: none" does, and is still written on one line.
    for (const std::string& d : r.declarations) out += "    " + d + ";\n";
    out += "}\n";
}

}  // namespace

QColor adjust_color(const QColor& color, int factor) {
    // An invalid colour is handed back as it is, without any calculation.
    if (!color.isValid()) return color;
    return factor > 100 ? color.lighter(factor) : color.darker(factor);
}

std::string tick_image_path(const std::string& resources_dir) {
    std::string path = resources_dir;
    // Adds a separator only where one is missing: "res" gives "res/check.png", and an empty
    // directory gives plain "check.png".
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    // Backslashes become slashes because the path goes into a url() of the sheet, where a
    // backslash starts an escape.
    return text::replace_all(path + "check.png", "\\", "/");
}

std::string stylesheet_for_theme(const config::ColourMap& colours, const std::string& tick_path) {
    // Works on a copy, so the derived colours are never written back to the theme. A colour the
    // theme sets itself is kept.
    config::ColourMap t = colours;
    if (!has_key(t, "background_alt")) {
        const QColor bg = colour(colour_of(t, "background"));
        // Moves the alternate background slightly away from the main one. Below lightness 230 it
        // becomes 3% lighter; from 230 on it becomes darker, since white, at 255, has no room to
        // get lighter.
        t.emplace_back("background_alt", name_of(bg.lightness() < 230 ? bg.lighter(103) : bg.darker(103)));
    }
    if (!has_key(t, "tertiary")) t.emplace_back("tertiary", name_of(adjust_color(colour(colour_of(t, "secondary")), 120)));
    if (!has_key(t, "border")) t.emplace_back("border", name_of(adjust_color(colour(colour_of(t, "background")), 90)));

    const std::vector<Rule> all = rules(t, tick_path);
    std::string out = "\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
        // True only at the first rule of a one-line run, so the heading is written once above the
        // calendar rules.
        if (all[i].one_line && (i == 0 || !all[i - 1].one_line)) out += "/* Calendar Widget Styling */\n";
        write_rule(out, all[i]);
        if (!all[i].one_line) out += "\n";
    }
    return out;
}

// Returns a reference into all_themes or into the default theme, so the map must outlive the use
// of the result. An unknown name and a theme with unusable colours both lead to the default, which
// has to exist under DEFAULT_THEME_NAME because its pointer is used directly.
const config::ColourMap& select_theme_colours(const std::string& theme_name, const ThemeMap& all_themes) {
    if (const config::Theme* t = all_themes.find(theme_name); t && colours_usable(t->colours)) return t->colours;
    return config::find_app_theme(DEFAULT_THEME_NAME)->colours;
}

// Keeps pointers to all three arguments and copies none of them; they must outlive the manager.
AppThemeManager::AppThemeManager(QWidget& app, const db::SettingsManager& settings, const ThemeMap& all_themes)
    : app_(&app), settings_(&settings), all_themes_(&all_themes) {}

std::string AppThemeManager::generate_stylesheet_from_theme() const {
    const Value name = settings_->get_setting("theme_name", DEFAULT_THEME_NAME);
    // A setting that is not a string is treated as an empty name and goes through the same
    // selection.
    const std::string theme_name = name.is_string() ? name.as_string() : std::string();
    return stylesheet_for_theme(select_theme_colours(theme_name, *all_themes_),
                                tick_image_path(config::paths().resources_dir));
}

// Reads the setting anew on each call, so call it again after the theme name changes. The sheet is
// built once and set twice: on the given widget, and on the application to reach windows outside
// that widget. The cast skips the second step when no QApplication exists.
void AppThemeManager::apply_theme() const {
    const QString sheet = QString::fromStdString(generate_stylesheet_from_theme());
    app_->setStyleSheet(sheet);
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        application->setStyleSheet(sheet);
}

}  // namespace varnek::ui
