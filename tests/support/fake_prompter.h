#pragma once
// A scripted prompter for screen tests: it records every box shown and
// answers questions and text prompts from queues (No / cancel when a queue
// is empty). Installed as the process prompter for its lifetime.

#include <QDialog>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/prompter.h"

namespace varnek::test {

class FakePrompter : public ui::Prompter {
public:
    struct Shown {
        std::string kind;  // "information", "warning", "critical", "question", "text_input", "dialog", "buttons", "choice"
        std::string title;
        std::string text;  // the message, or the label of a text prompt
        bool password = false;
    };

    FakePrompter() { ui::set_app_prompter(this); }
    ~FakePrompter() override { ui::set_app_prompter(nullptr); }
    FakePrompter(const FakePrompter&) = delete;
    FakePrompter& operator=(const FakePrompter&) = delete;

    std::vector<Shown> shown;
    std::deque<bool> answers;                       // for question()
    std::deque<std::optional<std::string>> inputs;  // for text_input()
    // For run_dialog(): each fills the dialog as a person would and gives
    // its result; with none left the dialog is cancelled.
    std::deque<std::function<int(QDialog&)>> dialogs;
    std::deque<int> clicks;                         // for buttons(): the index clicked (-1: closed)
    std::vector<std::vector<ui::PromptButton>> button_sets;  // the buttons of each buttons() box

    void information(QWidget*, const std::string& title, const std::string& text) override {
        shown.push_back({"information", title, text});
    }
    void warning(QWidget*, const std::string& title, const std::string& text) override {
        shown.push_back({"warning", title, text});
    }
    void critical(QWidget*, const std::string& title, const std::string& text) override {
        shown.push_back({"critical", title, text});
    }
    bool question(QWidget*, const std::string& title, const std::string& text) override {
        shown.push_back({"question", title, text});
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> text_input(QWidget*, const std::string& title, const std::string& label,
                                          const std::string& = "", bool password = false) override {
        shown.push_back({"text_input", title, label, password});
        if (inputs.empty()) return std::nullopt;
        auto a = inputs.front();
        inputs.pop_front();
        return a;
    }
    int run_dialog(QDialog& dialog) override {
        shown.push_back({"dialog", dialog.windowTitle().toStdString(), ""});
        if (dialogs.empty()) return QDialog::Rejected;
        auto answer = std::move(dialogs.front());
        dialogs.pop_front();
        return answer(dialog);
    }
    // A warning box with action buttons: the action index from `clicks`
    // (-1, the dismiss button, when none is queued); `button_sets` gets
    // the actions and then the dismiss button, as reject.
    int choice(QWidget*, const std::string& title, const std::string& text, const std::vector<std::string>& actions,
               const std::string& dismiss) override {
        shown.push_back({"choice", title, text});
        std::vector<ui::PromptButton> offered;
        for (const std::string& a : actions) offered.push_back({a, ui::PromptButton::Role::Action});
        offered.push_back({dismiss, ui::PromptButton::Role::Reject});
        button_sets.push_back(offered);
        if (clicks.empty()) return -1;
        const int c = clicks.front();
        clicks.pop_front();
        return c;
    }
    // Closed without a click when no click is queued.
    int buttons(QWidget*, const std::string& title, const std::string& rich_text,
                const std::vector<ui::PromptButton>& offered) override {
        shown.push_back({"buttons", title, rich_text});
        button_sets.push_back(offered);
        if (clicks.empty()) return -1;
        const int c = clicks.front();
        clicks.pop_front();
        return c;
    }
};

}  // namespace varnek::test
