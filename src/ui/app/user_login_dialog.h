#pragma once
// The login of a store profile: the person at the counter picks a user of
// the profile (admins first) and types one password. The user repository
// checks it against the user's own hash and, for an admin of a profile with
// a profile password, against that password too; the dialog adds no check
// of its own. On acceptance the selected_* results hold the user: "ALL" and
// no scope lists (no restriction) for an admin, the stored permission keys
// and scope lists for staff.
//
// The dialog has a style sheet of its own, derived from the profile's
// colour theme (ui/app/login_style.h). A failed attempt is logged with the
// user name only, never with what was typed.

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "core/config/language.h"
#include "core/value.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace varnek::db {
class BaseDBAdapter;
class SettingsManager;
}  // namespace varnek::db
namespace varnek::auth {
class AuthRepository;
}

namespace varnek::app {

class UserLoginDialog : public QDialog {
    Q_OBJECT
public:
    UserLoginDialog(db::SettingsManager& settings_manager, config::SafeLangDict lang, QWidget* parent = nullptr);
    ~UserLoginDialog() override;

    // The slot of the Login button and of Return in the password field:
    // accepts only after the checks pass; otherwise the dialog stays open.
    void verify_and_accept();

    db::SettingsManager& sm;
    db::BaseDBAdapter& db;
    std::string profile_id;
    std::unique_ptr<auth::AuthRepository> auth_repo;
    config::SafeLangDict lang;

    // Set by a successful login only (the role and names also by an admin
    // who then fails the profile password, unread then).
    std::optional<std::string> selected_username;
    Value selected_user_role;
    Value selected_user_name;
    // "ALL" for an admin, else the list of permission keys.
    Value selected_user_permissions;
    // None for an admin (every depot and account), else the ids.
    std::optional<List> selected_allowed_depots = List{};
    std::optional<List> selected_allowed_cash = List{};
    std::optional<List> selected_allowed_card = List{};

    QComboBox* user_combo = nullptr;
    QLineEdit* pass_edit = nullptr;
    QPushButton* login_button = nullptr;
    QPushButton* cancel_button = nullptr;

    // The current_user map of the accepted dialog; a scope list the dialog
    // did not set is an empty list, an admin's none.
    Map current_user() const;

private:
    void fill_users();
    void _apply_styles();
    void refuse_password(const std::string& user_id);
    void guarded_verify();
};

// Runs the dialog modally: the current_user map, or none when not accepted.
std::optional<Map> run_user_login(db::SettingsManager& settings_manager, const config::SafeLangDict& lang);

}  // namespace varnek::app
