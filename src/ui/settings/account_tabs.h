#pragma once
// The Security, Personnel and User sub-tabs of the settings page: the open
// profile's name with its rename and export buttons and the profile
// password field; the staff list with its three buttons; the cloud account
// this installation is signed in to, with Log Out. Each builder makes its
// page and the widgets other code reads, wires the buttons to the actions
// given, and reads its values once.
//
// The password field never holds the password or its hash: "******" only
// marks that one is set (Save reads the field back).

#include <functional>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace varnek::db {
class SettingsManager;
}
namespace varnek::app {
class CloudAccountSession;
}

namespace varnek::ui {

class Shell;

struct SecurityTab {
    QWidget* page = nullptr;
    QLineEdit* profile_name_display = nullptr;
    QPushButton* change_profile_name_btn = nullptr;
    QPushButton* export_profile_btn = nullptr;
    QLineEdit* password_edit = nullptr;
};
SecurityTab build_security_tab(Shell& shell, const db::SettingsManager& settings, std::function<void()> rename,
                               std::function<void()> export_profile);

struct PersonnelTab {
    QWidget* page = nullptr;
    QGroupBox* staff_group = nullptr;
    // Also the guard's staff_list.
    QListWidget* emp_list = nullptr;
    QPushButton* add_staff_btn = nullptr;
    QPushButton* edit_staff_btn = nullptr;
    QPushButton* del_staff_btn = nullptr;
};
struct StaffActions {
    // Fills the list; run once, right after the list exists.
    std::function<void(QListWidget&)> refresh;
    std::function<void()> add, edit, remove;
};
PersonnelTab build_personnel_tab(Shell& shell, const StaffActions& actions);

struct UserTab {
    QWidget* page = nullptr;
    QLineEdit* current_username_display = nullptr;
    QLineEdit* current_email_display = nullptr;
    QLineEdit* current_phone_display = nullptr;
    QPushButton* logout_user_btn = nullptr;
};
// The account record is read once from `session`.
UserTab build_user_tab(Shell& shell, app::CloudAccountSession& session, std::function<void()> logout);

}  // namespace varnek::ui
