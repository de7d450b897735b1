// The Backup and Data Transfer sub-tabs placed into the settings page, and
// the handlers of a stored bundle's Download and Restore buttons.

#include <QDir>
#include <filesystem>

#include "core/db/data_manager.h"
#include "core/text.h"
#include "ui/admin/backup_service.h"
#include "ui/save_dialog.h"
#include "ui/settings/backup_tab.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_screen.h"

namespace varnek::ui {

// Connects the backup page to this screen's hooks and service, and supplies the click handlers for
// its stored bundles. Without a service the page is an empty widget, so the bundle handlers are
// connected only when there is one. The handlers capture this, so the screen must outlive the
// page's buttons, and the service must stay set as long as they can be clicked.
QWidget* SettingsScreen::build_backup_page() {
    SettingsPage& p = page();
    if (!backup_service) return new QWidget(&p);
    BackupTabActions actions;
    // Wraps a hook so that it runs through guarded under its own label, and so that an unset hook
    // makes the click do nothing. The hook is copied here; assigning another one later does not
    // reach a page already built.
    auto run = [this](const char* what, const std::function<void()>& hook) {
        return [this, what, hook] {
            if (hook) guarded(what, hook);
        };
    };
    actions.manual_backup = run("Manual backup failed", backup_manual_download);
    actions.restore_from_file = run("Restore from file failed", restore_backup_from_file);
    actions.make_download = [this](const std::string& fp) { return _make_download(fp); };
    actions.make_restore = [this](const std::string& fp) { return _make_restore(fp); };
    QWidget* tab = build_backup_tab(host_.shell, *backup_service, actions);
    tab->setParent(&p);
    return tab;
}

// Returns the handler for one bundle; the path is copied into it, and nothing is opened or read
// before the click.
std::function<void()> SettingsScreen::_make_download(const std::string& fp) {
    return [this, fp] {
        Shell& shell = host_.shell;
        // Only the file name of the bundle is kept: "/data/b/x.varnek" with the home "/home/u"
        // proposes "/home/u/x.varnek".
        const std::string proposed =
            (std::filesystem::path(QDir::homePath().toStdString()) / std::filesystem::path(fp).filename()).string();
        const std::string target = app_save_dialog().get_save_file_name(shell.window(), "Yede\xC4\x9Fi Kaydet",
                                                                        proposed, "Varnek Yedek (*.varnek)");
        // An empty path means no destination was chosen, so it ends without a message.
        if (target.empty()) return;
        try {
            copy_backup_file(fp, target);
        } catch (const std::exception& e) {
            shell.show_critical("Hata", std::string("Dosya kopyalanamad\xC4\xB1: ") + e.what());
            return;
        }
        shell.show_information("Ba\xC5\x9F" "ar\xC4\xB1l\xC4\xB1", "Yedek kopyaland\xC4\xB1:\n" + target);
    };
}

// Returns the handler that asks first, restores on a yes, and then reports one of three results:
// an exception, an answer without a true "ok", or success with the names of the new profiles.
std::function<void()> SettingsScreen::_make_restore(const std::string& fp) {
    return [this, fp] {
        Shell& shell = host_.shell;
        if (!shell._show_confirm_dialog("Onay",
                                        "Se\xC3\xA7ili yedek yeni profil(ler) olarak geri y\xC3\xBCklensin mi?\n"
                                        "Mevcut profiller etkilenmez."))
            return;
        Map result;
        try {
            result = backup_service->restore_backup_bundle(host_.services.data_manager.db(), fp);
        } catch (const BackupUnavailable& e) {
            // Handled ahead of the general case so that an unavailable backup shows as a warning
            // and not as an error.
            shell.show_warning("Kullan\xC4\xB1lam\xC4\xB1yor", e.what());
            return;
        } catch (const std::exception& e) {
            shell.show_critical("Hata", std::string("Yedek geri y\xC3\xBCklenemedi: ") + e.what());
            return;
        }
        if (!result.get("ok").truthy()) {
            shell.show_warning("Uyari", result.get("message").to_text());
            return;
        }
        std::vector<std::string> names;
        const Value& restored = result.get("restored_profiles");
        if (restored.is_list()) {
            for (const Value& entry : restored.as_list()) {
                if (!entry.is_map()) continue;
                const Value& name = entry.as_map().get("profile_name");
                // A profile without a name is listed by its id. Entries that are no maps, or whose
                // text is blank after stripping, are left out.
                const Value& chosen = name.truthy() ? name : entry.as_map().get("profile_id");
                const std::string text = text::strip(chosen.to_text());
                if (!text.empty()) names.push_back(text);
            }
        }
        std::string message = "Yedek geri y\xC3\xBCkleme tamamland\xC4\xB1.";
        // The heading appears only when there is a name to list; the restart hint below is added
        // either way.
        if (!names.empty()) {
            message += "\n\nEklenen Profiller:";
            for (const std::string& n : names) message += "\n" + n;
        }
        message += "\n\nYeni profiller i\xC3\xA7in uygulamay\xC4\xB1 yeniden ba\xC5\x9Flatman\xC4\xB1z gerekebilir.";
        shell.show_information("Ba\xC5\x9F" "ar\xC4\xB1l\xC4\xB1", message);
    };
}

}  // namespace varnek::ui
