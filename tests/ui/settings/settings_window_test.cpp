// The settings page in the real main window against the real server: the
// last main tab of an admin's window, none for an employee, and an icon of
// the resources folder taking the standard icon's place on both sub-tabs
// that use it.

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>

#include "core/config/app_config.h"
#include "core/db/settings_manager.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/settings/settings_page.h"

namespace varnek::ui::test {
namespace {

using SettingsWindow = MainWindowTest;

// Each test has the fixture's make_window build a main window, takes the settings page from
// page_set and works on its real widgets. What the window reads while it is built, such as the
// role or an icon file, has to be in place before that call. Saved values are read back through a
// separate settings manager, and the theme test looks at the application-wide style and sheet as
// well as the window's own. Sub-tabs are addressed by position, so the title order checked in this
// first test is what the numbers 2 and 5 further down rely on.
TEST_F(SettingsWindow, AnAdminsLastMainTabHoldsTheTenSubTabs) {
    auto& w = make_window(Map{{"role", "admin"}, {"name", "Ayşe"}});
    ASSERT_TRUE(w.page_set.settings);
    const int last = w.tabs->count() - 1;
    EXPECT_EQ(w.tabs->widget(last), w.page_set.settings.data());
    EXPECT_EQ(w.tabs->tabText(last), "Ayarlar");
    QTabWidget* sub = w.page_set.settings->settings_tabs_widget;
    // Fatal, because the checks below dereference the pointer.
    ASSERT_TRUE(sub);
    const std::vector<std::string> titles{"General Settings", "Taxes",      "Security",         "User",  "Device Management",
                                          "Backup",           "Data Transfer", "Personnel", "Shop Information", "About"};
    // The loop below reads exactly ten titles, so a different count has to stop the test here.
    ASSERT_EQ(sub->count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sub->tabText(i).toStdString(), titles[std::size_t(i)]);
    EXPECT_EQ(sub->currentIndex(), 0);
    // The button belongs to the page but lies outside the tab widget, so it does not depend on
    // which sub-tab is open.
    EXPECT_TRUE(w.page_set.settings->isAncestorOf(w.page_set.settings->save_settings_btn));
    EXPECT_FALSE(sub->isAncestorOf(w.page_set.settings->save_settings_btn));
}

TEST_F(SettingsWindow, AnEmployeeHasNoSettingsPage) {
    // With permissions set to "ALL" the page is still missing, so it is the role that decides.
    auto& w = make_window(Map{{"role", "employee"}, {"name", "Ali"}, {"permissions", "ALL"}});
    EXPECT_FALSE(w.page_set.settings);
    EXPECT_EQ(w.widget("settings_category_widget"), nullptr);
    for (int i = 0; i < w.tabs->count(); ++i) EXPECT_NE(w.tabs->tabText(i), "Ayarlar");
}

TEST_F(SettingsWindow, AnIconFileOfTheResourcesFolderShowsOnBothSubTabsOfItsName) {
    const std::string file = config::paths().resources_dir + "/SP_DriveHDIcon.png";
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(QColor("#ff00ff"));
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    auto& w = make_window();
    // The colours are sampled after the file is gone, so they match only if the image was read
    // while the window was being built. Removing it also keeps it out of later tests.
    std::filesystem::remove(file);
    QTabWidget* sub = w.page_set.settings->settings_tabs_widget;
    // Samples the middle of a 24 by 24 rendering. The file is one flat colour, so a single pixel
    // tells it from a standard icon.
    auto centre = [&](int tab) { return sub->tabIcon(tab).pixmap(24, 24).toImage().pixelColor(12, 12); };
    EXPECT_EQ(centre(2), QColor("#ff00ff")) << "Security";
    EXPECT_EQ(centre(5), QColor("#ff00ff")) << "Backup";
    EXPECT_NE(centre(0), QColor("#ff00ff")) << "General keeps its standard icon";
}

TEST_F(SettingsWindow, SaveStoresTheShopFieldsAndThePrefix) {
    auto& w = make_window();
    SettingsPage& p = *w.page_set.settings;
    // The padding is deliberate: "  Altın Evi " has to come back as "Altın Evi" and " 123 " as
    // "123", while a prefix of blanks has to end as the default.
    const std::pair<QLineEdit*, const char*> fields[] = {
        {p.shop_name_edit, "  Altın Evi "}, {p.shop_phone_edit, "0212 555"}, {p.company_name_edit, ""},
        {p.tax_office_edit, "Beyazıt"},     {p.tax_number_edit, " 123 "},    {p.company_phone_edit, ""},
        {p.company_email_edit, "a@b.tr"},   {p.document_prefix_edit, "   "}};
    for (const auto& [edit, value] : fields) edit->setText(QString::fromUtf8(value));
    p.company_address_edit->setPlainText("Kapalıçarşı\nFatih ");
    p.save_settings_btn->click();
    // Builds a new manager for each read, so no instance that was alive during the save answers
    // the check.
    auto stored = [&](const char* key) { return db::SettingsManager(*data_).get_setting(key).to_text(); };
    EXPECT_EQ(stored("shop_name"), "Altın Evi");
    EXPECT_EQ(stored("shop_phone"), "0212 555");
    EXPECT_EQ(stored("company_name"), "");
    // Trimming affects only the ends: the line break inside the address stays, the blank after
    // "Fatih" goes.
    EXPECT_EQ(stored("company_address"), "Kapalıçarşı\nFatih");
    EXPECT_EQ(stored("tax_office"), "Beyazıt");
    EXPECT_EQ(stored("tax_number"), "123");
    EXPECT_EQ(stored("company_phone"), "");
    EXPECT_EQ(stored("company_email"), "a@b.tr");
    // A blank prefix is replaced by "DOC", whereas blank company fields are stored as empty text.
    EXPECT_EQ(stored("document_prefix"), "DOC");
    // Every field Save reads is on the page, the profile password too.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown.back().kind, "information") << prompter.shown.back().text;
}

TEST_F(SettingsWindow, TheBackupTabOfThisBuildListsNoBundlesAndAllowsBoth) {
    auto& w = make_window();
    // Position 5 is "Backup" in the title list of the first test.
    QWidget* backup = w.page_set.settings->settings_tabs_widget->widget(5);
    auto* table = backup->findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    // An empty list still has one row, which carries the placeholder text, so a row count of 1
    // does not mean one backup.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "No backups found yet.");
    int enabled = 0;
    // Each bool adds 0 or 1, so the sum is the number of enabled buttons on the tab.
    for (auto* b : backup->findChildren<QPushButton*>()) enabled += b->isEnabled();
    EXPECT_EQ(enabled, 2) << "the manual backup and the restore from a file";
}

TEST_F(SettingsWindow, ApplyingTheStoredTheme) {
    auto& w = make_window();
    // Kept as the baseline: the first theme below must leave the window's own sheet exactly like
    // this.
    const QString window_sheet = w.styleSheet();
    ASSERT_FALSE(window_sheet.isEmpty());

    settings->set_setting("theme_name", "Windows");
    w.apply_theme();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->name().toLower(), "windows") << "a Qt style name switches the style";
    EXPECT_EQ(w.styleSheet(), window_sheet) << "the window keeps its own sheet";

    // An unknown name comes right after "Windows", so seeing Fusion here means the style was
    // actively switched back and not merely left alone.
    settings->set_setting("theme_name", "Yok Böyle Tema");
    w.apply_theme();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");

    // For one of the program's own themes the application gets the generated sheet, and the
    // window's sheet is equal to it.
    settings->set_setting("theme_name", "Green Harmony");
    w.apply_theme();
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(qApp->styleSheet().toStdString(), w.theme_manager->generate_stylesheet_from_theme());
    EXPECT_EQ(qApp->styleSheet(), w.styleSheet());
}

}  // namespace
}  // namespace varnek::ui::test
