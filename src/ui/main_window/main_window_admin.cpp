// The window's side of the administration actions: what they apply to the
// running window after a save, a staff change or a new logo.

#include <set>

#include "ui/admin/admin_manager.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {
namespace {

class WindowAdmin : public AdminWindow {
public:
    explicit WindowAdmin(VaridorAzazuZav& w) : w_(w) {}

    std::string current_lang_code() const override { return w_.current_lang_code; }
    void set_display_currency(const std::string& code) override { w_.display_currency_ = code; }
    void _apply_tab_position() override { w_._apply_tab_position(); }
    void apply_theme() override { w_.apply_theme(); }
    void _apply_staff_creation_guard(bool) override { not_built("_apply_staff_creation_guard"); }
    void refresh_staff_list() override { w_.refresh_staff_table(); }
    void _open_profile_security_settings() override { not_built("_open_profile_security_settings"); }
    void _update_app_logo() override { not_built("_update_app_logo"); }

private:
    // The settings tabs that provide these come later; said once each.
    void not_built(const char* name) {
        if (warned_.insert(name).second) main_window_logger().warning(std::string("No handler yet: ") + name);
    }

    VaridorAzazuZav& w_;
    std::set<std::string> warned_;
};

}  // namespace

void VaridorAzazuZav::_create_admin_manager() {
    admin_window_ = std::make_unique<WindowAdmin>(*this);
    admin_manager = std::make_unique<AdminManager>(*screen_host, *admin_window_);
    // The settings page's Save and logo buttons run these.
    register_ui_step(Step::save_and_apply_settings, [this](const List&) { admin_manager->_save_and_apply_settings(); });
    register_ui_step(Step::select_and_update_logo, [this](const List&) { admin_manager->_select_and_update_logo(); });
    register_ui_step(Step::restore_backup_logo, [this](const List&) { admin_manager->_restore_backup_logo(); });
}

}  // namespace varnek::ui
