/*
 * Hands out the installed dialog, or a static Qt one while none is installed; the pointer does not
 * own its dialog.
 */
#include "ui/save_dialog.h"

#include <QFileDialog>

namespace varnek::ui {
namespace {

SaveDialog* installed = nullptr;

}  // namespace

std::string FileDialogSaveDialog::get_save_file_name(QWidget* parent, const std::string& caption,
                                                     const std::string& suggested, const std::string& filter) {
    // A cancelled Qt dialog returns a null QString, which becomes the empty string here.
    return QFileDialog::getSaveFileName(parent, QString::fromStdString(caption), QString::fromStdString(suggested),
                                        QString::fromStdString(filter))
        .toStdString();
}

SaveDialog& app_save_dialog() {
    static FileDialogSaveDialog file_dialog;
    return installed ? *installed : file_dialog;
}

void set_app_save_dialog(SaveDialog* dialog) { installed = dialog; }

}  // namespace varnek::ui
