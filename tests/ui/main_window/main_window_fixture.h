#pragma once
// The main window over a fresh store profile on the private test server,
// built without its timers and first load (tests run those steps), with a
// scripted prompter and a log capture. Refresh steps are recorded by name
// through `record_steps`.

#include <gtest/gtest.h>

#include <QApplication>
#include <QUuid>
#include <memory>
#include <string>
#include <vector>

#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/tenant_manager.h"
#include "support/fake_prompter.h"
#include "support/log_capture.h"
#include "support/profile_db.h"
#include "support/test_database.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui::test {

// The prompter that also answers the empty-list prompt.
class ScriptedPrompter : public varnek::test::FakePrompter {
public:
    std::deque<int> choices;
    std::vector<std::vector<std::string>> choice_buttons;
    int choice(QWidget*, const std::string& title, const std::string& text, const std::vector<std::string>& actions,
               const std::string& dismiss) override {
        shown.push_back({"choice", title, text});
        auto buttons = actions;
        buttons.push_back(dismiss);
        choice_buttons.push_back(buttons);
        if (choices.empty()) return -1;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }
};

class MainWindowTest : public varnek::test::ProfileDbTest {
protected:
    static std::string new_id() { return varnek::test::new_id(); }

    void SetUp() override {
        ProfileDbTest::SetUp();
        profile_id = profile_;
        profile = profile_name_;
        settings = std::make_unique<db::SettingsManager>(*data_);
        tenant = std::make_unique<TenantManager>(varnek::test::make_temp_dir("cloud") + "/cloud_account.json");
    }
    void TearDown() override {
        window.reset();
        ProfileDbTest::TearDown();
    }

    VaridorAzazuZav& make_window(std::optional<Map> user = std::nullopt, MainWindowOptions options = {},
                                 bool boss = false) {
        options.start_runtime = false;
        window = std::make_unique<VaridorAzazuZav>(profile, profile, std::move(user), data_.get(), settings.get(),
                                                   tenant.get(), boss, std::move(options));
        return *window;
    }
    // Builds the window with its timers and scheduled first load.
    VaridorAzazuZav& make_running_window() {
        window = std::make_unique<VaridorAzazuZav>(profile, profile, std::nullopt, data_.get(), settings.get(),
                                                   tenant.get(), false, MainWindowOptions{});
        return *window;
    }

    // Registers recording steps under these step names (each call appends
    // "name" or "name(arg,...)" to `steps`); a name that is no step fails
    // the test.
    void record_steps(const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            const std::optional<Step> step = step_named(n);
            if (!step) {
                ADD_FAILURE() << "no refresh step " << n;
                continue;
            }
            window->register_ui_step(*step, [this, n](const List& args) {
                std::string s = n;
                if (!args.empty()) {
                    s += "(";
                    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + args[i].to_text();
                    s += ")";
                }
                steps.push_back(s);
            });
        }
    }

    std::string profile_id, profile;
    std::unique_ptr<db::SettingsManager> settings;
    std::unique_ptr<TenantManager> tenant;
    std::unique_ptr<VaridorAzazuZav> window;
    ScriptedPrompter prompter;
    varnek::test::LogCapture logs;
    std::vector<std::string> steps;
};

}  // namespace varnek::ui::test
