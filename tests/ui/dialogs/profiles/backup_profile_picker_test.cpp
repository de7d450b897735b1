// The choice of profiles for a manual backup over the real server: which
// profiles are listed and in what order, which box is ticked at opening,
// the fallbacks of odd rows, and OK refused without a ticked box.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "profiles_fixture.h"
#include "ui/dialogs/profiles/backup_profile_picker_dialog.h"

namespace varnek::ui::test {
namespace {

class BackupPickerTest : public ProfilesDbTest {
protected:
    std::unique_ptr<BackupProfilePickerDialog> open(const std::string& current) {
        return std::make_unique<BackupProfilePickerDialog>(db(), current);
    }
    void set_id(const std::string& from, const std::string& to) {
        db().execute("UPDATE profiles SET id = %s WHERE id = %s", {to, from});
    }
    static QStringList boxes(const BackupProfilePickerDialog& d) {
        QStringList out;
        for (const auto& [id, box] : d._checks) out << box->text();
        return out;
    }
    static QStringList ticked(const BackupProfilePickerDialog& d) {
        QStringList out;
        for (const auto& [id, box] : d._checks)
            if (box->isChecked()) out << box->text();
        return out;
    }
    static QStringList labels(const BackupProfilePickerDialog& d) {
        QStringList out;
        for (const QLabel* l : d.findChild<QScrollArea*>()->widget()->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    static void press_ok(BackupProfilePickerDialog& d) {
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
};

TEST_F(BackupPickerTest, ListsEveryProfileNotDeletedByNameAndTicksTheCurrentOne) {
    const std::string zeytin = add_profile("Zeytin");
    const std::string badem = add_profile("Badem");
    add_profile("Kapalı", /*active=*/0);
    add_profile("Silinmiş", 1, /*deleted=*/1);
    const std::string open_flag = add_profile("Çınar");
    db().execute("UPDATE profiles SET is_deleted = NULL WHERE id = %s", {open_flag});

    auto d = open("  " + zeytin + " ");
    EXPECT_EQ(d->windowTitle(), "Yedeklenecek Profiller");
    EXPECT_GE(d->minimumWidth(), 420);
    EXPECT_GE(d->minimumHeight(), 380);
    EXPECT_EQ(d->current_profile_id, zeytin);
    // Inactive profiles go into a bundle too; a null flag is not deleted.
    EXPECT_EQ(boxes(*d), (QStringList{"Badem", "Çınar", "Kapalı", "Zeytin"}));
    EXPECT_EQ(ticked(*d), QStringList{"Zeytin"});
    EXPECT_TRUE(labels(*d).isEmpty());

    // The ids come back in list order, whatever order they were ticked in.
    d->_checks[2].second->setChecked(true);
    d->_checks[0].second->setChecked(true);
    const std::string kapali = d->_checks[2].first;
    EXPECT_EQ(d->selected_profile_ids(), (std::vector<std::string>{badem, kapali, zeytin}));
    press_ok(*d);
    EXPECT_TRUE(prompter_.shown.empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(BackupPickerTest, IdsAreComparedTrimmedAndOddRowsFallBack) {
    const std::string padded = "m-1";
    set_id(add_profile("Merkez"), "  m-1");  // a stored id with leading blanks
    const std::string nameless = add_profile("");
    add_profile("Boş kimlik");
    set_id(varnek::test::add_profile(db(), "Kimliksiz"), "");

    auto d = open(" m-1");
    // The empty name shows the id; the row without an id gets no box.
    EXPECT_EQ(boxes(*d), (QStringList{QString::fromStdString(nameless), "Boş kimlik", "Merkez"}));
    EXPECT_EQ(ticked(*d), QStringList{"Merkez"});
    EXPECT_EQ(d->selected_profile_ids(), std::vector<std::string>{padded});

    // A current id that is not listed ticks nothing.
    EXPECT_TRUE(open("yok")->selected_profile_ids().empty());
    EXPECT_TRUE(open("")->selected_profile_ids().empty());
}

TEST_F(BackupPickerTest, OkWithNothingTickedIsRefusedAndTheDialogStaysOpen) {
    add_profile("Merkez");
    auto d = open("");
    d->show();
    press_ok(*d);
    expect_one_box("warning", "Uyarı", "En az bir profil seçmelisiniz.");
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->_checks[0].second->isChecked());

    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(BackupPickerTest, WithoutProfilesItSaysSoUnlessEveryRowLacksItsId) {
    {
        auto d = open("");
        EXPECT_TRUE(d->_checks.empty());
        EXPECT_EQ(labels(*d), QStringList{"Profil bulunamadı."});
        press_ok(*d);
        expect_one_box("warning", "Uyarı", "En az bir profil seçmelisiniz.");
    }
    set_id(add_profile("Kimliksiz"), "");
    auto d = open("");
    EXPECT_TRUE(d->_checks.empty());
    EXPECT_TRUE(labels(*d).isEmpty());
}

TEST_F(BackupPickerTest, AFailedProfileQueryLeavesTheConstructor) {
    db().execute("RENAME TABLE profiles TO profiles_away");
    EXPECT_THROW(open(""), std::exception);
    db().execute("RENAME TABLE profiles_away TO profiles");
}

}  // namespace
}  // namespace varnek::ui::test
