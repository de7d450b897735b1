#pragma once
// The document service's boxes and save dialog, modal over a window and
// through the application's prompter and save dialog.

#include <QPointer>
#include <QWidget>

#include "modules/documents/document_service.h"

namespace varnek::ui {

class WindowDocumentDialogs : public documents::DocumentDialogs {
public:
    explicit WindowDocumentDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    void message(documents::MessageIcon icon, const std::string& title, const std::string& text,
                 const std::optional<std::string>& ok_text = std::nullopt) override;
    std::string save_file_path(const std::string& caption, const std::string& suggested_name,
                               const std::string& filter) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace varnek::ui
