// The Security, Personnel and User sub-tabs placed into the settings page:
// their widgets stored on the page under the names other code reads, and
// their buttons running the window's steps.

#include <QListWidget>

#include "ui/app/cloud_session.h"
#include "ui/host/page_set.h"
#include "ui/settings/account_tabs.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_screen.h"

namespace varnek::ui {

std::function<void()> SettingsScreen::step_action(Step step) {
    return [this, step] {
        guarded(std::string("Settings action failed: ") + step_name(step), [&] { host_.shell.pages().run(step); });
    };
}

void SettingsScreen::build_security_tab() {
    SettingsPage& p = page();
    const SecurityTab tab = ui::build_security_tab(host_.shell, host_.services.settings_manager,
                                                   step_action(Step::change_profile_name),
                                                   step_action(Step::export_current_profile));
    tab.page->setParent(&p);
    p.security_settings_tab = tab.page;
    p.profile_name_display = tab.profile_name_display;
    p.password_edit = tab.password_edit;
}

void SettingsScreen::build_personnel_tab() {
    SettingsPage& p = page();
    StaffActions actions;
    // The window's refresh finds the list by name, so the page holds it
    // before the first fill.
    actions.refresh = [this, &p](QListWidget& list) {
        p.emp_list = &list;
        PageSet& pages = host_.shell.pages();
        if (pages.provides(Step::refresh_employee_list)) pages.run(Step::refresh_employee_list);
    };
    actions.add = step_action(Step::add_employee);
    actions.edit = step_action(Step::edit_employee);
    actions.remove = step_action(Step::delete_employee);
    const PersonnelTab tab = ui::build_personnel_tab(host_.shell, actions);
    tab.page->setParent(&p);
    p.staff_settings_tab = tab.page;
    p.staff_group = tab.staff_group;
    p.emp_list = tab.emp_list;
    p.add_staff_btn = tab.add_staff_btn;
    p.edit_staff_btn = tab.edit_staff_btn;
    p.del_staff_btn = tab.del_staff_btn;
}

void SettingsScreen::build_user_tab() {
    SettingsPage& p = page();
    // The tab reads the account through a session of its own.
    const std::unique_ptr<app::CloudAccountSession> session = app::cloud_session_factory()();
    const UserTab tab = ui::build_user_tab(host_.shell, *session, step_action(Step::logout_current_user));
    tab.page->setParent(&p);
    p.user_settings_tab = tab.page;
    p.current_username_display = tab.current_username_display;
    p.current_email_display = tab.current_email_display;
    p.current_phone_display = tab.current_phone_display;
    p.logout_user_btn = tab.logout_user_btn;
}

}  // namespace varnek::ui
