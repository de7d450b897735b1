#pragma once
// The dialog in which a user names a colour theme and picks its seven
// colours, for a new theme or an edited custom one. Its texts are read
// from the language table by key alone, so a missing key shows as itself.
// The caller runs it modally and, once accepted, asks get_theme_data().

#include <QColor>
#include <QDialog>
#include <optional>
#include <string>
#include <utility>

#include "core/config/language.h"
#include "core/value.h"

class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace varnek::ui {

class CreateThemeDialog : public QDialog {
    Q_OBJECT
public:
    // `theme_data`: colour key to colour text; its entries replace or join
    // the default colours (keys outside the seven get no row).
    explicit CreateThemeDialog(const config::SafeLangDict& lang, QWidget* parent = nullptr,
                               const std::string& name = "", const std::optional<Map>& theme_data = std::nullopt);

    // {"name": trimmed name, "theme": the seven colours as lower-case
    // "#rrggbb"}; none, after a warning box, when the name is blank.
    std::optional<Map> get_theme_data();

    // One colour button captioned with the colour text as given, and its
    // colour.
    std::pair<QPushButton*, QColor> _create_color_button(const std::string& default_color_hex);
    // Lets the user choose a new colour for the row of that button.
    void _pick_color(QPushButton* button, QColor* color_obj);

    config::SafeLangDict lang;
    QLineEdit* theme_name_edit = nullptr;
    QPushButton *primary_btn = nullptr, *secondary_btn = nullptr, *background_btn = nullptr,
                *text_dark_btn = nullptr, *text_light_btn = nullptr, *danger_btn = nullptr,
                *warning_btn = nullptr;
    QColor primary_color, secondary_color, background_color, text_dark_color, text_light_color, danger_color,
        warning_color;
    QDialogButtonBox* buttons = nullptr;

private:
    struct Row {
        const char* key;
        const char* label_key;
        QPushButton** button;
        QColor* color;
    };
    std::vector<Row> rows();
};

// The default colours of a new theme, in row order.
const std::vector<std::pair<std::string, std::string>>& default_theme_colours();

// The caption style of a colour button: black text on a light colour
// (HSL lightness above 127), white text otherwise.
std::string colour_button_style(const QColor& color);

}  // namespace varnek::ui
