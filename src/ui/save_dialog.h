#pragma once
// Files the user saves are named in one save dialog of the process, so
// screens that write files can be driven by tests without a person. The
// default shows Qt's save-file dialog; tests install a scripted one.

#include <string>

class QWidget;

namespace varnek::ui {

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // The chosen path, or "" when the user cancels. `suggested` is a file
    // name or path the dialog starts from; `filter` as Qt writes filters
    // ("PDF Files (*.pdf)").
    virtual std::string get_save_file_name(QWidget* parent, const std::string& caption, const std::string& suggested,
                                           const std::string& filter) = 0;
};

class FileDialogSaveDialog : public SaveDialog {
public:
    std::string get_save_file_name(QWidget* parent, const std::string& caption, const std::string& suggested,
                                   const std::string& filter) override;
};

// The save dialog of the process: Qt's unless another was installed.
// set_app_save_dialog(nullptr) restores the default; the caller keeps an
// installed one alive while it is installed.
SaveDialog& app_save_dialog();
void set_app_save_dialog(SaveDialog* dialog);

}  // namespace varnek::ui
