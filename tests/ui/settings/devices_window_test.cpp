// The Device Management sub-tab in the real main window: Save stores the
// three device settings, and without a cloud session the first fill of
// the device list says so in the list itself, greeting no admin with a box.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "core/db/settings_manager.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/settings/settings_page.h"

namespace varnek::ui::test {
namespace {

using DevicesWindow = MainWindowTest;

TEST_F(DevicesWindow, SaveStoresTheBarcodeChoiceThePrinterLanguageAndTheTrimmedName) {
    auto& w = make_window();
    SettingsPage& p = *w.page_set.settings;
    // The Security tab's password field, as that tab will hold it.
    p.password_edit = new QLineEdit("******", p.security_settings_tab);
    p.use_barcode_checkbox->setChecked(false);
    p.printer_type_combo->setCurrentText("TSPL");
    p.printer_name_entry->setText("  192.168.1.50 ");
    p.save_settings_btn->click();
    auto stored = [&](const char* key) { return db::SettingsManager(*data_).get_setting(key); };
    EXPECT_TRUE(stored("use_barcode_system").is_bool());
    EXPECT_FALSE(stored("use_barcode_system").truthy());
    EXPECT_EQ(stored("printer_type").to_text(), "TSPL");
    EXPECT_EQ(stored("printer_name").to_text(), "192.168.1.50");

    p.use_barcode_checkbox->setChecked(true);
    p.save_settings_btn->click();
    EXPECT_TRUE(stored("use_barcode_system").is_bool());
    EXPECT_TRUE(stored("use_barcode_system").truthy());
}

TEST_F(DevicesWindow, WithoutACloudSessionTheFirstFillSaysSoInTheListAlone) {
    auto& w = make_window();
    SettingsPage& p = *w.page_set.settings;
    QListWidget& list = *p.device_list_widget;
    EXPECT_EQ(list.count(), 0) << "nothing is asked while the page is built";
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 1, 3000);
    EXPECT_EQ(list.item(0)->text().toStdString(), "Bulut oturumu bu sürümde henüz yok.");
    EXPECT_FALSE(list.isEnabled());
    EXPECT_FALSE(p.device_delete_btn->isEnabled());
    EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
}  // namespace varnek::ui::test
