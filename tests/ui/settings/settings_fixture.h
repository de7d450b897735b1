#pragma once
// The settings page built on the fake host over a fresh store profile: the
// real Taxes controller, a theme store file of the test's own, a recording
// theme application, a scripted prompter, and recorders for the steps the
// page's buttons and hooks run.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabWidget>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config/app_config.h"
#include "modules/tax/tax_managers.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/profile_db.h"
#include "support/test_env.h"
#include "ui/admin/backup_service.h"
#include "ui/app/cloud_session.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/tax_screen.h"
#include "ui/theme/custom_theme_manager.h"
#include "ui/theme/theme_map.h"

namespace varnek::ui::test {

// A backup service answering from its fields: a count or a listing left
// empty raises; the restore records its path.
class ScriptedBackupService : public BackupService {
public:
    std::optional<int> backup_count = 0, restore_count = 0;
    std::optional<std::vector<Map>> listing = std::vector<Map>{};
    Map restore_result;
    std::string restore_error;
    bool unavailable = false;
    int listed_limit = -1;
    std::vector<std::string> restored_paths;

    int manual_backup_daily_count() override {
        if (!backup_count) throw std::runtime_error("yedek klas\xC3\xB6r\xC3\xBC a\xC3\xA7\xC4\xB1lamad\xC4\xB1");
        return *backup_count;
    }
    int manual_restore_daily_count() override {
        if (!restore_count) throw std::runtime_error("bulut say\xC4\xB1s\xC4\xB1 okunamad\xC4\xB1");
        return *restore_count;
    }
    std::vector<Map> list_all_backups(int limit) override {
        listed_limit = limit;
        if (!listing) throw std::runtime_error("yedek klas\xC3\xB6r\xC3\xBC okunamad\xC4\xB1");
        return *listing;
    }
    std::string backup_storage_dir() override { return "/yedek"; }
    std::string default_backup_filename(const std::string&, int, const std::string&) override { return "y.varnek"; }
    Map create_backup_bundle(db::BaseDBAdapter&, const std::vector<std::string>&, const std::string&,
                             const std::string&) override {
        return Map{{"ok", false}};
    }
    Map restore_backup_bundle(db::BaseDBAdapter&, const std::string& path) override {
        restored_paths.push_back(path);
        if (unavailable) throw BackupUnavailable(restore_error);
        if (!restore_error.empty()) throw std::runtime_error(restore_error);
        return restore_result;
    }
};

// A cloud session over a fixed account record; signing out does nothing.
class StoredAccount : public app::CloudAccountSession {
public:
    explicit StoredAccount(Map record) : record_(std::move(record)) {}
    Map load_account_record() override { return record_; }
    void logout_current_desktop_session() override {}

private:
    Map record_;
};

class SettingsTest : public varnek::test::ProfileDbTest {
protected:
    explicit SettingsTest(bool change_capture = false) : ProfileDbTest(change_capture) {}

    void SetUp() override {
        ProfileDbTest::SetUp();
        host = std::make_unique<varnek::test::FakeHost>(*data_);
        definitions = std::make_unique<tax::TaxDefinitionManager>(*data_);
        tax_profiles = std::make_unique<tax::TaxProfileManager>(*data_);
        tax_items = std::make_unique<tax::TaxProfileItemManager>(*data_);
        taxes = std::make_unique<TaxScreen>(host->screen, TaxScreenManagers{*definitions, *tax_profiles, *tax_items});
        store = std::make_unique<CustomThemeManager>(varnek::test::make_temp_dir("themes") + "/custom_themes.json");
        all_themes = build_all_themes(store->get_themes());
        // The User tab reads the account record the test gives.
        saved_factory = app::cloud_session_factory();
        app::cloud_session_factory() = [this] { return std::make_unique<StoredAccount>(account_record); };
    }
    void TearDown() override {
        // A test skipped before SetUp replaced nothing.
        if (saved_factory) app::cloud_session_factory() = saved_factory;
        host.reset();
        ProfileDbTest::TearDown();
    }

    // Makes the controller and builds the page (what the window does for an
    // admin).
    // Each build starts from a fresh page, as a new window would.
    SettingsPage& build(const std::string& lang_code = "TR") {
        delete host->page_set.settings;
        host->page_set.settings = new SettingsPage(host.get());
        screen = std::make_unique<SettingsScreen>(
            host->screen, SettingsThemes{*store, all_themes, [this] { ++applied; }}, *taxes, lang_code);
        screen->backup_service = &backups;
        screen->backup_manual_download = [this] { steps.push_back("_backup_manual_download"); };
        screen->restore_backup_from_file = [this] { steps.push_back("_restore_backup_from_file"); };
        screen->create_settings_tab();
        return page();
    }
    SettingsPage& page() { return *host->page_set.settings; }
    QTabWidget& tabs() { return *page().settings_tabs_widget; }
    db::SettingsManager& settings() { return host->managers.settings; }

    // Records each run of the step as "name" or "name(arg)".
    void record(Step step) {
        host->page_set.provide(step, [this, step](const List& args) {
            std::string s = step_name(step);
            if (!args.empty()) s += "(" + args[0].to_text() + ")";
            steps.push_back(s);
        });
    }
    // Activates the selector's entry as a user's choice does.
    static void choose(QComboBox& combo, int index) {
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }
    static void choose(QComboBox& combo, const std::string& text) {
        choose(combo, combo.findText(QString::fromStdString(text)));
    }
    static std::vector<std::string> items(const QComboBox& combo) {
        std::vector<std::string> out;
        for (int i = 0; i < combo.count(); ++i) out.push_back(combo.itemText(i).toStdString());
        return out;
    }
    static std::string resource(const std::string& name) {
        return config::paths().resources_dir + "/" + name;
    }

    varnek::test::FakePrompter prompter;
    std::unique_ptr<varnek::test::FakeHost> host;
    std::unique_ptr<tax::TaxDefinitionManager> definitions;
    std::unique_ptr<tax::TaxProfileManager> tax_profiles;
    std::unique_ptr<tax::TaxProfileItemManager> tax_items;
    std::unique_ptr<TaxScreen> taxes;
    std::unique_ptr<CustomThemeManager> store;
    ThemeMap all_themes;
    std::unique_ptr<SettingsScreen> screen;
    int applied = 0;
    std::vector<std::string> steps;
    Map account_record;
    ScriptedBackupService backups;
    app::CloudSessionFactory saved_factory;
};

}  // namespace varnek::ui::test
