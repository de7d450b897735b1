/*
 * Builds the form for a theme's name and colours and keeps the choices in the dialog's own
 * members. The constructor lays the given theme data over the defaults, makes one button for each
 * entry of rows() and stores button and colour through that entry's pointers. A click finds its
 * row in the same table and writes the new colour there, where get_theme_data() later reads it.
 * Accepting the dialog checks nothing: a blank name is noticed only when the caller asks for the
 * data.
 */
#include "ui/theme/create_theme_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/prompter.h"
#include "ui/theme/colour_picker.h"

namespace varnek::ui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

const std::vector<std::pair<std::string, std::string>>& default_theme_colours() {
    static const std::vector<std::pair<std::string, std::string>> kDefaults = {
        {"primary", "#285430"},  {"secondary", "#5F8D4E"},  {"background", "#F1F8E9"}, {"text_dark", "#000000"},
        {"text_light", "#FFFFFF"}, {"danger", "#D32F2F"}, {"warning", "#FFC107"},
    };
    return kDefaults;
}

// QColor lightness runs from 0 to 255 as the mean of the largest and smallest channel: "#FFC107"
// gives (255 + 7) / 2 = 131 and black text, "#285430" gives (84 + 40) / 2 = 62 and white.
std::string colour_button_style(const QColor& color) {
    return "background-color: " + color.name().toStdString() + "; color: " +
           (color.lightness() > 127 ? "black" : "white") + ";";
}

// Ties each stored colour key to its language key, which may differ ("text_dark" is labelled by
// "text_color_dark"), and to the addresses of two members. The pointers hold only as long as the
// dialog does. A new colour needs an entry here and a default in default_theme_colours().
std::vector<CreateThemeDialog::Row> CreateThemeDialog::rows() {
    return {
        {"primary", "primary_color", &primary_btn, &primary_color},
        {"secondary", "secondary_color", &secondary_btn, &secondary_color},
        {"background", "background_color", &background_btn, &background_color},
        {"text_dark", "text_color_dark", &text_dark_btn, &text_dark_color},
        {"text_light", "text_color_light", &text_light_btn, &text_light_color},
        {"danger", "danger_color", &danger_btn, &danger_color},
        {"warning", "warning_color", &warning_btn, &warning_color},
    };
}

CreateThemeDialog::CreateThemeDialog(const config::SafeLangDict& lang_table, QWidget* parent,
                                     const std::string& name, const std::optional<Map>& theme_data)
    : QDialog(parent), lang(lang_table) {
    const auto label = [this](const char* key) { return qs(lang[key].to_text() + ":"); };
    setWindowTitle(qs(lang["new_theme_creator"].to_text()));
    setMinimumWidth(400);

    auto* layout = new QFormLayout(this);
    theme_name_edit = new QLineEdit(qs(name), this);
    layout->addRow(label("theme_name"), theme_name_edit);

    Map colours;
    // Defaults go in first so that a partial record still fills every row: with only "primary"
    // given, the other six keep their defaults. Extra keys land in this map too, but no row reads
    // them, so they are missing from the result.
    for (const auto& [key, value] : default_theme_colours()) colours.set(key, value);
    if (theme_data)
        for (const auto& [key, value] : *theme_data) colours.set(key, value.is_string() ? value : Value(value.to_text()));

    for (const Row& row : rows()) {
        auto [button, color] = _create_color_button(colours.get(row.key).to_text());
        *row.button = button;
        *row.color = color;
        layout->addRow(label(row.label_key), button);
    }

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
        ok->setDefault(true);
        ok->setAutoDefault(true);
    }
    connect(theme_name_edit, &QLineEdit::returnPressed, this, &QDialog::accept);
    layout->addRow(buttons);
}

std::pair<QPushButton*, QColor> CreateThemeDialog::_create_color_button(const std::string& default_color_hex) {
    const QColor color(qs(default_color_hex));
    auto* button = new QPushButton(qs(default_color_hex), this);
    button->setStyleSheet(qs(colour_button_style(color)));
    // The row's colour lives in the dialog; the click finds it through the
    // row table once the constructor has stored it.
    connect(button, &QPushButton::clicked, this, [this, button] {
        for (const Row& row : rows())
            if (*row.button == button) _pick_color(button, row.color);
    });
    return {button, color};
}

void CreateThemeDialog::_pick_color(QPushButton* button, QColor* color_obj) {
    const QColor chosen = app_colour_picker().get_color(*color_obj, this);
    // An invalid colour means the user cancelled; returning here leaves colour, caption and style
    // as they were.
    if (!chosen.isValid()) return;
    *color_obj = chosen;
    button->setText(chosen.name());
    button->setStyleSheet(qs(colour_button_style(chosen)));
}

std::optional<Map> CreateThemeDialog::get_theme_data() {
    const std::string name = theme_name_edit->text().trimmed().toStdString();
    if (name.empty()) {
        app_prompter().warning(this, lang["warning"].to_text(), lang["missing_info"].to_text());
        return std::nullopt;
    }
    Map theme;
    // The text comes from the stored QColor, not from the button caption, so a theme opened with
    // "red" is returned with "#ff0000".
    for (const Row& row : rows()) theme.set(row.key, row.color->name().toStdString());
    return Map{{"name", name}, {"theme", theme}};
}

}  // namespace varnek::ui
