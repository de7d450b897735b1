#pragma once
// The administration component of the main window: the actions behind the
// settings screen's buttons. Saving the settings screen (each key stored on
// its own with its change event, the profile password set or cleared, what
// can be applied applied), adding, editing and deleting staff, manual
// backups and restoring one, and replacing the shop logo.
//
// Every action first checks that the signed-in user is an admin, whatever
// the screen has enabled, and otherwise refuses with "Yetki Hatası".
// Actions run on the GUI thread and report in modal boxes (through the
// prompter) over the window; none lets an error out.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"
#include "ui/admin/backup_service.h"
#include "ui/host/screen_host.h"

class QWidget;

namespace varnek::auth {
class AuthRepository;
}
namespace varnek::db {
class BaseDBAdapter;
class SettingsManager;
}  // namespace varnek::db

namespace varnek::ui {

// What the actions need of the main window beyond the screens' shell.
class AdminWindow {
public:
    virtual ~AdminWindow() = default;
    // The language code the window was built with.
    virtual std::string current_lang_code() const = 0;
    virtual void set_display_currency(const std::string& code) = 0;
    virtual void _apply_tab_position() = 0;
    // Restyles the application from the stored theme.
    virtual void apply_theme() = 0;
    virtual void _apply_staff_creation_guard(bool show_dialog) = 0;
    // Refills the Personnel tab's staff list.
    virtual void refresh_staff_list() = 0;
    // The settings category, its Security sub-tab, the focus in the
    // profile password field.
    virtual void _open_profile_security_settings() = 0;
    // Reloads the logo into the dashboard and the settings preview.
    virtual void _update_app_logo() = 0;
    // Makes that page the current main tab when it is one.
    virtual void show_main_page(QWidget* page) = 0;
    // The window's own name of the open profile, after a rename.
    virtual void set_profile_name(const std::string& name) = 0;
    // Stops the window's timers and workers, hides it and ends the event
    // loop with the code; `logging_out` lets the close go unasked.
    virtual void leave(int exit_code, bool logging_out) = 0;
};

class AdminManager {
public:
    // The profile is the host's; the repository is the component's own
    // (its construction brings the profile's users in order once more).
    AdminManager(ScreenHost& host, AdminWindow& window, std::unique_ptr<BackupService> backup = nullptr);
    ~AdminManager();

    Shell& main_app;
    AdminWindow& window;
    db::SettingsManager& settings_manager;
    db::BaseDBAdapter& db;
    std::string profile_id;
    std::unique_ptr<auth::AuthRepository> auth_repo;
    std::unique_ptr<BackupService> backup_service;

    // --- hooks the screens and tests replace --------------------------------
    // The settings screen's widget of that name, or null when the window
    // has none (default: the shell's pages).
    std::function<QWidget*(const std::string& name)> settings_widget;
    // One existing file to open, "" when cancelled (default: Qt's dialog).
    std::function<std::string(QWidget* parent, const std::string& title, const std::string& folder,
                              const std::string& filter)>
        open_file_name;
    // The profiles to back up, at least one, in list order; none when
    // cancelled (default: the backup profile picker, whose failed profile
    // query leaves this hook for the action's "Hata" box).
    std::function<std::optional<std::vector<std::string>>(db::BaseDBAdapter& db, const std::string& current,
                                                           QWidget* parent)>
        backup_profile_picker;

    // --- staff guard ----------------------------------------------------------
    bool has_admin_password(const std::string& profile_id = {});
    void _show_staff_creation_blocked_dialog();

    // --- the actions ------------------------------------------------------------
    void _save_and_apply_settings();
    void _add_employee();
    void _edit_employee();
    void _delete_employee();
    void _export_current_profile();
    void _backup_manual_download();
    void _restore_backup_from_file();
    void _select_and_update_logo();
    void _restore_backup_logo();

    // The user name of a new staff member of that display name: blanks
    // removed, lower-cased without Turkish rules, "_" and four hex digits
    // when a live user has it; cut to fit the 50-character column.
    std::string derive_username(const std::string& name);

private:
    bool require_admin();
    // Runs an action; an error it lets out is logged and shown in "Hata".
    void guarded(const char* what, const std::function<void()>& action);
    void save_settings();
    void apply_password_field();
    // False after the prompt was cancelled or answered wrong.
    bool confirm_other_profile_passwords(const std::vector<std::string>& ids);
    std::string selected_employee_id();
    void write_staff(const char* done, const char* failed, const std::function<void()>& write);
    QWidget* parent() { return main_app.window(); }

    ScreenHost& host_;
};

}  // namespace varnek::ui
