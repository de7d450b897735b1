#pragma once
// The least login of a store profile until the login subsystem's own dialog
// lands: pick an active user, type the password, and the user repository
// checks it. On acceptance the selected_* results hold the user.

#include <QDialog>
#include <optional>

#include "core/config/language.h"
#include "core/value.h"

class QComboBox;
class QLineEdit;

namespace varnek::db {
class SettingsManager;
}
namespace varnek::auth {
class AuthRepository;
}

namespace varnek::app {

class UserLoginDialog : public QDialog {
    Q_OBJECT
public:
    UserLoginDialog(db::SettingsManager& settings_manager, config::SafeLangDict lang, QWidget* parent = nullptr);
    ~UserLoginDialog() override;

    // Checks the typed password of the chosen user; stays open on a wrong one.
    void accept() override;

    std::string selected_username;
    Value selected_user_role;
    Value selected_user_name;
    Value selected_user_permissions;
    List selected_allowed_depots;
    List selected_allowed_cash;
    List selected_allowed_card;

    QComboBox* user_combo = nullptr;
    QLineEdit* password_edit = nullptr;

    // The current_user map of the accepted dialog.
    Map current_user() const;

private:
    std::unique_ptr<auth::AuthRepository> repo_;
    Rows users_;
    config::SafeLangDict lang_;
};

// Runs the dialog modally: the current_user map, or none when not accepted.
std::optional<Map> run_user_login(db::SettingsManager& settings_manager, const config::SafeLangDict& lang);

}  // namespace varnek::app
