#pragma once
// A modal window over the store profiles of the local database, for any
// screen that needs one: the active profiles by name, creating a profile
// (with its default settings and admin user) and deleting one with all it
// owns, and the chosen profile's id and name handed back on OK. Deleting a
// profile under a profile password needs that password after the
// confirmation. The profile selection at start-up is a dialog of its own
// (app::ProfileManagerDialog).

#include <QDialog>
#include <optional>
#include <string>

#include "core/config/language.h"

class QDialogButtonBox;
class QListWidget;
class QPushButton;

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::ui {

class ProfileManagerDialog : public QDialog {
    Q_OBJECT
public:
    ProfileManagerDialog(config::SafeLangDict lang, db::BaseDBAdapter& db, QWidget* parent = nullptr);

    // Refills the list; a failure is logged and shown, and keeps what was
    // listed before it and the OK button's state.
    void load_profiles_list();
    void create_new_profile();
    void delete_selected_profile();
    // Hands back the current item's profile; without one it warns and
    // stays open.
    void accept() override;

    // None until the dialog is accepted.
    std::optional<std::string> selected_profile_id;
    std::optional<std::string> selected_profile_name;

    config::SafeLangDict lang;
    db::BaseDBAdapter& db;
    QListWidget* list_widget = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* new_button = nullptr;
    QPushButton* delete_button = nullptr;

private:
    // False when the profile has a password and it was not given rightly.
    bool profile_password_given(const std::string& id, const std::string& name);
};

}  // namespace varnek::ui
