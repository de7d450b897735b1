// Pictures of the login dialog and the staff editor as a cashier and the
// shop's admin see them, for a look at the layout under a real X server.
// Runs only when VARNEK_SCREENSHOT_DIR names a folder (outside the
// repository), e.g. with QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to
// Screenshots*.

#include <QTreeWidget>

#include "admin_fixture.h"
#include "core/config/language.h"
#include "support/screenshots.h"
#include "ui/app/user_login_dialog.h"

namespace varnek::ui::test {
namespace {

class Screenshots : public AdminTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        AdminTest::SetUp();
        config::install_default_translations();
        lang = config::load_language("TR");
    }
    void save(QWidget& w, const std::string& name) { ASSERT_TRUE(varnek::test::save_screenshot(w, folder, name)); }
    std::string folder;
    config::SafeLangDict lang;
};

TEST_F(Screenshots, LoginDialogWithAdminAndStaff) {
    auth::AuthRepository r = repo();
    r.set_profile_password("patron");
    for (const char* name : {"Ay\xC5\x9F" "e Y\xC4\xB1ld\xC4\xB1z", "Mehmet \xC3\x96zt\xC3\xBCrk"}) {
        Map staff{{"username", name}, {"name", name}, {"password_hash", auth::AuthRepository::hash_password("1")}};
        r.create_staff(staff);
    }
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
    staff.set("permissions", Value(List{Value("perm_product_sale"), Value("perm_add_income")}));
    staff.set("allowed_depots", Value(List{Value(host->managers.depots.get_all()[0].text("id"))}));
    auto& m = host->managers;
    EmployeeEditorDialog d(lang, m.depots, m.cash_accounts, m.card_accounts, staff);
    save(d, "staff_editor.png");
}

}  // namespace
}  // namespace varnek::ui::test
