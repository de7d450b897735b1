// The login against the real server: the user list, the password checks
// the repository makes (the passwordless lone admin, the profile password,
// a legacy MD5 digest), the results for admins and staff, and the dialog's
// colours derived from the profile's theme.

#include <QColor>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "core/config/app_config.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "support/log_capture.h"
#include "ui/app/login_style.h"
#include "ui/app/user_login_dialog.h"

namespace varnek::app::test {
namespace {

// Checks the login dialog against users written straight into the test database, then the colours
// and the custom themes behind its look. The dialog tests share one path: profile_with() creates a
// profile with its users, dialog() builds the managers the dialog reads from, and
// verify_and_accept() performs the login, after which the result and the user map are examined.
// Writing rows by SQL allows blanks, duplicates and odd roles. A user given without further values
// is active and has an empty password hash. The colour tests need no database, and the theme file
// tests share a single file that is removed after each test.
struct TestUser {
    std::string username, full_name, role;
    std::string password_hash = "";
    int active = 1;
};

class UserLoginDialogTest : public AppDbTest {
protected:
    // A profile holding exactly these users (the default admin made
    // inactive unless `keep_default_admin`).
    std::string profile_with(const std::vector<TestUser>& users, bool keep_default_admin = false) {
        // The counter gives "Merkez 1", "Merkez 2" and so on, so a test can create several
        // profiles without two sharing a name.
        const std::string id = add_profile("Merkez " + std::to_string(++profiles_));
        auth::AuthRepository repo(db(), id);
        // Must run before the inserts below. It covers all users of the profile, so later it would
        // switch off the ones the test asked for.
        if (!keep_default_admin) db().execute("UPDATE users SET is_active = 0 WHERE profile_id = %s", {id});
        for (const TestUser& u : users)
            db().execute(
                "INSERT INTO users (id, profile_id, username, full_name, password_hash, role, is_active) "
                "VALUES (UUID(), %s, %s, %s, %s, %s, %s)",
                {id, u.username, u.full_name, u.password_hash, u.role, u.active});
        return id;
    }
    // The managers are handed on by reference, so the fixture keeps them for as long as the dialog
    // may use them. They sit behind unique_ptr so that their addresses stay the same when the
    // vectors grow.
    std::unique_ptr<UserLoginDialog> dialog(const std::string& profile_id) {
        contexts_.push_back(std::make_unique<db::DataManager>(profile_id, &db()));
        settings_.push_back(std::make_unique<db::SettingsManager>(*contexts_.back()));
        return std::make_unique<UserLoginDialog>(*settings_.back(), config::SafeLangDict());
    }
    // Reads the combo box as a list of labels, with "---" for a separator, so a test can compare
    // groups and order in one step.
    static std::vector<std::string> entries(const UserLoginDialog& d) {
        std::vector<std::string> out;
        auto* model = qobject_cast<QStandardItemModel*>(d.user_combo->model());
        for (int i = 0; i < d.user_combo->count(); ++i) {
            // Qt marks a combo box separator by this accessible description. The check for a
            // disabled item comes on top, and with another kind of model every row is read as
            // plain text.
            const bool separator = model && model->item(i) && !model->item(i)->isEnabled() &&
                                   d.user_combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator";
            out.push_back(separator ? "---" : d.user_combo->itemText(i).toStdString());
        }
        return out;
    }
    // Use it only for a user known to exist in the profile, since the fetched row is read without
    // a check for an empty result.
    std::string id_of(const std::string& profile_id, const std::string& username) {
        return db().fetch_one("SELECT id FROM users WHERE profile_id = %s AND username = %s AND is_deleted = 0",
                              {profile_id, username})
            ->get("id")
            .to_text();
    }
    void choose(UserLoginDialog& d, const std::string& user_id) {
        d.user_combo->setCurrentIndex(d.user_combo->findData(QString::fromStdString(user_id)));
    }

    int profiles_ = 0;
    // Members are destroyed in reverse order, so settings_ goes first and the data managers it
    // refers to go last. Keep this order of declaration.
    std::vector<std::unique_ptr<db::DataManager>> contexts_;
    std::vector<std::unique_ptr<db::SettingsManager>> settings_;
};

TEST_F(UserLoginDialogTest, TheUserListGroupsAdminsFirstAndDropsDuplicates) {
    struct Case {
        const char* name;
        std::vector<TestUser> users;
        std::vector<std::string> shown;
    };
    // In the first case "ali" and " ALI " count as the same login name, and "Ali A" is kept
    // although it was inserted second. The same name as admin and as staff is no duplicate. The
    // separator appears only when both groups have entries. Empty full names come first in their
    // group: "p" before "Zeki". The role "Admin" with a capital letter is listed as staff.
    const Case cases[] = {
        {"case and blanks",
         {{"ali", "Ali B", "employee"}, {" ALI ", "Ali A", "employee"}, {"veli", "Veli", "employee"},
          {"patron", "Patron", "admin"}},
         {"Patron (Admin)", "---", "Ali A (Staff)", "Veli (Staff)"}},
        {"one name, both roles",
         {{"ayse", "Ayse", "admin"}, {"ayse", "Ayse", "employee"}},
         {"Ayse (Admin)", "---", "Ayse (Staff)"}},
        {"only staff", {{"b", "Bora", "employee"}, {"a", "Ahmet", "employee"}}, {"Ahmet (Staff)", "Bora (Staff)"}},
        {"only admins", {{"m", "Mert", "admin"}, {"", "", "admin"}}, {"Y\xC3\xB6netici (Admin)", "Mert (Admin)"}},
        {"a capital role and a nameless staff row",
         {{"k", "Kemal", "Admin"}, {"", "", "employee"}, {"z", "Zeki", "admin"}, {"p", "", "admin"}},
         {"p (Admin)", "Zeki (Admin)", "---", " (Staff)", "Kemal (Staff)"}},
    };
    for (const Case& c : cases) {
        // A new profile for each case keeps the users of earlier cases out of the list.
        auto d = dialog(profile_with(c.users));
        EXPECT_EQ(entries(*d), c.shown) << c.name;
        EXPECT_EQ(d->user_combo->currentIndex(), 0) << c.name;
    }
}

TEST_F(UserLoginDialogTest, LoginWithAnEmptyListSaysNoUserWasChosen) {
    // No users are given and the default admin is switched off, which leaves the combo box empty.
    auto d = dialog(profile_with({}));
    EXPECT_EQ(d->user_combo->count(), 0);
    d->verify_and_accept();
    expect_one_box("warning", "Hata", "Kullanici secilmedi.");
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(UserLoginDialogTest, AWrongPasswordEmptiesTheFieldAndKeepsTheUser) {
    // The password typed below belongs to Ali, while Can is the one chosen. A check against the
    // wrong row, or against all users, would let it pass.
    const std::string id = profile_with({{"ali", "Ali", "employee", auth::AuthRepository::hash_password("s1")},
                                         {"can", "Can", "employee", auth::AuthRepository::hash_password("s2")}});
    auto d = dialog(id);
    // Both users are staff, so there is no separator and index 1 is Can.
    d->user_combo->setCurrentIndex(1);
    d->pass_edit->setText("s1");
    varnek::test::LogCapture log;
    d->verify_and_accept();
    expect_one_box("warning", "Hata", "Sifre yanlis!");
    EXPECT_TRUE(d->pass_edit->text().isEmpty());
    EXPECT_EQ(d->user_combo->currentIndex(), 1);
    EXPECT_NE(d->result(), QDialog::Accepted);
    // The log may name the user who failed but must not contain what was typed.
    EXPECT_TRUE(log.any_contains("can"));
    EXPECT_FALSE(log.any_contains("s1"));
}

TEST_F(UserLoginDialogTest, TheLonePasswordlessAdminPassesWithNothingUntilStaffExists) {
    const std::string id = profile_with({}, /*keep_default_admin=*/true);
    auto d = dialog(id);
    // Nothing is typed: the default admin is the only user and has no password, which is the one
    // case where an empty field is enough.
    d->verify_and_accept();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->current_user().get("permissions"), Value("ALL"));

    db().execute(
        "INSERT INTO users (id, profile_id, username, full_name, password_hash, role) "
        "VALUES (UUID(), %s, 'ali', 'Ali', %s, 'employee')",
        {id, auth::AuthRepository::hash_password("s1")});
    // A new dialog is built after the insert, so it starts from the changed user list. The admin
    // still comes first and is chosen, and now the same empty field is refused.
    auto again = dialog(id);
    again->verify_and_accept();
    expect_one_box("warning", "Hata", "Sifre yanlis!");
}

TEST_F(UserLoginDialogTest, AnAdminOfAProtectedProfilePassesBothChecksAndGetsEveryRight) {
    const std::string id = profile_with({}, /*keep_default_admin=*/true);
    lock_profile(id, "patron");
    auto d = dialog(id);
    // The failed attempt and the good one use the same dialog, which shows that a refusal leaves
    // it usable. The password that counts is the one set on the profile.
    d->pass_edit->setText("yanlis");
    d->verify_and_accept();
    EXPECT_NE(d->result(), QDialog::Accepted);
    d->pass_edit->setText("patron");
    d->verify_and_accept();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const Map user = d->current_user();
    EXPECT_EQ(user.get("role"), Value("admin"));
    EXPECT_EQ(user.get("permissions"), Value("ALL"));
    // For an admin the scopes are null, which is not the same as the empty list a staff member
    // gets when no target is assigned.
    for (const char* key : {"allowed_depots", "allowed_cash_accounts", "allowed_card_accounts"})
        EXPECT_TRUE(user.get(key).is_null()) << key;
}

TEST_F(UserLoginDialogTest, ALegacyDigestPassesOnceAndIsReplacedAndStaffGetTheirScopes) {
    // The old form of a stored password: 32 hex digits without a salt. It contains no "$", which
    // the check further down relies on.
    const std::string md5 =
        QCryptographicHash::hash("eski", QCryptographicHash::Md5).toHex().toStdString();
    const std::string id = profile_with({{"ali", "Ali Veli", "employee", md5}});
    const std::string user_id = id_of(id, "ali");
    db().execute("INSERT INTO user_permissions (user_id, permission_code) VALUES (%s, 'perm_add_income')", {user_id});
    db().execute("INSERT INTO user_access_scopes (user_id, scope_type, target_id) VALUES (%s, 'cash_account', 'k1')",
                 {user_id});
    auto d = dialog(id);
    d->pass_edit->setText("eski");
    d->verify_and_accept();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    const std::string stored =
        db().fetch_one("SELECT password_hash FROM users WHERE id = %s", {user_id})->get("password_hash").to_text();
    // A "$" can only come from the new format, so finding it shows that the login has replaced the
    // digest. The next check makes sure the new hash still belongs to the same password.
    EXPECT_NE(stored.find('$'), std::string::npos);
    EXPECT_TRUE(auth::AuthRepository::verify_pbkdf2_hash("eski", stored));
    const Map user = d->current_user();
    EXPECT_EQ(user.get("username"), Value("ali"));
    EXPECT_EQ(user.get("name"), Value("Ali Veli"));
    EXPECT_EQ(user.get("permissions"), Value(List{Value("perm_add_income")}));
    // No depot was assigned, so the list is empty and not null, while the cash account inserted
    // above comes through as a list of one.
    EXPECT_EQ(user.get("allowed_depots"), Value(List{}));
    EXPECT_EQ(user.get("allowed_cash_accounts"), Value(List{Value("k1")}));
}

TEST_F(UserLoginDialogTest, TheDialogIsStyledFromTheProfilesTheme) {
    const std::string id = profile_with({}, true);
    auto d = dialog(id);
    EXPECT_EQ(d->windowTitle(), "User Login");
    EXPECT_EQ(d->minimumWidth(), 520);
    // The dialog background is the theme's #F1F8E9 with its brightness divided by 1.7, so the
    // strongest channel falls from 248 to about 146. Finding that colour in the style sheet shows
    // that the theme was applied.
    EXPECT_NE(d->styleSheet().indexOf(QColor("#F1F8E9").darker(170).name()), -1);
    EXPECT_EQ(d->login_button->text(), "Login");
    EXPECT_TRUE(d->login_button->isDefault());
}

// ---- the colours ------------------------------------------------------------------

using ColourThemes = std::map<std::string, config::ColourMap>;

// The factor is a percentage: 115 means 1.15 times as bright. Expected values go through QColor as
// well, so rounding does not have to be worked out by hand.
std::string lighter(const char* c, int f) { return QColor(c).lighter(f).name().toStdString(); }
std::string darker(const char* c, int f) { return QColor(c).darker(f).name().toStdString(); }

TEST(LoginColours, DarkAndLightThemesTakeTheirBranches) {
    // With a dark background the dialog and the secondary buttons are made lighter than the
    // theme's colour. The light theme below goes the other way and darkens them.
    const LoginPalette dark = login_palette(login_theme_colours("Modern Dark Gold", {}));
    EXPECT_EQ(dark.dialog_bg, lighter("#212121", 115));
    EXPECT_EQ(dark.button_secondary_bg, lighter("#212121", 120));
    EXPECT_EQ(dark.button_secondary_hover, lighter("#212121", 135));
    EXPECT_EQ(dark.card_start, darker("#D4AF37", 185));  // the gold is light
    EXPECT_EQ(dark.field_border, lighter("#4F4F4F", 145));

    // The blanks around the name are deliberate: the lookup has to find the theme in spite of
    // them.
    const LoginPalette green = login_palette(login_theme_colours("  Green Harmony ", {}));
    EXPECT_EQ(green.dialog_bg, darker("#F1F8E9", 170));
    EXPECT_EQ(green.button_secondary_bg, darker("#F1F8E9", 145));
    // This primary colour is already dark, so the card is darkened by 120 only, against 185 for
    // the gold above.
    EXPECT_EQ(green.card_start, darker("#285430", 120));
    // Derived from the finished card colour and not from the theme, so a change to card_start
    // moves this value too.
    EXPECT_EQ(green.focus_bg, QColor(QString::fromStdString(green.card_start)).lighter(115).name().toStdString());
    // White cannot get any lighter, so the expected value is still #ffffff.
    EXPECT_EQ(green.muted_text, lighter("#FFFFFF", 115));
}

TEST(LoginColours, UnknownNamesCustomThemesAndMissingKeys) {
    const auto green = login_theme_colours("Green Harmony", {});
    EXPECT_EQ(login_theme_colours("Yok Boyle Tema", {}), green);
    EXPECT_EQ(login_theme_colours("", {}), green);
    // A custom theme with the name of a built-in one takes precedence. It sets just two keys,
    // which leaves the others to the fallbacks checked below.
    const ColourThemes custom{{"Green Harmony", {{"primary", "#112233"}, {"background", "#202020"}}}};
    const LoginPalette p = login_palette(login_theme_colours("Green Harmony", custom));
    EXPECT_EQ(p.primary, "#112233");
    EXPECT_EQ(p.danger, "#d32f2f");  // no danger key: the fallback
    // Follows the fallback one step further, to the rule for a pressed button in the finished
    // style sheet.
    EXPECT_NE(login_style_sheet(p).find("QPushButton:pressed { background-color: #d32f2f; }"), std::string::npos);
    EXPECT_EQ(p.secondary, "#5f8d4e");
}

// Works on the file in the application's data directory that the loader itself reads. The first
// test counts on there being no file at the start, so TearDown has to remove it.
class CustomThemesFile : public ::testing::Test {
protected:
    void write(const std::string& text) {
        // Opening the stream cuts off earlier content, so a test can write several times. The
        // temporary is closed at the end of the statement, before the loader reads the file.
        std::ofstream(file_, std::ios::binary) << text;
    }
    void TearDown() override { std::filesystem::remove(file_); }
    const std::filesystem::path file_ =
        std::filesystem::path(config::get_app_data_directory()) / config::CUSTOM_THEMES_FILE;
};

TEST_F(CustomThemesFile, AnArrayOrBrokenJsonGivesNoCustomThemes) {
    EXPECT_TRUE(_load_custom_themes().empty());  // no file
    // Valid JSON of the wrong shape: there are no themes, but it is not reported as a read error
    // either.
    write("[1, 2]");
    {
        // The inner block ends this capture before the next one is set up for the broken file.
        varnek::test::LogCapture log;
        EXPECT_TRUE(_load_custom_themes().empty());
        EXPECT_FALSE(log.any_contains("Custom theme file could not be read"));
    }
    // The text stops in the middle of an object, so parsing fails.
    write("{\"Koyu\": {\"primary\": ");
    varnek::test::LogCapture log;
    EXPECT_TRUE(_load_custom_themes().empty());
    int lines = 0;
    // Counts the error records that start with the fixed text; what follows is the parser's
    // message. The total must be 1, so one failed read is reported once.
    for (const auto& r : log.records())
        lines += r.level == LogLevel::Error && r.message.rfind("Custom theme file could not be read: ", 0) == 0;
    EXPECT_EQ(lines, 1);
}

TEST_F(CustomThemesFile, AnEntryThatIsNotAColourMapCountsAsEmpty) {
    write("{\"Gece\": {\"primary\": \"#000011\"}, \"Bozuk\": [\"#fff\"], \"Karisik\": {\"primary\": 5}}");
    const auto themes = _load_custom_themes();
    // Entries that cannot be used keep their place with an empty map, which is why all three names
    // are still there. A single value that is no string, as in "Karisik", empties the whole entry.
    ASSERT_EQ(themes.size(), 3u);
    EXPECT_EQ(themes.at("Gece"), (config::ColourMap{{"primary", "#000011"}}));
    EXPECT_TRUE(themes.at("Bozuk").empty());
    EXPECT_TRUE(themes.at("Karisik").empty());
    // An empty map still gives a full palette: the primary colour falls back to #285430, the one
    // Green Harmony uses.
    EXPECT_EQ(login_palette(themes.at("Bozuk")).primary, "#285430");
}

}  // namespace
}  // namespace varnek::app::test
