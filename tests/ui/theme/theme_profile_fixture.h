#pragma once
// A fresh store profile on the private test server with its settings
// store, and a theme store file of its own, for the theme steps that read
// and write the profile's settings.

#include <memory>
#include <string>

#include "core/db/settings_manager.h"
#include "support/log_capture.h"
#include "support/profile_db.h"
#include "support/test_env.h"

namespace varnek::ui::test {

class ThemeProfileTest : public varnek::test::ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        settings = std::make_unique<db::SettingsManager>(*data_);
        themes_file = varnek::test::make_temp_dir("themes") + "/custom_themes.json";
    }

    // The settings store made afresh from the database, as a later start
    // of the program would see it.
    std::unique_ptr<db::SettingsManager> reopened_settings() { return std::make_unique<db::SettingsManager>(*data_); }

    std::unique_ptr<db::SettingsManager> settings;
    std::string themes_file;
    varnek::test::LogCapture logs;
};

}  // namespace varnek::ui::test
