// Pictures of the General, Shop Information, Taxes, About, Security, User,
// Personnel, Backup and Data Transfer sub-tabs as an admin sees them, under two colour themes,
// for a look at the layout under a real X server. Runs only when
// VARNEK_SCREENSHOT_DIR names a folder
// (outside the repository), e.g. with QT_QPA_PLATFORM=xcb under xvfb-run -a,
// filtered to Screenshots*.

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "core/config/language.h"

#include "core/db/records.h"
#include "core/json.h"
#include "settings_fixture.h"
#include "support/screenshots.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/theme_resources.h"

namespace varnek::ui::test {
namespace {

// Fills a profile with believable shop data and saves pictures of the built page, one for each
// listed sub-tab and theme. SetUp prepares everything the tabs read: settings, taxes, ledger rows,
// backups, the account and the staff list. shoot() then applies one theme, builds the page, turns
// it into a window of its own and walks through the tabs. All data must be in place before shoot()
// is called, and without a target folder the test is skipped before any of it is made.
class Screenshots : public SettingsTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        // GTEST_SKIP returns from SetUp here, so neither the host nor the managers of the base
        // fixture are created and the test body does not run.
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        // Creates the host, the settings and the tax managers that the rest of this method uses.
        SettingsTest::SetUp();
        // The shipped Turkish texts and the check boxes' tick, as a shop's
        // desktop shows them.
        config::install_default_translations();
        install_theme_resources();
        // Loaded before the language folder is emptied below, while there is still a TR file to
        // read.
        host->lang_ = config::load_language("TR");
        // The texts are already in the host's table, so an empty folder only affects the language
        // selector, which then lists TR alone.
        std::filesystem::remove_all(config::paths().lang_dir);
        std::filesystem::create_directories(config::paths().lang_dir);
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"shop_name", "ALTIN SARAYI KUYUMCULUK"},
                 {"shop_phone", "0212 522 14 30"},
                 {"company_name", "Altın Sarayı Kuyumculuk Tic. Ltd. Şti."},
                 {"company_address", "Kapalıçarşı, Kalpakçılar Cd. No: 112\nFatih / İstanbul"},
                 {"tax_office", "Beyazıt"},
                 {"tax_number", "0123456789"},
                 {"company_email", "muhasebe@altinsarayi.com.tr"},
                 {"document_prefix", "FTR"}})
            settings().set_setting(key, value);
        // Two percentage taxes and one fixed amount, so that the tax table shows both types.
        for (const auto& [name, rate, type] : std::vector<std::tuple<std::string, double, std::string>>{
                 {"KDV %20", 20, "percent"}, {"İşçilik KDV %1", 1, "percent"}, {"Damga Vergisi", 12.5, "fixed"}})
            definitions->add_item(db::records::TaxDefinition().make(
                Map{{"name", name}, {"rate", rate}, {"type", type}, {"active", true}, {"country", "TR"}}));
        const char* customers[] = {"Ayşe Yılmaz", "Mehmet Öztürk", "Zeynep Çelik"};
        // Amounts grow with i: the first row is 12500 + 2500 = 15000, the last 37500 + 7500 =
        // 45000, so the tax is 20 percent of the subtotal, as the summary text says. shoot() waits
        // for exactly these three rows. The day is built from one digit, i + 5, so i may not go
        // beyond 4.
        for (int i = 0; i < 3; ++i)
            db().execute(
                "INSERT INTO tax_applications (id, source_table, source_id, profile_id, subtotal, tax_total, "
                "grand_total, currency, snapshot_json, created_at) VALUES (%s, 'sales', %s, %s, %s, %s, %s, 'TRY', "
                "%s, %s)",
                {varnek::test::new_id(), varnek::test::new_id(), profile_, Value(12500.0 * (i + 1)),
                 Value(2500.0 * (i + 1)), Value(15000.0 * (i + 1)),
                 json::dump(Map{{"customer_name", customers[i]}, {"applied_taxes_summary", "KDV %20"}}),
                 "2026-12-1" + std::to_string(i + 5) + " 14:3" + std::to_string(i) + ":00"});
        settings().set_setting("password_enabled", true);
        backups.backup_count = 3;
        backups.restore_count = 1;
        // The scripted service hands this list back as it stands, newest first.
        backups.listing = std::vector<Map>{
            Map{{"file_name", "20261219_101500_multi_manual.varnek"}, {"profile_names", "Merkez, Kadıköy Şube"},
                {"profile_count", 2}, {"backup_type", "manual"}, {"file_size_kb", 482.37},
                {"created_at", "2026-12-19 10:15:00"}, {"file_path", "/yedek/20261219_101500_multi_manual.varnek"}},
            Map{{"file_name", "20261218_230000_merkez_auto.varnek"}, {"profile_names", "Merkez"}, {"profile_count", 1},
                {"backup_type", "auto"}, {"file_size_kb", 240.5}, {"created_at", "2026-12-18 23:00:00"},
                {"file_path", "/yedek/20261218_230000_merkez_auto.varnek"}},
            Map{{"file_name", "20261217_180512_merkez_manual.varnek"}, {"profile_names", "Merkez"},
                {"profile_count", 1}, {"backup_type", "manual"}, {"file_size_kb", 238.0},
                {"created_at", "2026-12-17 18:05:12"}, {"file_path", "/yedek/20261217_180512_merkez_manual.varnek"}}};
        // The session factory copies this record each time it makes a session, so it has to be
        // filled before a page asks for the account.
        account_record = Map{{"customer_username", "altinsarayi"}, {"customer_email", "info@altinsarayi.com.tr"},
                             {"customer_phone", "0532 412 55 10"}};
        // The window's staff list, as it reads the profile's users.
        host->page_set.provide(Step::refresh_employee_list, [this](const List&) {
            // The page is looked up when the step runs, because every build replaces it and a
            // reference taken here would dangle.
            SettingsPage& p = page();
            p.emp_list->addItem(QString::fromUtf8("Yönetici (Yönetici)"));
            p.emp_list->addItem(QString::fromUtf8("Ayşe Yıldız (Personel)"));
        });
    }
    void shoot(const std::string& theme) {
        settings().set_setting("theme_name", theme);
        // The theme first, as the window has it before it builds its pages.
        AppThemeManager(*host, settings(), all_themes).apply_theme();
        SettingsPage& p = build();
        // Without a parent the page is a top-level window, so it can be shown and sized without
        // the host.
        p.setParent(nullptr);
        p.resize(1100, 720);
        p.show();
        // The ledger is filled from the event loop after the build; a picture taken at once could
        // show an empty table.
        QTRY_COMPARE_WITH_TIMEOUT(p.tax_ledger_table->rowCount(), 3, 3000);
        std::string slug = theme;
        // Keeps spaces out of the file names: "Green Harmony" gives
        // settings_general_Green_Harmony.png.
        for (char& c : slug)
            if (c == ' ') c = '_';
        // The numbers are tab positions, listed in the order of shooting. Device Management,
        // position 4, is left out.
        const std::pair<int, const char*> shots[] = {{0, "general"}, {8, "shop_information"}, {1, "taxes"},
                                                     {9, "about"},   {2, "security"},         {3, "user"},
                                                     {7, "personnel"}, {5, "backup"},         {6, "data_transfer"}};
        for (const auto& [index, name] : shots) {
            tabs().setCurrentIndex(index);
            // Once detached, the page no longer inherits the host's style sheet and needs its own
            // copy.
            p.setStyleSheet(host->styleSheet());
            EXPECT_TRUE(varnek::test::save_screenshot(p, folder, std::string("settings_") + name + "_" + slug + ".png"));
        }
        // Gives the page back to the host, which owns it again, and hides the window.
        p.setParent(host.get());
        // An application-wide style sheet would outlive the page and colour whatever is built
        // next.
        qApp->setStyleSheet(QString());
    }
    std::string folder;
};

TEST_F(Screenshots, SettingsSubTabsUnderTwoThemes) {
    shoot("Green Harmony");
    std::string other;
    // The loop has no break; the empty() check keeps the first name that is not Green Harmony.
    for (const std::string& name : all_themes.names())
        if (name != "Green Harmony" && other.empty()) other = name;
    shoot(other);
}

}  // namespace
}  // namespace varnek::ui::test
