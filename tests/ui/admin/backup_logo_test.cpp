// Manual backup and restore around a recording backup service, and the
// shop logo with its one backup copy in the application data folder.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin_fixture.h"
#include "core/config/app_config.h"
#include "ui/dialogs/profiles/backup_profile_picker_dialog.h"

namespace varnek::ui::test {
namespace {

namespace fs = std::filesystem;

// Queues answers for the dialogs, runs one admin action, then checks which boxes were shown, what
// was asked and what reached the service or the disk. A dialog whose answer queue is empty counts
// as cancelled, so the cancel cases simply queue nothing. The backup tests shape the service's
// reply with maps built by result(), while the logo tests compare real file bytes in the resources
// folder. Records pile up during a test: prompter.shown is cleared between steps so a step sees
// its own boxes, but the lists of service calls and file dialogs keep growing, so their expected
// counts are running totals.
Map result(bool ok, const std::string& key = {}, const std::string& value = {}) {
    Map m;
    m.set("ok", ok);
    // Without a key the map holds "ok" alone, which is how a test gets a failure without a message
    // and reaches the fallback text.
    if (!key.empty()) m.set(key, value);
    return m;
}

class BackupActionsTest : public AdminTest {};

TEST_F(BackupActionsTest, AtTheDailyLimitBothBackupsRefuseBeforeAnyDialog) {
    // 3 sits on the limit and 4 lies past it, so a check for equality alone would let the second
    // round through.
    for (int count : {3, 4}) {
        prompter.shown.clear();
        backup->count = count;
        admin->_export_current_profile();
        admin->_backup_manual_download();
        // Asserted rather than expected, because the lines below index shown[0] and shown[1] and
        // must not run on a shorter list.
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[0].kind, "warning");
        EXPECT_EQ(prompter.shown[0].title, "Uyari");
        EXPECT_EQ(prompter.shown[0].text,
                  "Gunluk yedek limitine ulasildi.\nKullanilan: " + std::to_string(count) + " / 3");
        EXPECT_EQ(prompter.shown[1].text, "Gunluk limit dolu (3/gun).");
    }
    // Neither list is cleared in the loop, so these two lines cover all four refused calls.
    EXPECT_TRUE(save_dialog.asked.empty());
    EXPECT_TRUE(backup->calls_of("create_backup_bundle").empty());
}

TEST_F(BackupActionsTest, ExportWritesTheCurrentProfileAndShowsThePathWritten) {
    // Two used backups leave one free under the limit of 3, the highest count that still gets
    // through.
    backup->count = 2;
    backup->create_result = result(true, "file_path", "/tmp/yedek.varnek");
    // The chosen path has no extension while the service answers with one. The service must get
    // the path as chosen, and the box must show the path the service returned.
    save_dialog.answers.push_back("/tmp/yedek");
    admin->_export_current_profile();
    ASSERT_EQ(save_dialog.asked.size(), 1u);
    EXPECT_EQ(save_dialog.asked[0].caption, "Yedek Kaydet");
    // The suggested name joins a time stamp, the profile id and "manual". When two profiles are
    // backed up, "multi" takes the place of the id.
    EXPECT_EQ(save_dialog.asked[0].suggested, "/backups/20261219_101500_" + profile_ + "_manual.varnek");
    EXPECT_EQ(save_dialog.asked[0].filter, "Varnek Yedek (*.varnek)");
    const auto calls = backup->calls_of("create_backup_bundle");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ids, std::vector<std::string>{profile_});
    EXPECT_EQ(calls[0].type, "manual");
    EXPECT_EQ(calls[0].path, "/tmp/yedek");
    expect_one_box("information", "Basarili", "Yedek kaydedildi.\n\nDosya: /tmp/yedek.varnek");

    // A failed write shows its message, or the fallback text without one.
    for (const auto& [answer, text] : {std::pair{result(false, "message", "Backup file write failed: disk"),
                                                 std::string("Backup file write failed: disk")},
                                       std::pair{result(false), std::string("Yedek olusturulamadi.")}}) {
        // Empties the box list so that the check below sees this round's box and not the one
        // before it.
        prompter.shown.clear();
        backup->create_result = answer;
        save_dialog.answers.push_back("/tmp/yedek");
        admin->_export_current_profile();
        expect_one_box("critical", "Hata", text);
    }

    // Cancelling the save dialog writes nothing and shows nothing.
    prompter.shown.clear();
    // Both earlier answers were used up by the loop, so this save dialog finds none and counts as
    // cancelled.
    admin->_export_current_profile();
    EXPECT_TRUE(prompter.shown.empty());
    // One successful write and two failed ones make 3; the cancelled export adds no call.
    EXPECT_EQ(backup->calls_of("create_backup_bundle").size(), 3u);
}

TEST_F(BackupActionsTest, ChosenProfilesAreBackedUpUnderAMultiNameAfterTheirOwnPasswords) {
    const std::string other = add_profile("Kadikoy Sube");
    // profile_ is picked as well, yet the prompts checked below name only this other profile: the
    // current one is backed up without a question.
    auth::AuthRepository(db(), other).set_profile_password("kadikoy");
    std::vector<std::string> picked{profile_, other};
    // Stands in for the picker dialog. It captures picked by reference, so assigning {profile_} to
    // picked further down changes what this same hook returns.
    admin->backup_profile_picker = [&](db::BaseDBAdapter&, const std::string& current,
                                       QWidget*) -> std::optional<std::vector<std::string>> {
        EXPECT_EQ(current, profile_);
        return picked;
    };
    backup->create_result = result(true, "file_path", "/tmp/iki.varnek");

    // Cancel at the other branch's password, then a wrong one: nothing written.
    admin->_backup_manual_download();
    // No input is queued, so the prompt is cancelled. The prompt itself is the only entry:
    // cancelling brings no error box.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "text_input");
    EXPECT_EQ(prompter.shown[0].title, "Profil \xC5\x9E" "ifresi");
    EXPECT_EQ(prompter.shown[0].text, "'Kadikoy Sube' profilinin \xC5\x9F" "ifresini girin:");
    EXPECT_TRUE(prompter.shown[0].password);
    prompter.shown.clear();
    prompter.inputs.push_back("yanlis");
    admin->_backup_manual_download();
    // The first entry is the password prompt, the second the error box for the wrong answer.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, "critical");
    EXPECT_EQ(prompter.shown[1].text, "'Kadikoy Sube' profili i\xC3\xA7in \xC5\x9F" "ifre yanl\xC4\xB1\xC5\x9F!");
    // Passwords are checked before a path is asked for, so neither failed attempt got as far as
    // the save dialog.
    EXPECT_TRUE(save_dialog.asked.empty());

    prompter.shown.clear();
    prompter.inputs.push_back("kadikoy");
    save_dialog.answers.push_back("/tmp/iki");
    admin->_backup_manual_download();
    ASSERT_EQ(save_dialog.asked.size(), 1u);
    EXPECT_EQ(save_dialog.asked[0].suggested, "/backups/20261219_101500_multi_manual.varnek");
    const auto calls = backup->calls_of("create_backup_bundle");
    ASSERT_EQ(calls.size(), 1u);
    // The ids must arrive in the order in which the picker returned them, current profile first
    // here.
    EXPECT_EQ(calls[0].ids, picked);
    EXPECT_EQ(prompter.shown.back().text, "Yedek alindi:\n/tmp/iki.varnek");

    // The writer's refusal shows its own message.
    prompter.shown.clear();
    // With only the current profile picked no password is queued or needed; a prompt would be a
    // second entry and break the one-box check.
    picked = {profile_};
    backup->create_result = result(false, "message", "At least one profile must be selected.");
    save_dialog.answers.push_back("/tmp/bir");
    admin->_backup_manual_download();
    expect_one_box("critical", "Hata", "At least one profile must be selected.");

    // A cancelled picker ends it silently.
    prompter.shown.clear();
    // An empty optional means the picker was cancelled, which is different from an optional
    // holding an empty list.
    admin->backup_profile_picker = [](db::BaseDBAdapter&, const std::string&, QWidget*) {
        return std::optional<std::vector<std::string>>();
    };
    admin->_backup_manual_download();
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(BackupActionsTest, TheProfilePickerChoosesTheProfilesAndAFailedListIsShown) {
    // An inactive branch is listed and backed up too, after its password.
    const std::string other = add_profile("Besiktas Sube", /*is_active=*/0);
    auth::AuthRepository(db(), other).set_profile_password("besiktas");
    backup->create_result = result(true, "file_path", "/tmp/iki.varnek");
    // The picker opens with this profile ticked; the admin ticks another.
    prompter.dialogs.push_back([&](QDialog& d) {
        auto* picker = dynamic_cast<BackupProfilePickerDialog*>(&d);
        // If some other dialog turns up, the cast gives null and the handler answers Rejected, so
        // the test fails on its checks and not on a null pointer.
        if (!picker) return int(QDialog::Rejected);
        EXPECT_EQ(picker->selected_profile_ids(), std::vector<std::string>{profile_});
        for (auto& [id, box] : picker->_checks)
            if (id == other) box->setChecked(true);
        // Accepts through the picker's own handler, then hands back the code this left in result()
        // as the outcome of the dialog.
        picker->_on_accept();
        return picker->result();
    });
    save_dialog.answers.push_back("/tmp/iki");
    prompter.inputs.push_back("besiktas");
    admin->_backup_manual_download();
    // The three entries are the picker, the password prompt for the other branch and the closing
    // box.
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0].kind, "dialog");
    EXPECT_EQ(prompter.shown[0].title, "Yedeklenecek Profiller");
    EXPECT_EQ(prompter.shown[1].text, "'Besiktas Sube' profilinin \xC5\x9F" "ifresini girin:");
    const auto calls = backup->calls_of("create_backup_bundle");
    ASSERT_EQ(calls.size(), 1u);
    // In the picker's order, by name.
    EXPECT_EQ(calls[0].ids, (std::vector<std::string>{other, profile_}));

    // Cancelled: nothing written.
    prompter.shown.clear();
    // No handler is queued for the picker this time, so it counts as cancelled. It is still
    // recorded, hence one entry in shown, and the service keeps its single earlier call.
    admin->_backup_manual_download();
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(backup->calls_of("create_backup_bundle").size(), 1u);

    // The profile list cannot be read: the action's error box, no picker.
    prompter.shown.clear();
    // Hiding the table makes the profile query fail. It is renamed back right after the action and
    // before the checks, so a failed ASSERT, which leaves the test at once, cannot strand the
    // database without it.
    db().execute("RENAME TABLE profiles TO profiles_away");
    admin->_backup_manual_download();
    db().execute("RENAME TABLE profiles_away TO profiles");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    // The wording of the database error is not fixed here, only that it mentions the table; the
    // full text is printed when it does not.
    EXPECT_NE(prompter.shown[0].text.find("profiles"), std::string::npos) << prompter.shown[0].text;
    EXPECT_EQ(backup->calls_of("create_backup_bundle").size(), 1u);
}

TEST_F(BackupActionsTest, RestoreShowsTheOutcomeOfTheService) {
    // A case sets one way for the service to end: with an error text, with a map whose ok is
    // false, or with one whose ok is true. The last three fields describe the box expected for it.
    struct Case {
        std::string error;
        Map answer;
        std::string kind, title, text;
    };
    const Case cases[] = {
        {"Backup file decode failed: bad zip", {}, "critical", "Hata",
         "Yedek geri yuklenemedi: Backup file decode failed: bad zip"},
        {"", result(false, "message", "G\xC3\xBCnl\xC3\xBCk geri y\xC3\xBCkleme limitine ula\xC5\x9F\xC4\xB1ld\xC4\xB1 (3/g\xC3\xBCn)."),
         "warning", "Uyari", "G\xC3\xBCnl\xC3\xBCk geri y\xC3\xBCkleme limitine ula\xC5\x9F\xC4\xB1ld\xC4\xB1 (3/g\xC3\xBCn)."},
        {"", result(true), "information", "Basarili", "Yedek geri yuklendi. Sistemi yeniden baslatmaniz gerekebilir."},
    };
    for (const Case& c : cases) {
        prompter.shown.clear();
        // Both fields are set in every round; otherwise the error of the first case would still be
        // in force for the second and third.
        backup->restore_error = c.error;
        backup->restore_result = c.answer;
        open_answers.push_back("/tmp/gelen.varnek");
        admin->_restore_backup_from_file();
        expect_one_box(c.kind, c.title, c.text);
    }
    // An opened entry reads "caption|start folder|filter". Restore starts in the user's home
    // folder.
    EXPECT_EQ(opened.front(), "Yedek Dosyasi Sec|" + QDir::homePath().toStdString() + "|Varnek Yedek (*.varnek)");
    prompter.shown.clear();
    admin->_restore_backup_from_file();  // cancelled
    EXPECT_TRUE(prompter.shown.empty());
    // The three cases reached the service, the cancelled fourth call did not.
    EXPECT_EQ(backup->calls_of("restore_backup_bundle").size(), 3u);
}

// Starts each test without a logo or backup copy and keeps the pictures to choose from in a folder
// apart from them.
class LogoTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        resources = config::paths().resources_dir;
        // A leftover logo would be taken for the previous one and turned into a backup copy.
        // fs::remove just returns false when the file is not there, so a first run needs no check.
        fs::remove(logo());
        fs::remove(backup_copy());
        pictures = fs::path(config::get_app_data_directory()) / "logo_pictures";
        fs::create_directories(pictures);
    }
    fs::path logo() const { return fs::path(resources) / "varnek.png"; }
    fs::path backup_copy() const { return fs::path(resources) / "varnek_backup.png"; }
    fs::path picture(const std::string& name, const std::string& bytes) {
        const fs::path p = pictures / name;
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file is closed before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Gives an empty string for a missing file as well as for an empty one, so tests that care
    // about absence use fs::exists instead.
    static std::string bytes_of(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One complete choice: forgets earlier boxes, queues p as the answer of the file dialog and
    // runs the action, leaving the boxes of this choice in prompter.shown.
    void choose(const fs::path& p) {
        prompter.shown.clear();
        open_answers.push_back(p.string());
        admin->_select_and_update_logo();
    }
    void restore() {
        prompter.shown.clear();
        admin->_restore_backup_logo();
    }

    std::string resources;
    fs::path pictures;
};

TEST_F(LogoTest, AReplacementKeepsThePreviousLogoAsItsOneBackupCopy) {
    // There is no logo yet, so nothing can be kept and the backup copy must stay absent.
    choose(picture("a.png", "AAAA"));
    expect_one_box("information", "Basarili", "Logo guncellendi.");
    EXPECT_EQ(opened.back(), "Logo Sec||Resim Dosyalari (*.png *.jpg *.jpeg *.bmp)");
    EXPECT_EQ(bytes_of(logo()), "AAAA");
    EXPECT_FALSE(fs::exists(backup_copy()));
    restore();
    expect_one_box("warning", "Uyari", "Yedek logo bulunamadi.");

    choose(picture("b.png", "BBBB"));
    EXPECT_EQ(bytes_of(logo()), "BBBB");
    EXPECT_EQ(bytes_of(backup_copy()), "AAAA");
    // Now the logo is BBBB and the copy AAAA. The first restore makes the logo AAAA and leaves the
    // copy alone, and the second gives the same result. A swap would put BBBB into the copy, and a
    // move would leave the second round without a file.
    for (int i = 0; i < 2; ++i) {
        restore();
        expect_one_box("information", "Basarili", "Onceki logo geri yuklendi.");
        EXPECT_EQ(bytes_of(logo()), "AAAA");
        EXPECT_EQ(bytes_of(backup_copy()), "AAAA");
    }
    // Two choices and two successful restores make 4; the restore that found no copy must not
    // refresh the window.
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "_update_app_logo"), 4);
}

TEST_F(LogoTest, AJpegIsCopiedByteForByteWithItsFileTime) {
    // The length is given because the data contains zero bytes: built from the pointer alone, the
    // string would end after the fourth byte.
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\xFF\xD9", 14);
    const fs::path p = picture("foto.jpg", jpeg);
    // Two days back is far enough that a copy stamped with the current time cannot match by
    // chance.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(p, old_time);
    choose(p);
    // The target is named varnek.png but must hold the JPEG's own bytes, so nothing is converted.
    EXPECT_EQ(bytes_of(logo()), jpeg);
    EXPECT_EQ(QFileInfo(QString::fromStdString(logo().string())).lastModified(),
              QFileInfo(QString::fromStdString(p.string())).lastModified());
}

TEST_F(LogoTest, ChoosingTheLogoOrItsBackupChangesNothingAndCancelIsSilent) {
    choose(picture("a.png", "AAAA"));
    choose(picture("b.png", "BBBB"));
    // Choosing the backup copy is the delicate case: if it were first refreshed from the logo,
    // BBBB would overwrite AAAA before it could be read.
    for (const fs::path& p : {logo(), backup_copy()}) {
        choose(p);
        expect_one_box("warning", "Uyari", "Secilen dosya zaten logo dosyasi.");
        EXPECT_EQ(bytes_of(logo()), "BBBB");
        EXPECT_EQ(bytes_of(backup_copy()), "AAAA");
    }
    prompter.shown.clear();
    admin->_select_and_update_logo();
    EXPECT_TRUE(prompter.shown.empty());

    // A picture that cannot be read leaves the Part's steps half done and says so.
    choose(pictures / "missing.png");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    // rfind with position 0 tests for a prefix. What follows the prefix is the error's own text
    // and is left open.
    EXPECT_EQ(prompter.shown[0].text.rfind("Logo degistirilemedi: ", 0), 0u);
}

TEST_F(LogoTest, AStaffUserIsRefused) {
    host->user_ = Map{{"username", "ali"}, {"role", "employee"}};
    // This answer is queued but must never be used: the refusal has to come before the file
    // dialog, which is why opened stays empty.
    open_answers.push_back(picture("a.png", "AAAA").string());
    admin->_select_and_update_logo();
    admin->_restore_backup_logo();
    admin->_restore_backup_from_file();
    // Nothing is cleared between the three actions, so one refusal box from each adds up to 3.
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (const auto& box : prompter.shown) EXPECT_EQ(box.title, "Yetki Hatas\xC4\xB1");
    EXPECT_FALSE(fs::exists(logo()));
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace varnek::ui::test
