// The profile selection dialog as a person uses it: the list, creating,
// deleting (with and without a profile password), starting one profile and
// the all-branches entry over locked and unlocked profiles.

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include "app_fixture.h"
#include "core/logging.h"
#include "support/log_capture.h"
#include "ui/app/profile_manager_dialog.h"

namespace varnek::app::test {
namespace {

using Shown = varnek::test::FakePrompter::Shown;

// The dialog is never run modally: each test builds it over its own schema, calls its methods or
// clicks its buttons, and reads the list, the result and the chosen profile. Password and name
// prompts take their replies from prompter_.inputs and questions from prompter_.answers, in the
// order they are asked, so both are filled before the call. Profiles are written straight to the
// database, mostly before open(), because the dialog reads them when it is built.
class ProfileDialogTest : public AppDbTest {
protected:
    std::unique_ptr<ProfileManagerDialog> open() {
        return std::make_unique<ProfileManagerDialog>(config::SafeLangDict(), db());
    }
    static QStringList rows(const ProfileManagerDialog& d) {
        QStringList out;
        for (int i = 0; i < d.list_widget->count(); ++i) out << d.list_widget->item(i)->text();
        return out;
    }
    // Gives an empty string when no row is current, so the callers need no null check.
    static QString current(const ProfileManagerDialog& d) {
        return d.list_widget->currentItem() ? d.list_widget->currentItem()->text() : QString();
    }
    static bool start_enabled(const ProfileManagerDialog& d) {
        return d.buttons->button(QDialogButtonBox::Ok)->isEnabled();
    }
    // The kinds in the order shown, so one comparison checks both which boxes came and their
    // sequence.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Shown& s : prompter_.shown) out.push_back(s.kind);
        return out;
    }
};

TEST_F(ProfileDialogTest, EmptyCatalogueThenCreatingAProfile) {
    auto d = open();
    EXPECT_EQ(d->list_widget->count(), 0);
    EXPECT_EQ(d->list_widget->currentItem(), nullptr);
    EXPECT_FALSE(start_enabled(*d));
    // Keys without a default show as themselves.
    EXPECT_EQ(d->windowTitle(), "profile_management");
    EXPECT_EQ(d->boss_button->text(), "Boss Login (View All)");

    // Without a selection deleting returns silently, while the all-branches entry warns that there
    // is nothing to show.
    d->delete_selected_profile();
    EXPECT_TRUE(prompter_.shown.empty());
    d->start_boss_mode();
    expect_one_box("warning", "Hata", "G?r?nt?lenecek ?ube bulunamad?.");

    // Cancelled and blank names do nothing and say nothing.
    prompter_.shown.clear();
    // nullopt is a cancelled prompt; the three blanks are trimmed to an empty name. Both end after
    // the prompt, so only the two inputs are recorded.
    prompter_.inputs = {std::nullopt, std::string("   ")};
    d->create_new_profile();
    d->create_new_profile();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"text_input", "text_input"}));
    EXPECT_EQ(d->list_widget->count(), 0);

    prompter_.shown.clear();
    prompter_.inputs = {std::string("  Merkez \xC5\x9E" "ube  ")};
    // Added behind the open dialog's back: its appearing below shows that creating a profile reads
    // the list again. It also sorts first, so the selection of the new profile is not just that of
    // row 0.
    add_profile("Aaa");
    d->create_new_profile();
    EXPECT_EQ(rows(*d), (QStringList{"Aaa", "Merkez Şube"}));
    EXPECT_EQ(current(*d), "Merkez Şube");
    // The button was disabled while the list was empty and becomes usable with the first profile.
    EXPECT_TRUE(start_enabled(*d));
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[0].title, "new_profile");
    EXPECT_EQ(prompter_.shown[0].text, "enter_profile_name");
    EXPECT_FALSE(prompter_.shown[0].password);
    EXPECT_EQ(prompter_.shown[1].kind, "information");
    EXPECT_EQ(prompter_.shown[1].title, "success");
    EXPECT_EQ(prompter_.shown[1].text, "'Merkez Şube' profili başarıyla oluşturuldu.");

    // The new profile comes with its settings and its passwordless admin.
    const auto id = db().fetch_one("SELECT id FROM profiles WHERE name = %s", {"Merkez Şube"})->get("id").as_string();
    auto admin = db().fetch_one("SELECT username, full_name, password_hash, role FROM users WHERE profile_id = %s", {id});
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->get("username").as_string(), "admin");
    EXPECT_EQ(admin->get("full_name").as_string(), "Yönetici");
    EXPECT_EQ(admin->get("role").as_string(), "admin");
    // Counts the settings written along with the profile; a new default setting changes this
    // number.
    EXPECT_EQ(db().fetch_all("SELECT setting_key FROM app_settings WHERE profile_id = %s", {id}).size(), 3u);
}

TEST_F(ProfileDialogTest, ListsLiveProfilesByNameAndRefusesATakenName) {
    add_profile("Zeytin");
    add_profile("Badem");
    add_profile("Kapalı", /*active=*/0);
    add_profile("Silinmiş", 1, /*deleted=*/1);
    auto d = open();
    EXPECT_EQ(rows(*d), (QStringList{"Badem", "Zeytin"}));
    EXPECT_EQ(current(*d), "Badem");
    // Each row carries its profile's id beside the name: 36 characters, 32 hex digits and four
    // hyphens.
    EXPECT_EQ(d->list_widget->currentItem()->data(Qt::UserRole).toString().size(), 36);

    // An inactive profile's name is taken too, though the list hides it.
    for (const char* taken : {"Zeytin", "Kapalı"}) {
        // A new capture for each name, so the log line found belongs to this attempt and not to
        // the one before.
        varnek::test::LogCapture log;
        prompter_.shown.clear();
        prompter_.inputs = {std::string(taken)};
        d->create_new_profile();
        ASSERT_EQ(prompter_.shown.size(), 2u) << taken;
        EXPECT_EQ(prompter_.shown[1].kind, "critical");
        EXPECT_EQ(prompter_.shown[1].title, "error");
        EXPECT_EQ(prompter_.shown[1].text, "Profile already exists.");
        EXPECT_TRUE(log.has("core.config", LogLevel::Error, "Profil oluşturma hatası: Profile already exists."));
    }
    // The refused attempts left the list as it was.
    EXPECT_EQ(rows(*d), (QStringList{"Badem", "Zeytin"}));
}

TEST_F(ProfileDialogTest, DeletingAsksAndNeedsTheProfilePasswordWhereThereIsOne) {
    const std::string open_id = add_profile("Açık");
    const std::string locked_id = add_profile("Kilitli");
    lock_profile(locked_id, "gizli");
    auto d = open();
    ASSERT_EQ(current(*d), "Açık");

    // Answered No: nothing changes.
    d->delete_selected_profile();
    // No answer was queued, and the question then counts as No.
    expect_one_box("question", "delete_profile",
                   "'Açık' profilini gerçekten silmek istiyor musunuz?\nBu işlem geri alınamaz.");
    EXPECT_TRUE(profile_exists(open_id));

    // An unlocked profile goes after the question alone, with a tombstone.
    prompter_.shown.clear();
    prompter_.answers = {true};
    d->delete_selected_profile();
    EXPECT_FALSE(profile_exists(open_id));
    // The profile's row and users are gone, but its id stays here, so the deletion can still be
    // passed on to the cloud later.
    EXPECT_TRUE(db().fetch_one("SELECT profile_id FROM deleted_profiles WHERE profile_id = %s", {open_id}));
    EXPECT_EQ(db().fetch_all("SELECT id FROM users WHERE profile_id = %s", {open_id}).size(), 0u);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[1].title, "Başarılı");
    EXPECT_EQ(prompter_.shown[1].text, "'Açık' silindi. İnternet bağlandığında buluttan da silinecek.");
    EXPECT_EQ(rows(*d), QStringList{"Kilitli"});
    // The selection moves to the remaining profile, which the next delete then works on.
    EXPECT_EQ(current(*d), "Kilitli");

    // A locked one: a cancelled or wrong password keeps it.
    prompter_.shown.clear();
    // Two deletes follow, each taking one answer and one input: the first prompt is cancelled, the
    // second gets a wrong password.
    prompter_.answers = {true, true};
    prompter_.inputs = {std::nullopt, std::string("yanlis")};
    d->delete_selected_profile();
    d->delete_selected_profile();
    EXPECT_TRUE(profile_exists(locked_id));
    // The cancel ends without a word after the prompt; only the wrong password adds a critical
    // box.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"question", "text_input", "question", "text_input", "critical"}));
    EXPECT_TRUE(prompter_.shown[1].password);
    EXPECT_EQ(rows(*d), QStringList{"Kilitli"});

    prompter_.shown.clear();
    prompter_.answers = {true};
    prompter_.inputs = {std::string("gizli")};
    d->delete_selected_profile();
    EXPECT_FALSE(profile_exists(locked_id));
    EXPECT_EQ(d->list_widget->count(), 0);

    // The start button keeps its state; starting now warns.
    EXPECT_TRUE(start_enabled(*d));
    // With the list empty there is no current row, so accept() warns and returns without choosing
    // a profile or closing with Accepted.
    prompter_.shown.clear();
    d->accept();
    expect_one_box("warning", "warning", "select_profile");
    EXPECT_TRUE(d->selected_profile_id.is_null());
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(ProfileDialogTest, StartingOneProfileByButtonOrDoubleClickAndExiting) {
    const std::string a = add_profile("Ana");
    const std::string b = add_profile("Bey");
    {
        auto d = open();
        // Row 0 is selected from the start, so row 1 shows that the choice is followed and not the
        // default.
        d->list_widget->setCurrentRow(1);
        d->buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(d->selected_profile_id, Value(b));
        EXPECT_EQ(d->selected_profile_name, Value("Bey"));
    }
    {
        auto d = open();
        // The signal is sent by hand, as no mouse is involved; the dialog must treat it like the
        // start button.
        emit d->list_widget->itemDoubleClicked(d->list_widget->item(0));
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(d->selected_profile_id, Value(a));
    }
    {
        auto d = open();
        d->buttons->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // A row was selected all along, yet cancelling must leave both values null, so that the
        // caller cannot start a profile by mistake.
        EXPECT_TRUE(d->selected_profile_id.is_null());
        EXPECT_TRUE(d->selected_profile_name.is_null());
    }
}

TEST_F(ProfileDialogTest, AllBranchesNeedsEveryLockedBranchsPassword) {
    const std::string a = add_profile("A Şube");
    const std::string b = add_profile("B Şube");
    const std::string c = add_profile("C Şube");
    lock_profile(b, "bbb");
    lock_profile(c, "ccc");
    auto d = open();

    // Right for B, wrong for C: nothing is selected.
    prompter_.inputs = {std::string("bbb"), std::string("yanlis")};
    d->start_boss_mode();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"text_input", "text_input", "critical"}));
    EXPECT_EQ(prompter_.shown[0].title, "?? Patron G?venlik Onay?");
    EXPECT_EQ(prompter_.shown[0].text, "'B Şube' ?ubesi kilitli. L?tfen ?ifresini girin:");
    EXPECT_TRUE(prompter_.shown[0].password);
    EXPECT_EQ(prompter_.shown[2].title, "Hata");
    // The literal is split because two question marks followed by an exclamation mark form a
    // trigraph, which some language modes would replace with a single character.
    EXPECT_EQ(prompter_.shown[2].text, "'C Şube' ?ubesi i?in ?ifre yanl??" "! Patron moduna girilemiyor.");
    EXPECT_TRUE(d->selected_profile_id.is_null());
    EXPECT_NE(d->result(), QDialog::Accepted);

    // Cancelling the first prompt asks no later branch.
    prompter_.shown.clear();
    // No input is left in the queue, so the first prompt counts as cancelled; C is not asked and
    // no error box follows.
    d->start_boss_mode();
    EXPECT_EQ(kinds(), std::vector<std::string>{"text_input"});
    EXPECT_TRUE(d->selected_profile_id.is_null());

    // The next attempt asks again from B; both right opens the view.
    prompter_.shown.clear();
    prompter_.inputs = {std::string("bbb"), std::string("ccc")};
    d->start_boss_mode();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"text_input", "text_input"}));
    EXPECT_EQ(prompter_.shown[0].text, "'B Şube' ?ubesi kilitli. L?tfen ?ifresini girin:");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // All three ids in name order, the unlocked A included. A single start stores one id here, so
    // the reader can tell the two cases by the type.
    EXPECT_EQ(d->selected_profile_id, Value(List{Value(a), Value(b), Value(c)}));
    // The names are keyed by id, where a single start stores just one name.
    Map names;
    names.set(a, "A Şube");
    names.set(b, "B Şube");
    names.set(c, "C Şube");
    EXPECT_EQ(d->selected_profile_name, Value(names));
}

TEST_F(ProfileDialogTest, AllBranchesWithoutPasswordsAsksNothing) {
    const std::string a = add_profile("Bir");
    const std::string b = add_profile("İki");
    auto d = open();
    // The selected row plays no part here: both ids come back, in list order.
    d->list_widget->setCurrentRow(1);
    d->start_boss_mode();
    EXPECT_TRUE(prompter_.shown.empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->selected_profile_id, Value(List{Value(a), Value(b)}));
}

}  // namespace
}  // namespace varnek::app::test
