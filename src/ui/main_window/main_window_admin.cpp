// The window's side of the administration actions and of the settings
// screens around the profile: what they apply to the running window after
// a save, a staff change, a rename or a new logo, and how it is left.

#include <QCoreApplication>
#include <QTabWidget>
#include <functional>
#include <utility>

#include "ui/admin/admin_manager.h"
#include "ui/admin/admin_screens.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {
namespace {

// Adapter through which AdminManager and AdminScreens act on the running window without holding it
// themselves. Most calls write a member of the window or forward to it, while some go on to
// admin_screens, which is how the manager reaches the screens it is created before.
class WindowAdmin : public AdminWindow {
public:
    explicit WindowAdmin(VaridorAzazuZav& w) : w_(w) {}

    std::string current_lang_code() const override { return w_.current_lang_code; }
    void set_display_currency(const std::string& code) override { w_.display_currency_ = code; }
    void _apply_tab_position() override { w_._apply_tab_position(); }
    void apply_theme() override { w_.apply_theme(); }
    // admin_screens is dereferenced unchecked and is the last object _create_admin_manager makes,
    // so this must not be called while the manager is still being constructed.
    void _apply_staff_creation_guard(bool show_dialog) override {
        w_.admin_screens->_apply_staff_creation_guard(show_dialog);
    }
    void refresh_staff_list() override { w_.refresh_staff_table(); }
    void _open_profile_security_settings() override { w_.admin_screens->_open_profile_security_settings(); }
    void _update_app_logo() override { w_.admin_screens->_update_app_logo(); }
    void show_main_page(QWidget* page) override {
        if (!w_.tabs) return;
        // indexOf gives -1 for a page that is not a direct tab, and the current tab then stays
        // selected.
        if (const int index = w_.tabs->indexOf(page); index != -1) w_.tabs->setCurrentIndex(index);
    }
    void set_profile_name(const std::string& name) override { w_.profile_name_ = name; }
    void leave(int exit_code, bool logging_out) override {
        // Raised before the services stop, so code that runs during the shutdown can already see a
        // logout. A plain exit leaves the flag as it was.
        if (logging_out) w_._is_logging_out = true;
        w_._shutdown_runtime_services();
        w_.hide();
        // Only tells the event loop to end with this code; control still returns to the caller
        // afterwards.
        QCoreApplication::exit(exit_code);
    }

private:
    // Not owned: the window owns this adapter through admin_window_.
    VaridorAzazuZav& w_;
};

}  // namespace

// The order matters: the manager takes a reference to the adapter, and the screens take references
// to both. The steps capture only the window and look the objects up when they run.
void VaridorAzazuZav::_create_admin_manager() {
    admin_window_ = std::make_unique<WindowAdmin>(*this);
    admin_manager = std::make_unique<AdminManager>(*screen_host, *admin_window_);
    // The settings page's Save and logo buttons run these.
    register_ui_step(Step::save_and_apply_settings, [this](const List&) { admin_manager->_save_and_apply_settings(); });
    register_ui_step(Step::select_and_update_logo, [this](const List&) { admin_manager->_select_and_update_logo(); });
    register_ui_step(Step::restore_backup_logo, [this](const List&) { admin_manager->_restore_backup_logo(); });
    admin_screens = std::make_unique<AdminScreens>(*screen_host, *admin_manager, *admin_window_);
    // The Security, Personnel and User sub-tabs run these.
    const std::pair<Step, std::function<void()>> account_steps[] = {
        {Step::refresh_employee_list, [this] { admin_screens->_refresh_employee_list(); }},
        {Step::change_profile_name, [this] { admin_screens->_change_profile_name(); }},
        {Step::export_current_profile, [this] { admin_manager->_export_current_profile(); }},
        {Step::add_employee, [this] { admin_manager->_add_employee(); }},
        {Step::edit_employee, [this] { admin_manager->_edit_employee(); }},
        {Step::delete_employee, [this] { admin_manager->_delete_employee(); }},
        {Step::logout_current_user, [this] { admin_screens->_logout_current_user(); }},
    };
    // The table is local to this function, so each step keeps its own copy of the function. The
    // wrapper drops the step's arguments, which none of these actions takes.
    for (const auto& [step, run] : account_steps) register_ui_step(step, [run](const List&) { run(); });
    // The caller must pass the index of the newly shown tab as the first argument.
    register_ui_step(Step::on_settings_tabs_changed,
                     [this](const List& args) { admin_screens->_on_settings_tabs_changed(int(args.at(0).as_int())); });
    // The first argument decides whether the guard may show its dialog.
    register_ui_step(Step::apply_staff_creation_guard,
                     [this](const List& args) { admin_screens->_apply_staff_creation_guard(args.at(0).truthy()); });
}

}  // namespace varnek::ui
