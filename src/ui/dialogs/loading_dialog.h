#pragma once
// The small frameless busy panel: a message over an endless progress bar
// on a framed, rounded panel. Modal by construction; shown without
// blocking, it keeps clicks and keys away from the other windows while the
// GUI thread works. It has no buttons and no timer: whoever shows it
// closes it, and Escape does not hide it while the owner's work goes on.

#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QProgressBar;

namespace varnek::ui {

inline constexpr const char* DEFAULT_LOADING_MESSAGE = "\xC4\xB0\xC5\x9Flem yap\xC4\xB1l\xC4\xB1yor...";

class LoadingDialog : public QDialog {
    Q_OBJECT
public:
    // Create it as a child of its owner: the main window finds a visible
    // busy panel among its children by class.
    explicit LoadingDialog(const std::string& message = DEFAULT_LOADING_MESSAGE, QWidget* parent = nullptr);
    explicit LoadingDialog(QWidget* parent) : LoadingDialog(DEFAULT_LOADING_MESSAGE, parent) {}

    // Replaces the text; the bar, the size and the visibility stay.
    void set_message(const std::string& message);
    std::string message() const;

    QFrame* frame = nullptr;
    QLabel* message_label = nullptr;
    QProgressBar* progress = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fit_message();
};

}  // namespace varnek::ui
