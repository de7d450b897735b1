#pragma once
// The application style sheet: one text built from the active colour
// theme, set on the main window and then on the application, so that every
// window and dialog of the process takes it. Push buttons named
// "primaryButton" and "dangerButton" are drawn as a screen's main and
// destructive actions.

#include <QColor>
#include <string>

#include "core/config/constants.h"
#include "ui/theme/theme_map.h"

class QWidget;

namespace varnek::db {
class SettingsManager;
}

namespace varnek::ui {

inline constexpr const char* DEFAULT_THEME_NAME = "Green Harmony";

// lighter(factor) above 100, darker(factor) otherwise; an invalid colour
// comes back unchanged.
QColor adjust_color(const QColor& color, int factor);

// The url() form of the tick image in that resources folder: an absolute
// path to "check.png" with forward slashes.
std::string tick_image_path(const std::string& resources_dir);

// The sheet for one theme record. The derived colours (background_alt,
// tertiary, border) are computed on a copy when the record lacks them.
std::string stylesheet_for_theme(const config::ColourMap& colours, const std::string& tick_path);

// The record the setting names: its own in `all_themes` when there and
// usable, else the built-in "Green Harmony".
const config::ColourMap& select_theme_colours(const std::string& theme_name, const ThemeMap& all_themes);

class AppThemeManager {
public:
    // `app` is the main window; its settings store and theme map are read
    // afresh at every call, so a changed setting or rebuilt map counts at
    // the next apply_theme.
    AppThemeManager(QWidget& app, const db::SettingsManager& settings, const ThemeMap& all_themes);

    std::string generate_stylesheet_from_theme() const;
    // Sets the sheet on the window, then on the application.
    void apply_theme() const;

private:
    QWidget* app_;
    const db::SettingsManager* settings_;
    const ThemeMap* all_themes_;
};

}  // namespace varnek::ui
