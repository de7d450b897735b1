/*
 * Translates each call of the document service into one call of the user interface. A message is
 * sorted by its icon and then by whether it brings its own OK text, while a path request is passed
 * on and its answer returned as it comes.
 */
#include "ui/documents/window_document_dialogs.h"

#include "ui/prompter.h"
#include "ui/save_dialog.h"

namespace varnek::ui {

void WindowDocumentDialogs::message(documents::MessageIcon icon, const std::string& title, const std::string& text,
                                    const std::optional<std::string>& ok_text) {
    Prompter& prompter = app_prompter();
    // There is no default case, so a new icon kind needs its own case or its message shows
    // nothing.
    switch (icon) {
        case documents::MessageIcon::Information:
            // The test is whether a text was given at all: an empty one still takes the custom
            // button path.
            if (ok_text) prompter.message_with_ok(parent_, BoxIcon::Information, title, text, *ok_text);
            else prompter.information(parent_, title, text);
            break;
        case documents::MessageIcon::Warning:
            if (ok_text) prompter.message_with_ok(parent_, BoxIcon::Warning, title, text, *ok_text);
            else prompter.warning(parent_, title, text);
            break;
        case documents::MessageIcon::Critical:
            if (ok_text) prompter.message_with_ok(parent_, BoxIcon::Critical, title, text, *ok_text);
            else prompter.critical(parent_, title, text);
            break;
    }
}

std::string WindowDocumentDialogs::save_file_path(const std::string& caption, const std::string& suggested_name,
                                                  const std::string& filter) {
    return app_save_dialog().get_save_file_name(parent_, caption, suggested_name, filter);
}

}  // namespace varnek::ui
