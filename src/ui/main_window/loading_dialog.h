#pragma once
// The small frameless busy dialog: one line of text over an endless
// progress bar. Modal by construction; shown without blocking, it keeps
// clicks and keys away from the window while the GUI thread works.

#include <QDialog>
#include <string>

class QLabel;

namespace varnek::ui {

class LoadingDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoadingDialog(const std::string& message, QWidget* parent = nullptr);
    void set_message(const std::string& message);
    std::string message() const;

private:
    QLabel* label_;
};

}  // namespace varnek::ui
