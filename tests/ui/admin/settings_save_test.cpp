// Saving the settings screen against the real server: every key stored on
// its own with its change event, the global language, the password field's
// three cases, what is applied to the window, and a save cut short.

#include <QRegularExpression>

#include "admin_fixture.h"
#include "core/config/app_config.h"
#include "core/db/settings_manager.h"

namespace varnek::ui::test {
namespace {

// Puts a full set of settings widgets into the widget map, runs the save and reads the outcome
// back from the database, the sync queue, the global settings and the recorded window calls. Tests
// change a few fields from the defaults set in SetUp, save, and then compare. An empty password
// field means "clear the password" and six asterisks mean "leave it alone", so tests not about the
// password type the asterisks first. Stored values are read through a new settings store, which
// shows what reached the database and not what the screen keeps in memory.
class SettingsSaveTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        for (const char* name : {"shop_name_edit", "shop_phone_edit", "company_name_edit", "tax_office_edit",
                                 "tax_number_edit", "company_phone_edit", "company_email_edit", "document_prefix_edit",
                                 "printer_name_entry"})
            put(name, new QLineEdit());
        put("company_address_edit", new QPlainTextEdit());
        // The outer spaces in the name, prefix and address are deliberate: the saved values must
        // be trimmed, while the line break inside the address stays.
        line("shop_name_edit")->setText("  Altin Evi  ");
        line("company_email_edit")->setText("info@altinevi.test");
        line("document_prefix_edit")->setText(" INV ");
        address()->setPlainText("  Kapali Carsi 12\nFatih  ");
        put("theme_combo", new QComboBox())->addItems({"Green Harmony", "Modern Dark Gold"});
        put("language_combo", new QComboBox())->addItems({"EN", "TR"});
        combo("language_combo")->setCurrentText("TR");
        put("display_currency_combo", new QComboBox())->addItems({"TRY", "USD"});
        auto* position = put("tab_position_combo", new QComboBox());
        // Each entry has a shown text and separate data. With index 1 the combo shows "Left", and
        // the value to be stored is its data, "Sol".
        position->addItem("Top", QString("\xC3\x9Cst"));
        position->addItem("Left", QString("Sol"));
        position->setCurrentIndex(1);
        put("use_barcode_checkbox", new QCheckBox())->setChecked(false);
        put("printer_type_combo", new QComboBox())->addItems({"ZPL", "TSPL"});
        password = put("password_edit", new QLineEdit());
        host->lang_ = config::SafeLangDict(
            Map{{"settings_saved", "Ayarlar kaydedildi."}, {"lang_restart_needed", "Yeniden baslatin."},
                {"success", "Basarili"}});
    }
    QLineEdit* line(const std::string& name) { return qobject_cast<QLineEdit*>(widgets[name]); }
    QComboBox* combo(const std::string& name) { return qobject_cast<QComboBox*>(widgets[name]); }
    QPlainTextEdit* address() { return qobject_cast<QPlainTextEdit*>(widgets["company_address_edit"]); }

    // The stored value of a key, read by a fresh settings store.
    Value stored(const std::string& key) {
        db::SettingsManager fresh(*data_);
        // The default tells a key that was never stored from one stored as an empty text.
        return fresh.get_setting(key, Value("<none>"));
    }
    // The keys of the queued app_settings events, in queue order.
    std::vector<std::string> event_keys() {
        std::vector<std::string> out;
        // Matches the payload as text, including the single space after the colon, so a change in
        // how the JSON is written would leave this list empty.
        const QRegularExpression key("\"setting_key\": \"([^\"]+)\"");
        for (const Row& r : db().fetch_all(
                 "SELECT payload_json FROM local_sync_queue WHERE table_name = 'app_settings' AND payload_json LIKE %s "
                 "ORDER BY id",
                 {"%" + profile_ + "%"}))
            if (auto m = key.match(QString::fromStdString(r.get("payload_json").to_text())); m.hasMatch())
                out.push_back(m.captured(1).toStdString());
        return out;
    }
    // Leaves out the keys that begin with "password", because whether they are written depends on
    // the password field. What remains can be compared with kAllKeys in order.
    std::vector<std::string> non_password_event_keys() {
        auto keys = event_keys();
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [](const std::string& k) { return k.rfind("password", 0) == 0; }),
                   keys.end());
        return keys;
    }
    // Looks for the row itself, so a key that is missing and one with an empty value are told
    // apart without a default.
    bool has_row(const std::string& key) {
        return db().fetch_one("SELECT setting_key FROM app_settings WHERE profile_id = %s AND setting_key = %s",
                              {profile_, key})
            .has_value();
    }
    // Setting or clearing the password queues two events, one for password_enabled and one for
    // password_hash, so one change raises this count by 2.
    std::size_t password_events() {
        std::size_t n = 0;
        for (const std::string& k : event_keys()) n += (k == "password_enabled" || k == "password_hash");
        return n;
    }

    QLineEdit* password = nullptr;
};

// The 16 keys in the order in which they must be saved. Comparing vectors checks the order too,
// and the failure test relies on tax_office being the fifth.
const std::vector<std::string> kAllKeys = {
    "shop_name",   "shop_phone",      "company_name", "company_address",  "tax_office", "tax_number",
    "company_phone", "company_email", "document_prefix", "theme_name",    "language",   "display_currency",
    "tab_position", "use_barcode_system", "printer_type", "printer_name"};

TEST_F(SettingsSaveTest, EveryKeyIsStoredInOrderWithItsEventAndTheWindowIsRefreshed) {
    password->setText("******");
    combo("display_currency_combo")->setCurrentText("USD");
    admin->_save_and_apply_settings();

    EXPECT_EQ(non_password_event_keys(), kAllKeys);
    EXPECT_EQ(stored("shop_name"), Value("Altin Evi"));
    EXPECT_EQ(stored("company_address"), Value("Kapali Carsi 12\nFatih"));
    EXPECT_EQ(stored("document_prefix"), Value("INV"));
    EXPECT_EQ(stored("tab_position"), Value("Sol"));
    EXPECT_EQ(stored("use_barcode_system"), Value(false));
    EXPECT_EQ(stored("printer_type"), Value("ZPL"));
    // The language is also kept outside the profile, in the global settings, so it is checked
    // there.
    EXPECT_EQ(config::get_global_setting("language"), Value("TR"));
    expect_one_box("information", "Basarili", "Ayarlar kaydedildi.");
    // The list is compared as a whole, so the order of the steps applied to the window counts as
    // well.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"_apply_tab_position", "display_currency=USD", "apply_theme",
                                                      "_apply_staff_creation_guard(false)"}));
    EXPECT_EQ(host->calls, std::vector<std::string>{"update_all_displays"});

    // Saving again with nothing changed stores every key again.
    admin->_save_and_apply_settings();
    // Two saves of 16 keys give 32 events: a value is written without first being compared with
    // the stored one.
    EXPECT_EQ(non_password_event_keys().size(), 2 * kAllKeys.size());
}

TEST_F(SettingsSaveTest, ABlankPrefixIsStoredAsDocAndMissingDeviceWidgetsSkipTheirKeys) {
    // Spaces alone are trimmed to nothing, and an empty prefix is replaced by "DOC".
    line("document_prefix_edit")->setText("   ");
    password->setText("******");
    for (const char* name : {"use_barcode_checkbox", "printer_type_combo", "printer_name_entry"}) {
        // The widget is deleted and its entry erased together, because an entry left behind would
        // point to freed memory during the save.
        delete widgets[name];
        widgets.erase(name);
    }
    admin->_save_and_apply_settings();
    EXPECT_EQ(stored("document_prefix"), Value("DOC"));
    const auto keys = event_keys();
    for (const char* key : {"use_barcode_system", "printer_type", "printer_name"})
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key;
    EXPECT_EQ(stored("tab_position"), Value("Sol"));
}

TEST_F(SettingsSaveTest, ThePasswordFieldKeepsSetsOrAfterAQuestionClearsThePassword) {
    // The asterisks still count as the mask after trimming. No password event is queued, so the
    // field leaves the stored state untouched.
    password->setText("  ******  ");
    admin->_save_and_apply_settings();
    EXPECT_EQ(password_events(), 0u);
    EXPECT_FALSE(repo().has_admin_password());

    password->setText("  abc ");
    admin->_save_and_apply_settings();
    EXPECT_TRUE(repo().verify_profile_password("abc"));
    // The settings held in memory must follow the password repository, or the running program
    // would go on with the old password state until its next start.
    EXPECT_EQ(host->managers.settings.settings.get("password_enabled"), Value(true));
    EXPECT_EQ(host->managers.settings.settings.get("password_hash").to_text(),
              repo().get_profile_password_state().hash);

    // Emptied while a password is set: No keeps it, the other keys are saved.
    prompter.shown.clear();
    password->clear();
    // A changed name shows that answering No cancels only the removal of the password and not the
    // rest of the save.
    line("shop_name_edit")->setText("Yeni Ad");
    prompter.answers.push_back(false);
    admin->_save_and_apply_settings();
    // The question comes first, then the box that reports the save.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].kind, "question");
    EXPECT_EQ(prompter.shown[0].title, "Uyari");
    EXPECT_EQ(prompter.shown[0].text, "Profil sifresi kaldirilacak. Onayliyor musunuz?");
    EXPECT_TRUE(repo().verify_profile_password("abc"));
    EXPECT_EQ(stored("shop_name"), Value("Yeni Ad"));

    prompter.answers.push_back(true);
    admin->_save_and_apply_settings();
    EXPECT_FALSE(repo().has_admin_password());
    EXPECT_EQ(host->managers.settings.settings.get("password_enabled"), Value(false));

    // With no password set an empty field clears again without a question.
    prompter.shown.clear();
    // Taken before the save because the earlier steps have already queued password events.
    // Clearing again adds two, although nothing was set.
    const std::size_t before = password_events();
    admin->_save_and_apply_settings();
    // The one box is the report of the save; a question would make it two.
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(password_events(), before + 2);
}

TEST_F(SettingsSaveTest, AChangedLanguageShowsTheRestartNoteAndAppliesNothing) {
    password->setText("******");
    // SetUp selects TR, which the other tests save without a restart note, so EN counts as a
    // change.
    combo("language_combo")->setCurrentText("EN");
    combo("display_currency_combo")->setCurrentText("USD");
    admin->_save_and_apply_settings();
    expect_one_box("information", "Basarili", "Ayarlar kaydedildi.\n\nYeniden baslatin.");
    // Compared with an unchanged language, the currency and theme steps are missing, while the tab
    // position and the staff guard are still applied.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"_apply_tab_position", "_apply_staff_creation_guard(false)"}));
    EXPECT_TRUE(host->calls.empty());
    // The new currency is stored all the same; only showing it waits for the restart.
    EXPECT_EQ(stored("display_currency"), Value("USD"));
    EXPECT_EQ(config::get_global_setting("language"), Value("EN"));
}

TEST_F(SettingsSaveTest, MissingTranslationKeysShowTheKeys) {
    // With an empty dictionary a lookup gives back the key itself, so the box shows "success" and
    // "settings_saved" in place of texts.
    host->lang_ = config::SafeLangDict();
    password->setText("******");
    admin->_save_and_apply_settings();
    expect_one_box("information", "success", "settings_saved");
}

TEST_F(SettingsSaveTest, AFailureAtTheFifthKeyKeepsTheFourBeforeItAndShowsTheError) {
    password->setText("abc");
    // A trigger left by an interrupted run would make the CREATE below fail.
    db().execute("DROP TRIGGER IF EXISTS refuse_tax_office");
    // Makes the server refuse a single key, and only for this test's profile, so other rows in the
    // table are not affected.
    db().execute(
        "CREATE TRIGGER refuse_tax_office BEFORE INSERT ON app_settings FOR EACH ROW "
        "IF NEW.setting_key = 'tax_office' AND NEW.profile_id = '" + profile_ + "' THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'vergi dairesi reddedildi'; END IF");
    admin->_save_and_apply_settings();
    // Dropped before the checks, since a failed ASSERT would leave the test with the trigger still
    // in place.
    db().execute("DROP TRIGGER IF EXISTS refuse_tax_office");

    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_NE(prompter.shown[0].text.find("vergi dairesi reddedildi"), std::string::npos);
    // Keys are not saved as one transaction: the four before the refusal keep their rows and
    // events, and the refused key leaves neither.
    EXPECT_EQ(non_password_event_keys(),
              (std::vector<std::string>{"shop_name", "shop_phone", "company_name", "company_address"}));
    EXPECT_TRUE(has_row("company_address"));
    EXPECT_FALSE(has_row("tax_office"));
    // A new password was typed, but the save stopped before it was stored.
    EXPECT_FALSE(repo().has_admin_password());
    // Even the tab position is not applied, because the window is touched only after the saving
    // has succeeded.
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(SettingsSaveTest, AStaffUserIsRefused) {
    host->user_ = Map{{"username", "ali"}, {"role", "employee"}};
    password->setText("abc");
    admin->_save_and_apply_settings();
    expect_one_box("critical", "Yetki Hatas\xC4\xB1", "Bu i\xC5\x9Flem i\xC3\xA7in y\xC3\xB6netici yetkisi gerekir.");
    // The role is checked before the first write, so neither a setting nor the typed password gets
    // through.
    EXPECT_TRUE(non_password_event_keys().empty());
    EXPECT_FALSE(repo().has_admin_password());
}

}  // namespace
}  // namespace varnek::ui::test
