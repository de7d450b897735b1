// The Security, Personnel and User sub-tabs in the real main window against
// the real server: the staff controls blocked until Save sets the profile
// password, the blocked box on opening Personnel and its way to the
// password field, the staff list refilled after a change, the rename from
// the Security tab, and Log Out declined, failing and ending the loop with
// the sign-out code.

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "core/auth/auth_repository.h"
#include "ui/admin/admin_screens.h"
#include "ui/app/cloud_session.h"
#include "ui/app/run_loop.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/settings/settings_page.h"

namespace varnek::ui::test {
namespace {

// Compared with the tooltip of each staff control, so the line break is part of the expected text.
const char* kBlocked = "This profile has no admin password set.\nYou must set a profile password before adding staff.";

// Takes the place of the cloud session: it counts the sign-outs asked for and fails with a given
// text when that text is not empty.
class RecordingSession : public app::CloudAccountSession {
public:
    RecordingSession(int& logouts, std::string error) : logouts_(logouts), error_(std::move(error)) {}
    Map load_account_record() override { return {}; }
    void logout_current_desktop_session() override {
        // Counted before the throw, so a failed attempt counts as well.
        ++logouts_;
        if (!error_.empty()) throw std::runtime_error(error_);
    }

private:
    // A reference, because a new session is made for each sign-out and the count has to outlive
    // it.
    int& logouts_;
    std::string error_;
};

class AccountTabsWindow : public MainWindowTest {
protected:
    // Reads the page through the window, so make_window() must have run before this and the
    // helpers below are used.
    SettingsPage& page() { return *window->page_set.settings; }
    QTabWidget& sub_tabs() { return *page().settings_tabs_widget; }
    std::vector<QWidget*> staff_controls() {
        SettingsPage& p = page();
        return {p.emp_list, p.add_staff_btn, p.edit_staff_btn, p.del_staff_btn};
    }
    int boxes(const std::string& kind) {
        int n = 0;
        for (const auto& s : prompter.shown) n += s.kind == kind;
        return n;
    }
};

TEST_F(AccountTabsWindow, StaffStaysBlockedUntilSaveSetsTheProfilePassword) {
    auto& w = make_window();
    for (QWidget* c : staff_controls()) {
        EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();
        EXPECT_EQ(c->toolTip(), kBlocked);
    }
    EXPECT_TRUE(prompter.shown.empty()) << "no box while the page is built";
    EXPECT_EQ(page().emp_list->count(), 1) << "the built-in admin";

    // Each opening of Personnel shows the blocked box.
    sub_tabs().setCurrentIndex(7);
    // Setting the index that is already current emits no change signal, so the test has to leave
    // Personnel before it can open it again.
    sub_tabs().setCurrentIndex(0);
    sub_tabs().setCurrentIndex(7);
    EXPECT_EQ(boxes("choice"), 2);
    ASSERT_FALSE(prompter.choice_buttons.empty());
    EXPECT_EQ(prompter.choice_buttons.back(), (std::vector<std::string>{"Open Profile Security Settings", "OK"}));

    // Its button leads to the password field on the Security tab.
    prompter.choices.push_back(0);
    // Opens Personnel a third time. The queued 0 picks the first button of the box, "Open Profile
    // Security Settings".
    sub_tabs().setCurrentIndex(0);
    sub_tabs().setCurrentIndex(7);
    EXPECT_EQ(sub_tabs().currentWidget(), page().security_settings_tab.data());
    EXPECT_EQ(w.tabs->currentWidget(), &page());
    // Asks the window for its focus widget instead of calling hasFocus(), which would also need
    // the window to be active.
    EXPECT_EQ(page().password_edit->window()->focusWidget(), page().password_edit.data());

    page().password_edit->setText("patron");
    // Drops the blocked boxes shown so far, so that the one counted next is the answer to Save.
    prompter.shown.clear();
    page().save_settings_btn->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "information") << prompter.shown[0].text;
    for (QWidget* c : staff_controls()) {
        EXPECT_TRUE(c->isEnabled()) << c->metaObject()->className();
        EXPECT_TRUE(c->toolTip().isEmpty());
    }
    EXPECT_TRUE(settings->get_setting("password_enabled").truthy());
    prompter.shown.clear();
    // The Security tab was current, so this is a real change of tab and would bring up the box if
    // the profile were still blocked.
    sub_tabs().setCurrentIndex(7);
    EXPECT_TRUE(prompter.shown.empty()) << "no blocked box once the profile has its password";
}

TEST_F(AccountTabsWindow, DeletingStaffRefillsTheList) {
    // The password and the staff member are stored before the window is made, so the page starts
    // unblocked with two rows: the built-in admin and this one.
    auth::AuthRepository repo(*data_);
    repo.set_profile_password("patron");
    repo.create_staff(Map{{"username", "ayse"}, {"name", "Ayşe Yıldız"},
                          {"password_hash", auth::AuthRepository::hash_password("1")}});
    make_window();
    QListWidget& list = *page().emp_list;
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.isEnabled());
    // Matched by its start, since the row may hold more text after the name.
    const auto found = list.findItems("Ayşe Yıldız", Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    list.setCurrentItem(found.first());
    // The delete works on the current row, and this answer confirms its question.
    prompter.answers.push_back(true);
    page().del_staff_btn->click();
    ASSERT_EQ(list.count(), 1) << "the list is read again after the delete";
    EXPECT_TRUE(list.findItems("Ayşe Yıldız", Qt::MatchStartsWith).isEmpty());
}

TEST_F(AccountTabsWindow, TheSecurityTabRenamesTheProfileInPlace) {
    auto& w = make_window();
    QPushButton* rename = nullptr;
    for (auto* b : page().security_settings_tab->findChildren<QPushButton*>())
        if (b->text() == "Change Profile Name") rename = b;
    ASSERT_TRUE(rename);
    // Queued before the click, because the prompt is answered while the click is being handled.
    prompter.inputs.push_back("Kapalıçarşı Şube");
    rename->click();
    EXPECT_EQ(page().profile_name_display->text(), "Kapalıçarşı Şube");
    EXPECT_NE(w.windowTitle().indexOf("[Kapalıçarşı Şube]"), -1) << w.windowTitle().toStdString();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, "information");
}

// The three attempts share one window, and the successful one must come last because it closes
// that window.
TEST_F(AccountTabsWindow, LogOutDeclinedOrFailingKeepsTheWindowAndConfirmedEndsTheLoopWithFour) {
    auto& w = make_window();
    int logouts = 0;
    std::string error;
    // The factory captures both variables by reference, so changing error later affects the
    // session made at the next click.
    w.admin_screens->cloud_session = [&] { return std::make_unique<RecordingSession>(logouts, error); };
    w.show();

    // A No must stop before the session is reached, hence the count of 0.
    prompter.answers.push_back(false);
    page().logout_user_btn->click();
    EXPECT_EQ(logouts, 0);
    EXPECT_TRUE(w.isVisible());

    // The server call now fails after it is counted. The user gets a warning with the error's text
    // after "Detay:", and the window stays open with its sign-out flag down.
    error = "sunucuya ulaşılamadı";
    prompter.answers.push_back(true);
    prompter.shown.clear();
    page().logout_user_btn->click();
    EXPECT_EQ(logouts, 1);
    ASSERT_EQ(boxes("warning"), 1);
    EXPECT_EQ(prompter.shown.back().title, "Cikis Tamamlanamadi");
    EXPECT_EQ(prompter.shown.back().text,
              "Sunucuya masaustu cikisi bildirilemedi.\n\nDetay: sunucuya ulaşılamadı");
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w._is_logging_out);

    error.clear();
    prompter.answers.push_back(true);
    // Clicked from inside the event loop, because asking Qt to exit before exec() has started has
    // no effect.
    QTimer::singleShot(0, &w, [&] { page().logout_user_btn->click(); });
    QTimer guard;
    guard.setSingleShot(true);
    // If the sign-out never ends the loop, this ends it after 20 seconds with -1, and the test
    // fails instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), app::kExitSignOut);
    // The failed attempt and this one; the declined one never reached the session.
    EXPECT_EQ(logouts, 2);
    EXPECT_TRUE(w._is_logging_out);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace varnek::ui::test
