#pragma once
// A fresh store profile on the private test server, its settings store,
// and a theme store file of its own, for the theme steps that read and
// write the profile's settings.

#include <gtest/gtest.h>

#include <QUuid>
#include <memory>
#include <string>

#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "support/log_capture.h"
#include "support/test_database.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::ui::test {

class ThemeProfileTest : public ::testing::Test {
protected:
    static db::BaseDBAdapter& db() {
        static std::unique_ptr<db::BaseDBAdapter> adapter =
            varnek::test::make_test_adapter(varnek::test::unique_schema("themes"));
        return *adapter;
    }

    void SetUp() override {
        profile = "Vitrin " + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toStdString();
        db().execute("INSERT INTO profiles (id, name) VALUES (%s, %s)",
                     {QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), profile});
        data = std::make_unique<db::DataManager>(profile, &db());
        settings = std::make_unique<db::SettingsManager>(*data);
        themes_file = varnek::test::make_temp_dir("themes") + "/custom_themes.json";
    }

    // The settings store made afresh from the database, as a later start
    // of the program would see it.
    std::unique_ptr<db::SettingsManager> reopened_settings() { return std::make_unique<db::SettingsManager>(*data); }

    std::string profile;
    std::unique_ptr<db::DataManager> data;
    std::unique_ptr<db::SettingsManager> settings;
    std::string themes_file;
    varnek::test::LogCapture logs;
};

}  // namespace varnek::ui::test
