#pragma once
// Modal questions and message boxes go through one prompter, so that the
// screens can be driven by tests without a person. The default prompter
// shows QMessageBox and QInputDialog; tests install a scripted one.

#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace varnek::ui {

enum class BoxIcon { Information, Warning, Critical };

// One button of a question with buttons of its own: its text and its role
// (accept: the default button; reject: the one Escape clicks).
struct PromptButton {
    enum class Role { Accept, Action, Reject };
    std::string text;
    Role role = Role::Action;
    bool operator==(const PromptButton&) const = default;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    virtual void information(QWidget* parent, const std::string& title, const std::string& text) = 0;
    virtual void warning(QWidget* parent, const std::string& title, const std::string& text) = 0;
    virtual void critical(QWidget* parent, const std::string& title, const std::string& text) = 0;
    // A question with Yes and No; true only for Yes.
    virtual bool question(QWidget* parent, const std::string& title, const std::string& text) = 0;
    // A one-line text prompt; none when cancelled. With `password` the
    // typed characters are masked.
    virtual std::optional<std::string> text_input(QWidget* parent, const std::string& title,
                                                  const std::string& label, const std::string& initial = "",
                                                  bool password = false) = 0;
    // A warning box with action buttons and one dismiss button: the index
    // of the action clicked, or -1 for the dismiss button, Escape or
    // closing the box. The default shows a QMessageBox.
    virtual int choice(QWidget* parent, const std::string& title, const std::string& text,
                       const std::vector<std::string>& actions, const std::string& dismiss);
    // A box whose one button (accept role, the default) reads `ok_text`.
    // By default it is the information, warning or critical box of the
    // icon, so a scripted prompter records it as one of those.
    virtual void message_with_ok(QWidget* parent, BoxIcon icon, const std::string& title, const std::string& text,
                                 const std::string& ok_text);
    // Runs a dialog of our own modally; its result code (QDialog::Accepted
    // or Rejected). The default calls exec().
    virtual int run_dialog(QDialog& dialog);
    // A question without an icon whose text is rich text, with the buttons
    // given in that order: the index of the button clicked, or -1 when the
    // box was closed without one. The default shows a QMessageBox.
    virtual int buttons(QWidget* parent, const std::string& title, const std::string& rich_text,
                        const std::vector<PromptButton>& buttons);
    // A box whose text is shown as plain text, never as rich text (texts
    // that come from outside). By default the box of the icon, so a
    // scripted prompter records it as one of those.
    virtual void plain_message(QWidget* parent, BoxIcon icon, const std::string& title, const std::string& text);
    // A question with Yes and No whose text is shown as plain text; true
    // only for Yes. By default question(), so a scripted prompter records
    // it as one.
    virtual bool plain_question(QWidget* parent, const std::string& title, const std::string& text);
};

// The QMessageBox / QInputDialog prompter.
class MessageBoxPrompter : public Prompter {
public:
    void information(QWidget* parent, const std::string& title, const std::string& text) override;
    void warning(QWidget* parent, const std::string& title, const std::string& text) override;
    void critical(QWidget* parent, const std::string& title, const std::string& text) override;
    bool question(QWidget* parent, const std::string& title, const std::string& text) override;
    std::optional<std::string> text_input(QWidget* parent, const std::string& title, const std::string& label,
                                          const std::string& initial = "", bool password = false) override;
    void message_with_ok(QWidget* parent, BoxIcon icon, const std::string& title, const std::string& text,
                         const std::string& ok_text) override;
    void plain_message(QWidget* parent, BoxIcon icon, const std::string& title, const std::string& text) override;
    bool plain_question(QWidget* parent, const std::string& title, const std::string& text) override;
};

// The prompter of the process: the message-box one unless another was
// installed. set_app_prompter(nullptr) restores the default; the caller
// keeps an installed prompter alive while it is installed.
Prompter& app_prompter();
void set_app_prompter(Prompter* prompter);

}  // namespace varnek::ui
