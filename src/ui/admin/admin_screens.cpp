/*
 * Carries out settings actions whose effects reach past one field, with every message going
 * through the host's shell. A handler typically asks or checks first, then changes stored state,
 * and only then touches the screen, so a refusal or an exception leaves the old display in place.
 * Widgets are fetched when a handler runs and tested for null, and no pointer to them is kept.
 * Opening the staff tab leads into the creation guard, which asks the administration component
 * about the password and switches the staff controls. Signing out and switching profile both end
 * in the window's leave call and differ in exit code.
 */
#include "ui/admin/admin_screens.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <filesystem>

#include "core/auth/auth_repository.h"
#include "core/config/app_config.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/text.h"
#include "modules/admin/profile_rename.h"
#include "ui/app/run_loop.h"

namespace varnek::ui {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

AdminScreens::AdminScreens(ScreenHost& host, AdminManager& admin, AdminWindow& window)
    : host_(host), admin_(admin), window_(window) {
    // The lambda fetches the process factory at the moment of sign-out rather than here, so a
    // factory replaced after this object was built is still the one used.
    cloud_session = [] { return app::cloud_session_factory()(); };
}

// ---- profile name -------------------------------------------------------------------

void AdminScreens::_change_profile_name() {
    Shell& shell = host_.shell;
    // Taken as a copy because the success message quotes the old name after the rename has
    // replaced it everywhere else.
    const std::string old_name = shell.profile_name();
    const auto typed = shell.ask_text("Profil Ad\xC4\xB1 De\xC4\x9Fi\xC5\x9Ftir", "Yeni profil ad\xC4\xB1n\xC4\xB1 girin:",
                                      old_name);
    if (!typed) return;
    // Trimming comes before both tests, so " Shop " typed over "Shop" counts as unchanged and a
    // name of blanks counts as empty. Either case ends without a message.
    const std::string new_name = QString::fromStdString(*typed).trimmed().toStdString();
    if (new_name.empty() || new_name == old_name) return;
    try {
        admin::ProfileRenameService service(host_.services.data_manager);
        service.profile_id();
        if (service.name_taken(new_name)) {
            shell.show_warning("Uyar\xC4\xB1", "Bu isimde bir profil zaten mevcut.");
            return;
        }
        // The stored rename runs first. If it throws, the catch block reports it and the window,
        // the data manager and the title all keep the old name; updating them earlier would show a
        // name that was not stored.
        service.rename(new_name);
        window_.set_profile_name(new_name);
        host_.services.data_manager.set_profile_name(new_name);
        // The title is rebuilt whole, as "<app title> - [<new name>] - <user name>", because the
        // old name sits in its middle.
        shell.window()->setWindowTitle(qs(shell.lang()["app_title"].to_text() + " - [" + new_name + "] - " +
                                          shell.current_user().get("name").to_text()));
        if (auto* display = qobject_cast<QLineEdit*>(widget("profile_name_display"))) display->setText(qs(new_name));
        // The literal is split after \x9F because a hex escape takes in every hex digit that
        // follows, and the next letter "a" is one. Joining the pieces would change the character.
        shell.show_information("Ba\xC5\x9F" "ar\xC4\xB1l\xC4\xB1",
                               "Profil ad\xC4\xB1 '" + old_name + "' -> '" + new_name + "' olarak de\xC4\x9Fi\xC5\x9Ftirildi.");
    } catch (const std::exception& e) {
        config::logger().error(std::string("Profil ad\xC4\xB1 de\xC4\x9Fi\xC5\x9Ftirme hatas\xC4\xB1: ") + e.what());
        shell.show_critical("Hata", std::string("Profil ad\xC4\xB1 de\xC4\x9Fi\xC5\x9Ftirilemedi: ") + e.what());
    }
}

// ---- logo -------------------------------------------------------------------------------

void AdminScreens::_update_app_logo() {
    namespace fs = std::filesystem;
    std::string path = config::paths().logo_path;
    // With an error code, exists() reports a path it cannot examine as absent instead of throwing,
    // so the handler moves on to the bundled picture, or leaves the labels as they are when that
    // is absent too.
    std::error_code ec;
    if (!fs::exists(path, ec)) path = (fs::path(config::paths().resources_dir) / "varnek.png").string();
    if (!fs::exists(path, ec)) return;
    const QPixmap pixmap(qs(path));
    // The dashboard copy is fitted into the label's present size: a 400x200 logo in a 100x100
    // label becomes 100x50. It is not rescaled if the label grows later, whereas the preview gets
    // the picture at full size.
    if (auto* dashboard = qobject_cast<QLabel*>(widget("dashboard_logo_label")))
        dashboard->setPixmap(pixmap.scaled(dashboard->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (auto* preview = qobject_cast<QLabel*>(widget("logo_preview_label"))) preview->setPixmap(pixmap);
}

// ---- staff list and guard ---------------------------------------------------------------

void AdminScreens::_refresh_employee_list() {
    auto* list = qobject_cast<QListWidget*>(widget("emp_list"));
    if (!list) return;
    // Cleared before the users are read, so a second refresh does not double the rows. If the read
    // fails, the list stays empty and the error is only logged.
    list->clear();
    const config::SafeLangDict& lang = host_.shell.lang();
    try {
        for (const Row& user : admin_.auth_repo->get_all_users()) {
            std::string name = user.get("full_name").to_text();
            // Two spellings of the built-in name are swapped for the translated one in the label
            // only; the stored user is not changed.
            if (name == "Yonetici" || name == "Y\xC3\xB6netici") name = lang.text("default_admin_name", "Manager");
            const std::string role = user.get("role").to_text();
            // Passing the list as parent both appends the item and hands it over, so nothing here
            // deletes it. A role without a "role_..." text shows its raw stored value.
            auto* item = new QListWidgetItem(qs(name + " (" + lang.text("role_" + role, role) + ")"), list);
            // The row carries the user's id, since the label holds only name and role and two
            // users may share both.
            item->setData(Qt::UserRole, qs(user.get("id").to_text()));
            item->setIcon(host_.shell._get_icon(role == auth::kRoleAdmin ? "SP_ComputerIcon" : "SP_UserIcon"));
        }
    } catch (const std::exception& e) {
        config::logger().error(std::string("\xC3\xA7" "al\xC4\xB1\xC5\x9F" "an listesi yenilenirken hata: ") + e.what());
    }
}

bool AdminScreens::_apply_staff_creation_guard(bool show_dialog) {
    Shell& shell = host_.shell;
    if (shell.current_user().get("role").to_text() != auth::kRoleAdmin) return true;
    QWidget* add = widget("add_staff_btn");
    if (!add) return true;
    // The settings manager's profile id wins; the data manager's is used only when the first is
    // empty or blank.
    std::string profile_id = text::strip(host_.services.settings_manager.profile_id());
    if (profile_id.empty()) profile_id = host_.services.data_manager.profile_id();
    const bool allowed = admin_.has_admin_password(profile_id);
    const std::string blocked =
        shell.lang().text("staff_creation_blocked_no_admin_password",
                          "This profile has no admin password set.\nYou must set a profile password before adding staff.");
    // Runs in both directions: a later call with a password set enables the same controls again
    // and clears their tooltips. Controls missing from the page are null here and are passed over.
    for (QWidget* w : {add, widget("staff_list"), widget("edit_staff_btn"), widget("del_staff_btn")}) {
        if (!w) continue;
        w->setEnabled(allowed);
        w->setToolTip(allowed ? QString() : qs(blocked));
        if (!allowed) w->setAttribute(Qt::WA_AlwaysShowToolTips, true);
    }
    if (!allowed && show_dialog) admin_._show_staff_creation_blocked_dialog();
    return allowed;
}

void AdminScreens::_on_settings_tabs_changed(int index) {
    auto* tabs = qobject_cast<QTabWidget*>(widget("settings_tabs_widget"));
    QWidget* staff = widget("staff_settings_tab");
    if (!tabs || !staff) return;
    try {
        // The page is compared by pointer, not by position, so reordering the tabs does not
        // matter. An index of -1 yields a null page, which cannot equal the staff tab.
        if (tabs->widget(index) == staff) _apply_staff_creation_guard(true);
    } catch (const std::exception& e) {
        config::logger().warning(std::string("Personel sekmesi denetimi: ") + e.what());
    }
}

void AdminScreens::_open_profile_security_settings() {
    // Goes from the outside in: page, then tab, then field, so that the password field is on show
    // when it takes the focus.
    if (QWidget* page = widget("settings_category_widget")) window_.show_main_page(page);
    auto* tabs = qobject_cast<QTabWidget*>(widget("settings_tabs_widget"));
    QWidget* security = widget("security_settings_tab");
    if (tabs && security) tabs->setCurrentWidget(security);
    if (QWidget* field = widget("password_edit")) field->setFocus();
}

// ---- leaving the window ---------------------------------------------------------------------

void AdminScreens::_logout_current_user() {
    Shell& shell = host_.shell;
    if (!shell._show_confirm_dialog("Ana Kullan\xC4\xB1" "c\xC4\xB1 \xC3\x87\xC4\xB1k\xC4\xB1\xC5\x9F\xC4\xB1",
                                    "MySQL ana kullan\xC4\xB1" "c\xC4\xB1 oturumundan \xC3\xA7\xC4\xB1k\xC4\xB1ls\xC4\xB1n m\xC4\xB1?\n"
                                    "Uygulama yeniden a\xC3\xA7\xC4\xB1lacak ve ana giri\xC5\x9F ekran\xC4\xB1 gelecektir."))
        return;
    try {
        // The service is told before the window is left. If that throws, the user sees the reason
        // and stays signed in, so the program does not close on a session the server still counts
        // as open.
        cloud_session()->logout_current_desktop_session();
    } catch (const std::exception& e) {
        shell.show_warning("Cikis Tamamlanamadi",
                           std::string("Sunucuya masaustu cikisi bildirilemedi.\n\nDetay: ") + e.what());
        return;
    }
    window_.leave(app::kExitSignOut, true);
}

void AdminScreens::_switch_profile() {
    const config::SafeLangDict& lang = host_.shell.lang();
    if (!host_.shell._show_confirm_dialog(lang["switch_profile"].to_text(),
                                          lang["profile_switch_restart_confirm"].to_text()))
        return;
    // No cloud session is involved, so once confirmed there is no step that could hold the user
    // back.
    window_.leave(app::kExitSwitchProfile, false);
}

}  // namespace varnek::ui
