// The stand-in login: the repository checks the password, a wrong one keeps
// the dialog open, and the accepted user becomes the current_user map.

#include <QComboBox>
#include <QLineEdit>

#include "app_fixture.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "ui/app/user_login_dialog.h"

namespace varnek::app::test {
namespace {

class UserLoginDialogTest : public AppDbTest {};

List texts(std::initializer_list<const char*> items) {
    List out;
    for (const char* s : items) out.push_back(Value(s));
    return out;
}

TEST_F(UserLoginDialogTest, AdminAndStaffSignInWithTheirPasswords) {
    const std::string id = add_profile("Merkez");
    lock_profile(id, "pw");
    Map staff;
    staff.set("username", "ali");
    staff.set("name", "Ali Veli");
    staff.set("password_hash", auth::AuthRepository::hash_password("s1"));
    staff.set("permissions", texts({"sales", "stock"}));
    staff.set("allowed_cash_accounts", texts({"kasa-1"}));
    auth::AuthRepository(db(), id).create_staff(staff);

    db::DataManager context("Merkez", &db());
    db::SettingsManager settings(context);
    UserLoginDialog d(settings, config::SafeLangDict());
    ASSERT_EQ(d.user_combo->count(), 2);  // the admin first

    d.password_edit->setText("yanlis");
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].kind, "warning");
    EXPECT_TRUE(d.password_edit->text().isEmpty());

    d.password_edit->setText("pw");
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    Map admin = d.current_user();
    EXPECT_EQ(admin.get("username"), Value("admin"));
    EXPECT_EQ(admin.get("role"), Value("admin"));
    EXPECT_EQ(admin.get("permissions"), Value("ALL"));
    EXPECT_TRUE(admin.get("allowed_depots").is_null());

    UserLoginDialog s(settings, config::SafeLangDict());
    s.user_combo->setCurrentIndex(1);
    s.password_edit->setText("s1");
    s.accept();
    ASSERT_EQ(s.result(), QDialog::Accepted);
    Map user = s.current_user();
    EXPECT_EQ(user.get("username"), Value("ali"));
    EXPECT_EQ(user.get("role"), Value("employee"));
    EXPECT_EQ(user.get("name"), Value("Ali Veli"));
    EXPECT_EQ(user.get("permissions"), Value(texts({"sales", "stock"})));
    // No depot rows: an empty list, which allows no depot.
    EXPECT_EQ(user.get("allowed_depots"), Value(List{}));
    EXPECT_EQ(user.get("allowed_cash_accounts"), Value(texts({"kasa-1"})));
}

}  // namespace
}  // namespace varnek::app::test
