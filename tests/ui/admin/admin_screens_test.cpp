// The window's handlers around the profile against the real server: the
// rename with its change event and its failures, the logo reload, the
// staff list, the staff-creation guard, the way to the password field, and
// signing out.

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "admin_fixture.h"
#include "core/config/app_config.h"
#include "core/db/aggregate_data_manager.h"
#include "modules/admin/profile_rename.h"
#include "ui/admin/admin_screens.h"

namespace varnek::ui::test {
namespace {

// The factory in the fixture makes a new session for each request, so the calls go into a vector
// that the fixture owns and that outlives the session. An empty error text means that signing out
// succeeds.
class RecordingSession : public app::CloudAccountSession {
public:
    explicit RecordingSession(std::vector<std::string>& calls, std::string error = {})
        : calls_(calls), error_(std::move(error)) {}
    Map load_account_record() override { return {}; }
    void logout_current_desktop_session() override {
        // Recording comes before the throw, so a failed sign-out counts as an attempt as well.
        calls_.push_back("logout_current_desktop_session");
        if (!error_.empty()) throw std::runtime_error(error_);
    }

private:
    std::vector<std::string>& calls_;
    std::string error_;
};

class AdminScreensTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        screens = std::make_unique<AdminScreens>(host->screen, *admin, window);
        // The lambda reads session_error when a session is made, not here, so a test can switch
        // between failure and success from one sign-out to the next.
        screens->cloud_session = [this] { return std::make_unique<RecordingSession>(session_calls, session_error); };
    }
    void TearDown() override {
        // The screens were built on the manager, the host's screen and the window, so they have to
        // go before the base fixture releases the first two.
        screens.reset();
        AdminTest::TearDown();
    }
    std::string stored_name() {
        return db().fetch_one("SELECT name FROM profiles WHERE id = %s", {profile_})->get("name").to_text();
    }
    int profile_events() { return queued("profiles"); }
    void staff_page() {
        for (const char* name : {"add_staff_btn", "edit_staff_btn", "del_staff_btn"}) put(name, new QPushButton());
        // One list is registered under two names: staff_list() puts it under "emp_list" and this
        // adds "staff_list". Whichever name the code asks for, it reaches the same widget.
        widgets["staff_list"] = staff_list();
    }

    std::unique_ptr<AdminScreens> screens;
    std::vector<std::string> session_calls;
    std::string session_error;
};

// A successful rename has to reach six places: the row, the queued event, the host's profile name,
// its title, the name field and the window. The answer carries spaces at both ends, and the
// expected name without them shows that it is trimmed before it is used.
TEST_F(AdminScreensTest, ARenameWritesTheRowItsEventTheTitleAndTheNameField) {
    auto* display = put("profile_name_display", new QLineEdit(QString::fromStdString(profile_name_)));
    host->user_.set("name", "Patron");
    host->lang_ = config::SafeLangDict(Map{{"app_title", "Varnek"}});
    prompter.inputs.push_back("  Kapali Carsi  ");
    screens->_change_profile_name();

    EXPECT_EQ(stored_name(), "Kapali Carsi");
    // The first box is the question itself, which the prompter records too; the second is the
    // result. The same count is used in the tests below.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].title, "Profil Ad\xC4\xB1 De\xC4\x9Fi\xC5\x9Ftir");
    EXPECT_EQ(prompter.shown[0].text, "Yeni profil ad\xC4\xB1n\xC4\xB1 girin:");
    EXPECT_EQ(prompter.shown[1].kind, "information");
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the "a" of the next part would be read as part of \x9F.
    EXPECT_EQ(prompter.shown[1].title, "Ba\xC5\x9F" "ar\xC4\xB1l\xC4\xB1");
    EXPECT_EQ(prompter.shown[1].text,
              "Profil ad\xC4\xB1 '" + profile_name_ + "' -> 'Kapali Carsi' olarak de\xC4\x9Fi\xC5\x9Ftirildi.");
    // The title is put together from the app_title text, the new name in brackets and the user's
    // name, which is why the user and the language are set before the rename.
    EXPECT_EQ(host->windowTitle(), "Varnek - [Kapali Carsi] - Patron");
    EXPECT_EQ(display->text(), "Kapali Carsi");
    EXPECT_EQ(host->profile_name(), "Kapali Carsi");
    EXPECT_EQ(window.calls, std::vector<std::string>{"profile_name=Kapali Carsi"});

    const Rows events = db().fetch_all(
        "SELECT action_type, record_id, payload_json FROM local_sync_queue WHERE table_name = 'profiles' AND "
        "record_id = %s",
        {profile_});
    // One rename gives exactly one event, and its payload holds the row twice, with the old and
    // with the new name.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].get("action_type").to_text(), "UPDATE");
    const std::string payload = events[0].get("payload_json").to_text();
    EXPECT_NE(payload.find("\"source\": \"VaridorAzazuZav._change_profile_name\""), std::string::npos);
    EXPECT_NE(payload.find("\"name\": \"" + profile_name_ + "\""), std::string::npos);  // before
    EXPECT_NE(payload.find("\"name\": \"Kapali Carsi\""), std::string::npos);         // after
}

TEST_F(AdminScreensTest, ATakenBlankOrUnchangedNameChangesNothing) {
    // This profile is inactive, yet its name still counts as taken and the rename ends with a
    // warning.
    add_profile("Kadikoy", /*is_active=*/0);
    add_profile("Silinmis", 1, /*is_deleted=*/1);
    prompter.inputs.push_back("Kadikoy");
    screens->_change_profile_name();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, "warning");
    EXPECT_EQ(prompter.shown[1].title, "Uyar\xC4\xB1");
    EXPECT_EQ(prompter.shown[1].text, "Bu isimde bir profil zaten mevcut.");

    // The three answers are a cancelled question, only spaces, and the present name with spaces
    // around it. Each ends without a second box, so the unchanged name must be compared after
    // trimming; otherwise it would count as a rename.
    for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("   "),
                                              std::optional<std::string>(" " + profile_name_ + " ")}) {
        prompter.shown.clear();
        prompter.inputs.push_back(answer);
        screens->_change_profile_name();
        EXPECT_EQ(prompter.shown.size(), 1u);  // the question only
    }
    EXPECT_EQ(stored_name(), profile_name_);
    // Neither the refused name nor the three silent answers may leave an event behind.
    EXPECT_EQ(profile_events(), 0);
    EXPECT_TRUE(window.calls.empty());
}

// The row and its event stand or fall together. The first trigger refuses the update itself; the
// second lets it pass and refuses the event, so the old name can only remain if the update is
// rolled back. Title, field and host name must also keep their old values, which means they may
// change only after both writes have succeeded.
TEST_F(AdminScreensTest, AFaultAtTheUpdateOrTheEventKeepsTheOldNameEverywhere) {
    auto* display = put("profile_name_display", new QLineEdit(QString::fromStdString(profile_name_)));
    host->setWindowTitle("eski");
    const std::pair<const char*, const char*> faults[] = {
        {"BEFORE UPDATE ON profiles", "guncelleme reddedildi"},
        {"BEFORE INSERT ON local_sync_queue", "olay reddedildi"},
    };
    for (const auto& [when, message] : faults) {
        prompter.shown.clear();
        // A trigger of this name left over from an earlier round would make the CREATE fail, so it
        // is dropped first.
        db().execute("DROP TRIGGER IF EXISTS refuse_rename");
        db().execute(std::string("CREATE TRIGGER refuse_rename ") + when +
                     " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '" + message + "'");
        prompter.inputs.push_back("Yeni Ad");
        screens->_change_profile_name();
        // The trigger goes before the checks start, because a failing ASSERT leaves the test at
        // once and would otherwise keep profiles or the queue blocked.
        db().execute("DROP TRIGGER IF EXISTS refuse_rename");
        ASSERT_EQ(prompter.shown.size(), 2u) << when;
        EXPECT_EQ(prompter.shown[1].kind, "critical");
        // rfind with position 0 looks only at the start of the text, so this is a prefix check;
        // the database's own message has to follow somewhere behind it.
        EXPECT_EQ(prompter.shown[1].text.rfind("Profil ad\xC4\xB1 de\xC4\x9Fi\xC5\x9Ftirilemedi: ", 0), 0u);
        EXPECT_NE(prompter.shown[1].text.find(message), std::string::npos);
        EXPECT_EQ(stored_name(), profile_name_);
        EXPECT_EQ(display->text().toStdString(), profile_name_);
        EXPECT_EQ(host->windowTitle(), "eski");
        EXPECT_EQ(host->profile_name(), profile_name_);
    }
    EXPECT_EQ(profile_events(), 0);
}

TEST_F(AdminScreensTest, TheAllBranchesViewRenamesNothing) {
    // The view holds just one profile and is still refused: what counts is the kind of data
    // manager, not the number of profiles in it.
    db::AggregateDataManager all({profile_}, {{profile_, profile_name_}}, &db());
    admin::ProfileRenameService service(all);
    EXPECT_THROW(service.rename("Yeni Ad"), PermissionError);
    EXPECT_EQ(stored_name(), profile_name_);
}

TEST_F(AdminScreensTest, TheStaffListShowsActiveUsersByFullNameWithRoleTextsIconsAndIds) {
    repo().set_profile_password("patron");
    auto r = repo();
    const auto add_user = [&](const std::string& username, const std::string& full_name, const std::string& role,
                              int active = 1, int deleted = 0) {
        // The row is written directly, so the role and the two flags can take any combination,
        // including a deleted user and a role without a text.
        db().execute(
            "INSERT INTO users (id, profile_id, username, full_name, password_hash, role, is_active, is_deleted) "
            "VALUES (UUID(), %s, %s, %s, '', %s, %s, %s)",
            {profile_, username, full_name, role, active, deleted});
    };
    add_user("zeki", "Zeki", "employee");
    add_user("ali", "Ali", "employee");
    add_user("pasif", "Pasif", "employee", 0);
    add_user("silik", "Silik", "employee", 1, 1);
    add_user("kasa", "Kasa", "cashier");
    auto* list = put("emp_list", new QListWidget());
    // This stale item must vanish, which shows that a refresh clears the list before filling it.
    list->addItem("eski");
    // There is no text for the cashier role, so Kasa is shown with the raw role name, while the
    // other two roles get their translated ones.
    host->lang_ = config::SafeLangDict(Map{{"role_admin", "Yonetici"}, {"role_employee", "Personel"}});
    screens->_refresh_employee_list();

    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
    // Zeki was added before Ali but comes last, so the order follows the full name and not the
    // insertion. Pasif (inactive) and Silik (deleted) are left out.
    EXPECT_EQ(texts, (std::vector<std::string>{"Ali (Personel)", "Kasa (cashier)", "Manager (Yonetici)",
                                               "Zeki (Personel)"}));
    for (int i = 0; i < list->count(); ++i) {
        const std::string id = list->item(i)->data(Qt::UserRole).toString().toStdString();
        const auto user = r.get_user_by_id(id);
        ASSERT_TRUE(user) << texts[std::size_t(i)];
    }
    // Icons are asked for row by row, so the third entry belongs to Manager at index 2: the admin
    // gets the computer icon, the others, the cashier included, the user icon. The next check
    // confirms the role through the id stored in that item.
    EXPECT_EQ(host->icons_asked, (std::vector<std::string>{"SP_UserIcon", "SP_UserIcon", "SP_ComputerIcon",
                                                          "SP_UserIcon"}));
    EXPECT_EQ(r.get_user_by_id(list->item(2)->data(Qt::UserRole).toString().toStdString())->get("role").to_text(),
              "admin");
}

TEST_F(AdminScreensTest, WithoutAnAdminPasswordTheGuardDisablesTheStaffControls) {
    staff_page();
    // False means that adding staff is blocked. The argument only decides about the box: the
    // controls are disabled either way, but with false no box may appear.
    EXPECT_FALSE(screens->_apply_staff_creation_guard(false));
    const QString blocked =
        "This profile has no admin password set.\nYou must set a profile password before adding staff.";
    for (const char* name : {"add_staff_btn", "staff_list", "edit_staff_btn", "del_staff_btn"}) {
        EXPECT_FALSE(widgets[name]->isEnabled()) << name;
        EXPECT_EQ(widgets[name]->toolTip(), blocked) << name;
        EXPECT_TRUE(widgets[name]->testAttribute(Qt::WA_AlwaysShowToolTips)) << name;
    }
    EXPECT_TRUE(prompter.shown.empty());

    // The Personnel sub-tab shows the blocked box each time it is opened;
    // its button leads to the password field.
    auto* tabs = put("settings_tabs_widget", new QTabWidget());
    auto* security = new QWidget();
    auto* staff = new QWidget();
    tabs->addTab(new QWidget(), "General");
    tabs->addTab(security, "Security");
    tabs->addTab(staff, "Personnel");
    // The handler gets only an index, so the pages are registered by name to let it tell which one
    // was opened. Here 0 is General, 1 Security and 2 Personnel.
    widgets["security_settings_tab"] = security;
    widgets["staff_settings_tab"] = staff;
    auto* field = put("password_edit", new QLineEdit());
    auto* category = put("settings_category_widget", new QWidget());
    screens->_on_settings_tabs_changed(0);
    EXPECT_TRUE(prompter.shown.empty());
    screens->_on_settings_tabs_changed(2);
    // Only the second opening has a click queued, on button 0. Both show a box, but the window is
    // asked just once to open the security settings.
    prompter.clicks.push_back(0);
    screens->_on_settings_tabs_changed(2);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, "choice");
    EXPECT_EQ(window.calls, std::vector<std::string>{"_open_profile_security_settings"});
    // The recording window only notes the request, so the real navigation is called here directly:
    // it shows the settings page, selects the Security tab and puts the focus on the password
    // field.
    screens->_open_profile_security_settings();
    EXPECT_EQ(window.shown_page, category);
    EXPECT_EQ(tabs->currentWidget(), security);
    // The host's focusWidget names the child that last asked for the focus, so the check works
    // without a visible, active window.
    EXPECT_EQ(host->focusWidget(), field);

    // A password set: everything enabled, no tooltips, no box.
    repo().set_profile_password("patron");
    prompter.shown.clear();
    // This time the box is allowed, and still none appears, because the password now exists.
    EXPECT_TRUE(screens->_apply_staff_creation_guard(true));
    for (const char* name : {"add_staff_btn", "staff_list", "edit_staff_btn", "del_staff_btn"}) {
        EXPECT_TRUE(widgets[name]->isEnabled()) << name;
        EXPECT_TRUE(widgets[name]->toolTip().isEmpty()) << name;
    }
    screens->_on_settings_tabs_changed(2);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AdminScreensTest, TheGuardLeavesAStaffUserAndAPageWithoutButtonsAlone) {
    // No widget has been registered yet, so the guard finds nothing to block and returns true,
    // although no password is set.
    EXPECT_TRUE(screens->_apply_staff_creation_guard(true));  // no add button
    staff_page();
    // The profile still has no admin password, but the signed-in user is an employee, so the guard
    // leaves the controls as they are.
    host->user_ = Map{{"username", "ali"}, {"role", "employee"}};
    EXPECT_TRUE(screens->_apply_staff_creation_guard(true));
    EXPECT_TRUE(widgets["add_staff_btn"]->isEnabled());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AdminScreensTest, ASaveThatSetsThePasswordEnablesTheStaffControlsAtOnce) {
    staff_page();
    screens->_apply_staff_creation_guard(false);
    ASSERT_FALSE(widgets["add_staff_btn"]->isEnabled());
    // The window's guard is the screens' guard.
    struct GuardWindow : RecordingWindow {
        AdminScreens* screens = nullptr;
        // The base class would only record the call. Forwarding it to the screens closes the loop:
        // the save stores the password, asks the window for the guard, and the guard enables the
        // controls.
        void _apply_staff_creation_guard(bool show) override { screens->_apply_staff_creation_guard(show); }
    } guard_window;
    guard_window.screens = screens.get();
    // A second manager is needed because the fixture's own one was built on the plain recording
    // window. It shares the widget lookup, so both work on the same controls.
    AdminManager manager(host->screen, guard_window, std::make_unique<RecordingBackupService>());
    manager.settings_widget = admin->settings_widget;
    for (const char* name : {"shop_name_edit", "shop_phone_edit", "company_name_edit", "tax_office_edit",
                             "tax_number_edit", "company_phone_edit", "company_email_edit", "document_prefix_edit"})
        put(name, new QLineEdit());
    put("company_address_edit", new QPlainTextEdit());
    for (const char* name : {"theme_combo", "language_combo", "display_currency_combo", "tab_position_combo"})
        put(name, new QComboBox())->addItem("TR");
    // This is the one input that matters for the guard: a password typed here and saved gives the
    // profile the password it lacked.
    put("password_edit", new QLineEdit("yeni"));
    manager._save_and_apply_settings();
    EXPECT_TRUE(widgets["add_staff_btn"]->isEnabled());
    EXPECT_TRUE(widgets["staff_list"]->toolTip().isEmpty());
}

TEST_F(AdminScreensTest, SignOutAsksTellsTheCloudAndLeavesWithCodeFour) {
    // No answer is queued, so the question counts as declined: neither the cloud session nor the
    // window may be called.
    screens->_logout_current_user();  // declined
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Ana Kullan\xC4\xB1" "c\xC4\xB1 \xC3\x87\xC4\xB1k\xC4\xB1\xC5\x9F\xC4\xB1");
    EXPECT_TRUE(session_calls.empty());
    EXPECT_TRUE(window.calls.empty());

    session_error = "Sunucuya ulasilamadi";
    prompter.shown.clear();
    prompter.answers.push_back(true);
    screens->_logout_current_user();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, "warning");
    EXPECT_EQ(prompter.shown[1].title, "Cikis Tamamlanamadi");
    EXPECT_EQ(prompter.shown[1].text, "Sunucuya masaustu cikisi bildirilemedi.\n\nDetay: Sunucuya ulasilamadi");
    // When the cloud call fails, the program must not leave: the user gets the warning and stays
    // signed in.
    EXPECT_TRUE(window.calls.empty());

    session_error.clear();
    prompter.answers.push_back(true);
    screens->_logout_current_user();
    // The failed and the successful attempt make two; the declined one never reached the session.
    EXPECT_EQ(session_calls.size(), 2u);
    EXPECT_EQ(window.calls, std::vector<std::string>{"leave(4, logging out)"});

    // Switching profile leaves with code 2; its texts are read by key.
    prompter.shown.clear();
    prompter.answers.push_back(true);
    screens->_switch_profile();
    EXPECT_EQ(prompter.shown[0].title, "switch_profile");
    EXPECT_EQ(prompter.shown[0].text, "profile_switch_restart_confirm");
    EXPECT_EQ(window.calls.back(), "leave(2)");
}

TEST_F(AdminScreensTest, TheLogoReloadPrefersTheDataFolderFileAndScalesTheDashboardOnly) {
    namespace fs = std::filesystem;
    const fs::path resources_logo = fs::path(config::paths().resources_dir) / "varnek.png";
    const fs::path data_logo = config::paths().logo_path;
    fs::remove(resources_logo);
    fs::remove(data_logo);
    auto* preview = put("logo_preview_label", new QLabel());
    auto* dashboard = put("dashboard_logo_label", new QLabel());
    // The label's size sets the target. The 40x40 picture is scaled with its proportions kept, so
    // the smaller factor of 50/40 and 20/40 wins: 0.5 gives 20x20. The preview label shows the
    // same picture at its full 40x40.
    dashboard->resize(50, 20);
    screens->_update_app_logo();  // no file: nothing changes
    EXPECT_TRUE(preview->pixmap().isNull());

    QPixmap red(40, 40);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(resources_logo.string())));
    screens->_update_app_logo();
    EXPECT_EQ(preview->pixmap().size(), QSize(40, 40));
    EXPECT_EQ(dashboard->pixmap().size(), QSize(20, 20));

    // The second picture has another size, so the preview tells which file was loaded. The
    // resources file still exists at this point, so 30x10 proves that the data folder's file is
    // preferred.
    QPixmap blue(30, 10);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(data_logo.string())));
    screens->_update_app_logo();
    EXPECT_EQ(preview->pixmap().size(), QSize(30, 10));
    fs::remove(data_logo);
    fs::remove(resources_logo);
}

}  // namespace
}  // namespace varnek::ui::test
