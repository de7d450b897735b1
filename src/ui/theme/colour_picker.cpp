/*
 * Holds one process-wide pointer to an installed picker; while it is null, callers get a
 * dialog-backed one built on first use and kept until exit.
 */
#include "ui/theme/colour_picker.h"

#include <QColorDialog>

namespace varnek::ui {

namespace {
ColourPicker* installed = nullptr;
}

QColor ColourDialogPicker::get_color(const QColor& initial, QWidget* parent) {
    return QColorDialog::getColor(initial, parent);
}

ColourPicker& app_colour_picker() {
    static ColourDialogPicker dialog_picker;
    return installed ? *installed : dialog_picker;
}

void set_app_colour_picker(ColourPicker* picker) { installed = picker; }

}  // namespace varnek::ui
