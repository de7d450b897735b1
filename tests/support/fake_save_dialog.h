#pragma once
// A scripted save dialog for screen tests: it records every dialog asked
// for and answers from a queue ("" = cancelled when the queue is empty).
// Installed as the process save dialog for its lifetime.

#include <deque>
#include <string>
#include <vector>

#include "ui/save_dialog.h"

namespace varnek::test {

class FakeSaveDialog : public ui::SaveDialog {
public:
    struct Asked {
        QWidget* parent;
        std::string caption, suggested, filter;
    };

    FakeSaveDialog() { ui::set_app_save_dialog(this); }
    ~FakeSaveDialog() override { ui::set_app_save_dialog(nullptr); }
    FakeSaveDialog(const FakeSaveDialog&) = delete;
    FakeSaveDialog& operator=(const FakeSaveDialog&) = delete;

    std::vector<Asked> asked;
    std::deque<std::string> answers;

    std::string get_save_file_name(QWidget* parent, const std::string& caption, const std::string& suggested,
                                   const std::string& filter) override {
        asked.push_back({parent, caption, suggested, filter});
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace varnek::test
