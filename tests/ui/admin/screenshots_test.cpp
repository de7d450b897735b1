// Pictures of the login dialog and the staff editor as a cashier and the
// shop's admin see them, for a look at the layout under a real X server.
// Runs only when VARNEK_SCREENSHOT_DIR names a folder (outside the
// repository), e.g. with QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to
// Screenshots*.

#include <QTreeWidget>

#include "admin_fixture.h"
#include "core/config/language.h"
#include "support/screenshots.h"
#include "ui/admin/admin_screens.h"
#include "ui/app/cloud_session.h"
#include "ui/app/user_login_dialog.h"
#include "ui/settings/account_tabs.h"

namespace varnek::ui::test {
namespace {

// Fills the profile with sample data, builds the real dialogs and tabs and writes each one to a
// PNG in the chosen folder. The only check is that the picture could be saved; judging the layout
// is left to whoever opens it. SetUp stops early when no folder is given, and otherwise prepares
// the fixture and then the Turkish texts used by all three tests.
class Screenshots : public AdminTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        // Skipping returns from SetUp at once, so the fixture below is not prepared, and the test
        // body does not run either.
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        AdminTest::SetUp();
        config::install_default_translations();
        lang = config::load_language("TR");
    }
    // An ASSERT leaves only the function it stands in. A picture that cannot be saved therefore
    // fails the test, but the remaining pictures are still tried.
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
    config::SafeLangDict lang;
};

TEST_F(Screenshots, LoginDialogWithAdminAndStaff) {
    auth::AuthRepository r = repo();
    r.set_profile_password("patron");
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of the name is one.
    for (const char* name : {"Ay\xC5\x9F" "e Y\xC4\xB1ld\xC4\xB1z", "Mehmet \xC3\x96zt\xC3\xBCrk"}) {
        Map staff{{"username", name}, {"name", name}, {"password_hash", auth::AuthRepository::hash_password("1")}};
        r.create_staff(staff);
    }
    // The theme is stored before the dialog is built from the same settings, and a new dialog is
    // built for each theme. The first letter picks the file name: 'G' gives login_green.png, the
    // other theme login_dark.png.
    for (const char* theme : {"Green Harmony", "Modern Dark Gold"}) {
        host->managers.settings.set_setting("theme_name", theme);
        app::UserLoginDialog d(host->managers.settings, lang);
        save(d, std::string("login_") + (theme[0] == 'G' ? "green" : "dark") + ".png");
    }
}

TEST_F(Screenshots, StaffEditorInEditMode) {
    for (const char* depot : {"Vitrin", "Kasa Arkas\xC4\xB1", "At\xC3\xB6lye"}) add_depot(depot);
    host->managers.cash_accounts.add_item(db::records::CashAccount().make({{"name", "Ana Kasa"}}));
    host->managers.card_accounts.add_item(db::records::CardAccount().make({{"name", "Ziraat POS"}}));
    Map staff{{"full_name", "Ay\xC5\x9F" "e Y\xC4\xB1ld\xC4\xB1z"}};
    // Two permissions and one depot are set, and the account lists are left out, so the picture
    // shows ticked and unticked boxes side by side.
    staff.set("permissions", Value(List{Value("perm_product_sale"), Value("perm_add_income")}));
    staff.set("allowed_depots", Value(List{Value(host->managers.depots.get_all()[0].text("id"))}));
    auto& m = host->managers;
    EmployeeEditorDialog d(lang, m.depots, m.cash_accounts, m.card_accounts, staff);
    save(d, "staff_editor.png");
}

// Supplies a fixed account record and a logout that does nothing, so the user tab can be built
// without a real session.
class StoredAccount : public app::CloudAccountSession {
public:
    Map load_account_record() override {
        return Map{{"customer_username", "altinevi"}, {"customer_email", "info@altinevi.test"},
                   {"customer_phone", "0532 123 45 67"}};
    }
    void logout_current_desktop_session() override {}
};

// The three account sub-tabs as they stand in the settings page.
TEST_F(Screenshots, SecurityPersonnelAndUserTabs) {
    host->lang_ = lang;
    host->resize(760, 420);
    AdminScreens screens(host->screen, *admin, window);
    // Puts a page into the host at the host's own size, saves it and hides it, so it cannot cover
    // the next one. The host becomes its parent and deletes it at the end.
    auto show = [&](QWidget* page, const std::string& name) {
        page->setParent(host.get());
        page->resize(760, 420);
        save(*page, name);
        page->hide();
    };
    host->managers.settings.settings.set("password_enabled", true);
    show(build_security_tab(*host, host->managers.settings, [] {}, [] {}).page, "security_tab.png");

    StoredAccount account;
    show(build_user_tab(*host, account, [] {}).page, "user_tab.png");

    // The round without a password has to come first: the second one stores a password and two
    // staff rows, which stay in the profile.
    for (const bool with_password : {false, true}) {
        if (with_password) {
            auth::AuthRepository r = repo();
            r.set_profile_password("patron");
            for (const char* name : {"Ay\xC5\x9F" "e Y\xC4\xB1ld\xC4\xB1z", "Mehmet \xC3\x96zt\xC3\xBCrk"})
                r.create_staff(Map{{"username", name}, {"name", name},
                                   {"password_hash", auth::AuthRepository::hash_password("1")}});
        }
        StaffActions actions;
        // The refresh in screens takes no argument, so the hook registers the list under
        // "emp_list" before calling it.
        actions.refresh = [&](QListWidget& list) {
            widgets["emp_list"] = &list;
            screens._refresh_employee_list();
        };
        const PersonnelTab tab = build_personnel_tab(*host, actions);
        widgets["staff_list"] = tab.emp_list;
        widgets["add_staff_btn"] = tab.add_staff_btn;
        widgets["edit_staff_btn"] = tab.edit_staff_btn;
        widgets["del_staff_btn"] = tab.del_staff_btn;
        // The guard is not handed the buttons, so it must run after they have been put into
        // widgets.
        screens._apply_staff_creation_guard(false);
        show(tab.page, with_password ? "personnel_staff.png" : "personnel_blocked.png");
        // The entries are plain pointers to this round's tab; the next round registers its own.
        widgets.clear();
    }
}

}  // namespace
}  // namespace varnek::ui::test
