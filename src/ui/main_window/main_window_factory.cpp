/*
 * Creates the main window from the run loop's request and reapplies the theme to such a window
 * later.
 */
#include "ui/main_window/main_window_factory.h"

#include "ui/main_window/main_window.h"

namespace varnek::ui {

QMainWindow* make_main_window(const app::MainWindowRequest& request) {
    return new VaridorAzazuZav(request.profile_file_path, request.profile_name, request.user_data,
                               request.data_manager, request.settings_manager, request.tenant_manager,
                               request.is_boss_mode);
}

void apply_main_window_theme(QMainWindow& window) {
    // The cast yields null for any other window class; a missing theme manager also means nothing
    // happens.
    if (auto* w = qobject_cast<VaridorAzazuZav*>(&window); w && w->theme_manager) w->theme_manager->apply_theme();
}

}  // namespace varnek::ui
