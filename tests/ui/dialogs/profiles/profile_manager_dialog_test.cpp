// The profile manager dialog over the real server: the list and its OK
// button, creating a profile (its settings and admin user with it, or
// nothing of it when a write fails), deleting one with every row it owns
// (or none of them when a write fails, or without its password), and the
// result handed back.

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/auth/auth_repository.h"
#include "core/db_mysql/random_id.h"
#include "core/logging.h"
#include "profiles_fixture.h"
#include "support/log_capture.h"
#include "ui/dialogs/profiles/profile_manager_dialog.h"

namespace varnek::ui::test {
namespace {

// Presses the dialog's own buttons and slots, then compares three things: the boxes the scripted
// prompter recorded, the list on screen, and the rows left in the database. Answers and typed
// names are queued in the prompter before the action that uses them, and the record is cleared
// between steps so that indices count from the latest action. Failures are provoked in the server
// itself, by triggers that refuse a write or by renaming a table, so the rollback under test is
// the real one. None of this is undone for other tests, since each has its own schema.
class ProfileManagerTest : public ProfilesDbTest {
protected:
    // The constructor reads the list, so profiles have to be added before this call to show up. An
    // empty dictionary makes the dialog use its built-in texts.
    std::unique_ptr<ProfileManagerDialog> open(config::SafeLangDict lang = {}) {
        return std::make_unique<ProfileManagerDialog>(std::move(lang), db());
    }
    static QStringList rows(const ProfileManagerDialog& d) {
        QStringList out;
        for (int i = 0; i < d.list_widget->count(); ++i) out << d.list_widget->item(i)->text();
        return out;
    }
    static QString current(const ProfileManagerDialog& d) {
        return d.list_widget->currentItem() ? d.list_widget->currentItem()->text() : QString();
    }
    static QPushButton* ok(const ProfileManagerDialog& d) { return d.buttons->button(QDialogButtonBox::Ok); }
    // Gives an empty string when no such row exists, so a test can check for absence by comparing
    // with "". Inactive and deleted flags are not looked at.
    std::string id_of(const std::string& name) {
        const auto row = db().fetch_one("SELECT id FROM profiles WHERE name = %s", {name});
        return row ? row->get("id").to_text() : std::string();
    }
    // The profile's rows in every table that has a profile_id column, its
    // own row included and its tombstone left out.
    std::int64_t owned_rows(const std::string& id) {
        std::int64_t n = db().fetch_one("SELECT COUNT(*) AS n FROM profiles WHERE id = %s", {id})->get("n").as_int();
        // The tables are taken from the schema instead of a fixed list, so a new table with a
        // profile_id column is covered without touching this test. deleted_profiles is left out
        // because a deletion adds a row there.
        for (const Row& t : db().fetch_all("SELECT TABLE_NAME AS t FROM information_schema.COLUMNS "
                                           "WHERE TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'profile_id' "
                                           "AND TABLE_NAME <> 'deleted_profiles'")) {
            const std::string table = t.get("t").to_text();
            // A table name cannot be a bound parameter, so it is put into the text in backquotes;
            // it comes from the schema query above, not from input.
            n += db().fetch_one("SELECT COUNT(*) AS n FROM `" + table + "` WHERE profile_id = %s", {id})
                     ->get("n")
                     .as_int();
        }
        return n;
    }
    // A profile made by the dialog, with a depot, a cash account and a
    // customer of its own.
    std::string stocked_profile(ProfileManagerDialog& d, const std::string& name) {
        // Goes through the dialog instead of add_profile, because only that way do the settings
        // and the admin user come with the profile.
        prompter_.inputs = {name};
        d.create_new_profile();
        const std::string id = id_of(name);
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, 'Merkez')", {db::new_uuid4(), id});
        db().execute("INSERT INTO financial_accounts (id, profile_id, name) VALUES (%s, %s, 'Kasa')",
                     {db::new_uuid4(), id});
        db().execute("INSERT INTO persons (id, profile_id, full_name) VALUES (%s, %s, 'Ayşe')", {db::new_uuid4(), id});
        // Drops the boxes of the creation, so the caller's checks start at index 0 with its own
        // action.
        prompter_.shown.clear();
        return id;
    }
};

TEST_F(ProfileManagerTest, AnEmptyTableDisablesOkAndTheDefaultTextsShow) {
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "Profile Management");
    EXPECT_EQ(d->findChild<QLabel*>()->text(), "Select a profile:");
    EXPECT_EQ(d->new_button->text(), "New Profile");
    EXPECT_EQ(d->delete_button->text(), "Delete Profile");
    EXPECT_EQ(d->delete_button->objectName(), "dangerButton");
    EXPECT_EQ(d->list_widget->count(), 0);
    EXPECT_EQ(d->list_widget->currentItem(), nullptr);
    // A load that succeeds but finds no rows turns OK off; compare the failed load in the last
    // test, which leaves it on.
    EXPECT_FALSE(ok(*d)->isEnabled());
    EXPECT_TRUE(ok(*d)->isDefault());

    // Delete with no current item, a cancelled and a blank name: silence.
    prompter_.inputs = {std::nullopt, std::string("   ")};
    // Returns before asking anything, since there is no current item: the record below holds only
    // the two name prompts.
    d->delete_selected_profile();
    d->create_new_profile();
    d->create_new_profile();
    // Neither the cancelled nor the blank name is followed by an error box.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"text_input", "text_input"}));
    EXPECT_EQ(prompter_.shown[0].title, "New Profile");
    EXPECT_EQ(prompter_.shown[0].text, "Profile name:");
    EXPECT_EQ(db().fetch_one("SELECT COUNT(*) AS n FROM profiles")->get("n").as_int(), 0);

    d->buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    // Both results are optionals that stay empty unless a profile was accepted.
    EXPECT_FALSE(d->selected_profile_id);
    EXPECT_FALSE(d->selected_profile_name);
}

TEST_F(ProfileManagerTest, ListsActiveProfilesByNameAndOkOrADoubleClickHandsOneBack) {
    const std::string badem = add_profile("Badem");
    const std::string zeytin = add_profile("Zeytin");
    // Hidden here, though the backup picker lists inactive profiles.
    add_profile("Kapalı", /*active=*/0);
    add_profile("Silinmiş", 1, /*deleted=*/1);
    const std::string open_flag = add_profile("Çınar");
    // A null flag counts as not deleted, so Çınar has to be listed.
    db().execute("UPDATE profiles SET is_deleted = NULL WHERE id = %s", {open_flag});
    {
        auto d = open();
        // Sorted by the rules of the collation: plain byte order would put Çınar after Zeytin,
        // because its first letter is encoded above the ASCII range.
        EXPECT_EQ(rows(*d), (QStringList{"Badem", "Çınar", "Zeytin"}));
        // The first row is made current on opening, so OK works without a click in the list.
        EXPECT_EQ(current(*d), "Badem");
        EXPECT_TRUE(ok(*d)->isEnabled());
        ok(*d)->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(d->selected_profile_id, badem);
        EXPECT_EQ(d->selected_profile_name, "Badem");
    }
    auto d = open();
    d->list_widget->setCurrentRow(2);  // what the double click's press does
    emit d->list_widget->itemDoubleClicked(d->list_widget->item(2));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->selected_profile_id, zeytin);
    EXPECT_EQ(d->selected_profile_name, "Zeytin");
}

TEST_F(ProfileManagerTest, CreatingANameWithBlanksMakesTheWholeProfileCurrent) {
    // The names on either side put the new profile in the middle row, so making simply the first
    // or the last row current would fail.
    add_profile("Aaa");
    add_profile("Zzz");
    auto d = open();
    prompter_.inputs = {std::string("  Merkez Şube  ")};
    d->create_new_profile();
    EXPECT_EQ(rows(*d), (QStringList{"Aaa", "Merkez Şube", "Zzz"}));
    EXPECT_EQ(current(*d), "Merkez Şube");
    // Index 0 is the prompt for the name, index 1 the message that follows it.
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[1].kind, "information");
    EXPECT_EQ(prompter_.shown[1].title, "Success");
    EXPECT_EQ(prompter_.shown[1].text, "'Merkez Şube' profili oluşturuldu.");

    const std::string id = id_of("Merkez Şube");
    ASSERT_FALSE(id.empty());
    // Each row carries its profile's id as user data; the visible text is only the name.
    EXPECT_EQ(d->list_widget->currentItem()->data(Qt::UserRole).toString().toStdString(), id);
    const Rows settings = db().fetch_all(
        "SELECT setting_key, setting_value FROM app_settings WHERE profile_id = %s ORDER BY setting_key", {id});
    // Sorted by key, so the two settings checked below have fixed positions; of the third only the
    // presence is checked.
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0].get("setting_key").to_text() + "=" + settings[0].get("setting_value").to_text(),
              "language=TR");
    EXPECT_EQ(settings[1].get("setting_key").to_text() + "=" + settings[1].get("setting_value").to_text(),
              "password_enabled=0");
    const Rows admins = db().fetch_all("SELECT username, role FROM users WHERE profile_id = %s", {id});
    ASSERT_EQ(admins.size(), 1u);
    EXPECT_EQ(admins[0].get("username").to_text(), "admin");
    EXPECT_EQ(admins[0].get("role").to_text(), "admin");
}

TEST_F(ProfileManagerTest, ATakenNameOrAFailedWriteCreatesNothing) {
    add_profile("Zeytin");
    add_profile("Kapalı", /*active=*/0);
    auto d = open();
    d->list_widget->setCurrentRow(0);
    // An inactive profile's name is taken too, though the list hides it.
    for (const char* taken : {"Zeytin", " Kapalı "}) {
        // Made anew for each name, so the second pass cannot be satisfied by the log line of the
        // first.
        varnek::test::LogCapture log;
        prompter_.shown.clear();
        // The second name has blanks around it and must still collide with the stored one, so the
        // trimming comes before the check.
        prompter_.inputs = {std::string(taken)};
        d->create_new_profile();
        ASSERT_EQ(prompter_.shown.size(), 2u) << taken;
        EXPECT_EQ(prompter_.shown[1].kind, "critical");
        EXPECT_EQ(prompter_.shown[1].title, "Error");
        EXPECT_EQ(prompter_.shown[1].text, "Profile already exists.");
        EXPECT_TRUE(log.has("core.config", LogLevel::Error, "Profil oluşturma hatası: Profile already exists."));
    }

    // The admin user's insert fails: the profile row and its settings go too.
    db().execute("CREATE TRIGGER refuse_admin BEFORE INSERT ON users FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'users refused'");
    prompter_.shown.clear();
    prompter_.inputs = {std::string("Badem")};
    d->create_new_profile();
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[1].kind, "critical");
    EXPECT_NE(prompter_.shown[1].text.find("users refused"), std::string::npos) << prompter_.shown[1].text;
    // The profile row is written before the admin user, so its absence shows that the whole
    // creation was rolled back.
    EXPECT_EQ(id_of("Badem"), "");
    // Counts the whole table: the profiles made by the fixture bring no settings, so a row here
    // could only be left over from Badem.
    EXPECT_EQ(db().fetch_one("SELECT COUNT(*) AS n FROM app_settings")->get("n").as_int(), 0);
    EXPECT_EQ(rows(*d), QStringList{"Zeytin"});
}

TEST_F(ProfileManagerTest, DeletingRemovesEveryRowOfTheProfileAndKeepsOkAsItWas) {
    auto d = open();
    const std::string gone = stocked_profile(*d, "Giden");
    // The profile row, three settings, the admin user, the depot, the account and the customer
    // make eight, so the bound of 7 is met; it guards against a zero count later that proves
    // nothing.
    ASSERT_GE(owned_rows(gone), 7);

    // Answered No: nothing changes.
    d->delete_selected_profile();
    // No answer was queued, and the prompter takes that as No.
    expect_one_box("question", "Delete Profile", "Delete profile 'Giden'?");
    EXPECT_GE(owned_rows(gone), 7);

    prompter_.shown.clear();
    prompter_.answers = {true};
    d->delete_selected_profile();
    EXPECT_EQ(owned_rows(gone), 0);
    // The deletion leaves a tombstone with the profile's id, which is why owned_rows does not
    // count that table.
    EXPECT_TRUE(db().fetch_one("SELECT profile_id FROM deleted_profiles WHERE profile_id = %s", {gone}));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"question", "information"}));
    EXPECT_EQ(prompter_.shown[1].title, "Success");
    EXPECT_EQ(prompter_.shown[1].text, "'Giden' silindi.");
    EXPECT_EQ(d->list_widget->count(), 0);

    // The OK button stays as the last load left it; OK now warns.
    EXPECT_TRUE(ok(*d)->isEnabled());
    prompter_.shown.clear();
    // The click gets through only because the button is still enabled; the empty list is noticed
    // when the dialog looks for a current item.
    ok(*d)->click();
    expect_one_box("warning", "Warning", "Select a profile.");
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->selected_profile_id);
}

TEST_F(ProfileManagerTest, AFailureMidwayThroughTheDeletionLeavesTheProfileWhole) {
    auto d = open();
    const std::string id = stocked_profile(*d, "Kalan");
    // Taken before the deletion, so the comparison further down covers every table and not just
    // the one that refuses.
    const std::int64_t before = owned_rows(id);
    // Customers go after the settings, depots and accounts, before the users.
    db().execute("CREATE TRIGGER refuse_person_delete BEFORE DELETE ON persons FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'persons refused'");
    varnek::test::LogCapture log;
    prompter_.answers = {true};
    // By the time the customer's row is refused, settings, depot and account are already deleted
    // inside the transaction; all of them have to come back.
    d->delete_selected_profile();
    ASSERT_EQ(kinds(), (std::vector<std::string>{"question", "critical"}));
    EXPECT_EQ(prompter_.shown[1].title, "Error");
    // rfind with position 0 can match only at the start, so this tests for a prefix; the server's
    // own message follows it.
    EXPECT_EQ(prompter_.shown[1].text.rfind("Silinemedi: ", 0), 0u);
    EXPECT_NE(prompter_.shown[1].text.find("persons refused"), std::string::npos);
    EXPECT_EQ(owned_rows(id), before);
    // The tombstone belongs to the same transaction: a profile that still exists must not be
    // marked as deleted.
    EXPECT_FALSE(db().fetch_one("SELECT profile_id FROM deleted_profiles WHERE profile_id = %s", {id}));
    EXPECT_EQ(rows(*d), QStringList{"Kalan"});
    bool logged = false;
    for (const auto& r : log.records())
        logged = logged || r.message.rfind("Profil silme hatası: ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(ProfileManagerTest, AProfileUnderAPasswordIsDeletedOnlyWithIt) {
    const std::string id = add_profile("Kilitli");
    // The repository is bound to this profile's id, so the password is stored for it alone.
    auth::AuthRepository(db(), id).set_profile_password("gizli");
    // A translation may place the name anywhere in the confirmation.
    auto d = open(config::SafeLangDict(Map{{"confirm_delete_profile_full", "'{profile_name}' silinsin mi?"},
                                           {"delete_profile", "Profili Sil"}, {"error", "Hata"}}));

    // Two confirmations for two attempts; the inputs below make the first one cancel the password
    // prompt and the second one give a wrong password.
    prompter_.answers = {true, true};
    prompter_.inputs = {std::nullopt, std::string("yanlis")};
    d->delete_selected_profile();
    d->delete_selected_profile();
    // Boxes 0 and 1 are the first attempt, which ends silently when cancelled; 2 to 4 are the
    // second, where the wrong password brings an error.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"question", "text_input", "question", "text_input", "critical"}));
    EXPECT_EQ(prompter_.shown[0].text, "'Kilitli' silinsin mi?");
    EXPECT_EQ(prompter_.shown[1].title, "Profili Sil");
    EXPECT_EQ(prompter_.shown[1].text, "'Kilitli' profilinin şifresini girin:");
    // The prompt must be flagged as a password entry, unlike the one for a profile's name.
    EXPECT_TRUE(prompter_.shown[1].password);
    EXPECT_EQ(prompter_.shown[4].title, "Hata");
    EXPECT_EQ(prompter_.shown[4].text, "'Kilitli' profili için şifre yanlış!");
    EXPECT_TRUE(id_of("Kilitli") == id);
    EXPECT_EQ(rows(*d), QStringList{"Kilitli"});

    prompter_.shown.clear();
    prompter_.answers = {true};
    prompter_.inputs = {std::string("gizli")};
    d->delete_selected_profile();
    // The right password deletes the profile with no further question.
    EXPECT_EQ(id_of("Kilitli"), "");
    EXPECT_EQ(d->list_widget->count(), 0);
}

TEST_F(ProfileManagerTest, AListThatCannotBeReadIsShownAndOkStaysOn) {
    add_profile("Merkez");
    // Makes the dialog's query fail on the server while the connection itself keeps working.
    db().execute("RENAME TABLE profiles TO profiles_away");
    varnek::test::LogCapture log;
    // The constructor must catch the error and still give a usable dialog; in the backup picker
    // the same failure leaves the constructor.
    auto d = open();
    // Put back before the checks, since the reload at the end needs the table.
    db().execute("RENAME TABLE profiles_away TO profiles");
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].kind, "warning");
    EXPECT_EQ(prompter_.shown[0].title, "Error");
    EXPECT_NE(prompter_.shown[0].text.find("profiles"), std::string::npos) << prompter_.shown[0].text;
    EXPECT_EQ(d->list_widget->count(), 0);
    // A failed load never reaches the step that sets the button by the number of rows, so OK stays
    // enabled over an empty list.
    EXPECT_TRUE(ok(*d)->isEnabled());
    bool logged = false;
    for (const auto& r : log.records())
        logged = logged || r.message.rfind("Profil listesi yüklenemedi: ", 0) == 0;
    EXPECT_TRUE(logged);

    // The next load reads the list again.
    prompter_.shown.clear();
    // The same dialog recovers without being reopened: a successful load fills the list and shows
    // no box.
    d->load_profiles_list();
    EXPECT_TRUE(prompter_.shown.empty());
    EXPECT_EQ(rows(*d), QStringList{"Merkez"});
}

}  // namespace
}  // namespace varnek::ui::test
