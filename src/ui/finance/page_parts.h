#pragma once
// The small parts the money, contacts and repair pages are built from:
// texts by key, form labels, amount fields, currency lists, buttons, the
// keyboard focus chain and the connection of a control to a step of the
// window. The pages hold no logic of their own; these parts only build
// widgets and wire them.

#include <QString>
#include <functional>
#include <initializer_list>
#include <string>

#include "ui/host/ui_steps.h"

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace varnek::ui {
class Shell;
}

namespace varnek::finance::parts {

// The text of a key, the key itself when the table lacks it; an "&" in it
// shows as such on buttons, titles and labels.
QString text(const ui::Shell& app, const std::string& key);
// A form label: the text of the key followed directly by the suffix.
QString label(const ui::Shell& app, const std::string& key, const char* suffix = ":");

// A line edit for a typed amount: empty, or digits with one optional ","
// or "." and at most `precision` decimals. The field owns its validator.
QLineEdit* amount_entry(int precision = 2);
// The supported currencies in their order; the preset becomes current when
// it is one of them, else the first ("TRY") stays current.
QComboBox* currency_combo(const std::string& preset = std::string());
// The amount field and its currency list side by side.
QHBoxLayout* side_by_side(QWidget* first, QWidget* second);

// A push button with the window's icon of that name (none for an empty
// name), the text of the key and, when given, the theme's object name
// ("primaryButton", "dangerButton").
QPushButton* button(ui::Shell& app, const char* icon, const std::string& text_key,
                    const char* object_name = nullptr, bool auto_default = false);

// The keyboard focus walks the widgets in this order (nulls are skipped).
void tab_chain(std::initializer_list<QWidget*> chain);

// A handler of the window reached by its step name, run guarded.
void run_window_step(ui::Shell& app, ui::Step step);

}  // namespace varnek::finance::parts
