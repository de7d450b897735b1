#pragma once
// The window's handlers around the Security, Personnel and User tabs of
// the settings: renaming the open profile, reloading the shop logo, the
// staff list and the staff-creation guard (no staff while the profile has
// no admin password), the way to the profile password field, and leaving
// the window by signing the cloud account out or switching profile.
//
// Widgets are looked up by name through the administration component's
// lookup, so a page that lacks one is simply skipped.

#include <functional>
#include <memory>
#include <string>

#include "ui/admin/admin_manager.h"
#include "ui/app/cloud_session.h"

class QWidget;

namespace varnek::ui {

class AdminScreens {
public:
    AdminScreens(ScreenHost& host, AdminManager& admin, AdminWindow& window);

    // The cloud session the sign-out tells (default: the process factory).
    std::function<std::unique_ptr<app::CloudAccountSession>()> cloud_session;

    void _change_profile_name();
    void _update_app_logo();
    void _refresh_employee_list();
    // True when staff may be managed (or the user is no admin, or the page
    // has no staff buttons); false after disabling the staff controls.
    bool _apply_staff_creation_guard(bool show_dialog = false);
    void _on_settings_tabs_changed(int index);
    void _open_profile_security_settings();
    void _logout_current_user();
    void _switch_profile();

private:
    QWidget* widget(const std::string& name) const { return admin_.settings_widget(name); }

    ScreenHost& host_;
    AdminManager& admin_;
    AdminWindow& window_;
};

}  // namespace varnek::ui
