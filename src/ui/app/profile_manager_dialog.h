#pragma once
// The first window of a run: the active store profiles, to start one,
// create one, delete one, or open the read-only all-branches view once the
// password of every locked profile has been given.

#include <QDialog>

#include "core/config/language.h"
#include "core/value.h"

class QDialogButtonBox;
class QListWidget;
class QPushButton;

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::app {

class ProfileManagerDialog : public QDialog {
    Q_OBJECT
public:
    ProfileManagerDialog(config::SafeLangDict lang, db::BaseDBAdapter& db, QWidget* parent = nullptr);

    void load_profiles_list();
    void create_new_profile();
    void delete_selected_profile();
    void start_boss_mode();
    // Starts the current row's profile (the start button, a double click).
    void accept() override;

    // Null until accepted. A single profile: its id and its name (texts).
    // The all-branches view: the list of ids in list order, and the map
    // from id to name; a list in selected_profile_id marks that view.
    Value selected_profile_id;
    Value selected_profile_name;

    config::SafeLangDict lang;
    db::BaseDBAdapter* db;
    QListWidget* list_widget = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* new_button = nullptr;
    QPushButton* boss_button = nullptr;
    QPushButton* delete_button = nullptr;

private:
    // The text of a key that has no default: a missing key shows as itself.
    std::string key_text(const std::string& key) const;
};

}  // namespace varnek::app
