#pragma once
// The colour choice of the screens goes through one picker, so that tests
// choose colours without a person. The default picker is QColorDialog;
// tests install a scripted one.

#include <QColor>

class QWidget;

namespace varnek::ui {

class ColourPicker {
public:
    virtual ~ColourPicker() = default;
    // The chosen colour, or an invalid QColor when the user cancelled.
    virtual QColor get_color(const QColor& initial, QWidget* parent) = 0;
};

class ColourDialogPicker : public ColourPicker {
public:
    QColor get_color(const QColor& initial, QWidget* parent) override;
};

// The picker of the process: QColorDialog unless another was installed.
// set_app_colour_picker(nullptr) restores the default; the caller keeps an
// installed picker alive while it is installed.
ColourPicker& app_colour_picker();
void set_app_colour_picker(ColourPicker* picker);

}  // namespace varnek::ui
