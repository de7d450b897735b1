/*
 * Shows modal boxes and returns the user's answer as a bool, an index or an optional text. Some
 * base class methods build a QMessageBox themselves, while others fall back on the simple virtual
 * boxes, so a subclass that overrides only the simple ones still receives those calls. The
 * message-box prompter replaces these fallbacks with boxes of their own. Callers reach the current
 * prompter through app_prompter(), which reads one process-wide pointer on each call.
 */
#include "ui/prompter.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Null selects the message-box prompter; the pointer is not owned here.
Prompter* installed = nullptr;

}  // namespace

int Prompter::choice(QWidget* parent, const std::string& title, const std::string& text,
                     const std::vector<std::string>& actions, const std::string& dismiss) {
    QMessageBox box(QMessageBox::Warning, q(title), q(text), QMessageBox::NoButton, parent);
    // Holds the action buttons in the order of `actions`. The dismiss button is left out, so a
    // click on it matches nothing below and gives -1; with two actions, the second gives 1.
    std::vector<QAbstractButton*> buttons;
    for (const std::string& a : actions) buttons.push_back(box.addButton(q(a), QMessageBox::ActionRole));
    // As the box's only reject button it is also the one Escape triggers.
    box.addButton(q(dismiss), QMessageBox::RejectRole);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

// The button text is dropped here because the simple boxes take none; an override that wants it
// shown has to use it.
void Prompter::message_with_ok(QWidget* parent, BoxIcon icon, const std::string& title, const std::string& text,
                               const std::string&) {
    plain_message(parent, icon, title, text);
}

void Prompter::plain_message(QWidget* parent, BoxIcon icon, const std::string& title, const std::string& text) {
    switch (icon) {
        case BoxIcon::Information: information(parent, title, text); break;
        case BoxIcon::Warning: warning(parent, title, text); break;
        case BoxIcon::Critical: critical(parent, title, text); break;
    }
}

bool Prompter::plain_question(QWidget* parent, const std::string& title, const std::string& text) {
    return question(parent, title, text);
}

int Prompter::buttons(QWidget* parent, const std::string& title, const std::string& rich_text,
                      const std::vector<PromptButton>& buttons) {
    QMessageBox box(QMessageBox::NoIcon, q(title), q(rich_text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::RichText);
    std::vector<QAbstractButton*> added;
    for (const PromptButton& b : buttons) {
        const QMessageBox::ButtonRole role = b.role == PromptButton::Role::Accept   ? QMessageBox::AcceptRole
                                             : b.role == PromptButton::Role::Reject ? QMessageBox::RejectRole
                                                                                    : QMessageBox::ActionRole;
        added.push_back(box.addButton(q(b.text), role));
    }
    box.exec();
    // Unlike in choice(), a reject button is in the list: with accept, action and reject in that
    // order, Escape clicks the reject one and the result is 2.
    for (std::size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i]) return static_cast<int>(i);
    return -1;
}

static QMessageBox::Icon box_icon(BoxIcon icon) {
    return icon == BoxIcon::Critical  ? QMessageBox::Critical
           : icon == BoxIcon::Warning ? QMessageBox::Warning
                                      : QMessageBox::Information;
}

void MessageBoxPrompter::plain_message(QWidget* parent, BoxIcon icon, const std::string& title,
                                       const std::string& text) {
    QMessageBox box(box_icon(icon), q(title), q(text), QMessageBox::Ok, parent);
    // QMessageBox otherwise guesses the format from the text, and a text holding HTML tags would
    // be rendered instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxPrompter::plain_question(QWidget* parent, const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Escape and closing the box count as No, so they give false.
    return box.exec() == QMessageBox::Yes;
}

void MessageBoxPrompter::message_with_ok(QWidget* parent, BoxIcon icon, const std::string& title,
                                         const std::string& text, const std::string& ok_text) {
    // No standard button is asked for, as the single one added below carries the caller's text.
    QMessageBox box(box_icon(icon), q(title), q(text), QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(q(ok_text), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}

int Prompter::run_dialog(QDialog& dialog) { return dialog.exec(); }

void MessageBoxPrompter::information(QWidget* parent, const std::string& title, const std::string& text) {
    QMessageBox::information(parent, q(title), q(text));
}

void MessageBoxPrompter::warning(QWidget* parent, const std::string& title, const std::string& text) {
    QMessageBox::warning(parent, q(title), q(text));
}

void MessageBoxPrompter::critical(QWidget* parent, const std::string& title, const std::string& text) {
    QMessageBox::critical(parent, q(title), q(text));
}

bool MessageBoxPrompter::question(QWidget* parent, const std::string& title, const std::string& text) {
    return QMessageBox::question(parent, q(title), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<std::string> MessageBoxPrompter::text_input(QWidget* parent, const std::string& title,
                                                          const std::string& label, const std::string& initial,
                                                          bool password) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, q(title), q(label),
                                               password ? QLineEdit::Password : QLineEdit::Normal, q(initial), &ok);
    // Tells a cancel from an accepted empty line, which returns an empty string and not nullopt.
    if (!ok) return std::nullopt;
    return text.toStdString();
}

Prompter& app_prompter() {
    static MessageBoxPrompter message_boxes;
    // Chosen anew on each call: a reference obtained before set_app_prompter() still refers to the
    // earlier prompter.
    return installed ? *installed : message_boxes;
}

void set_app_prompter(Prompter* prompter) { installed = prompter; }

}  // namespace varnek::ui
