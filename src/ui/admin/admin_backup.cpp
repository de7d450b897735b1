// The manual backup and restore actions of the administration component.

#include <QDir>
#include <filesystem>

#include "core/auth/auth_repository.h"
#include "core/profile_sync_service.h"
#include "ui/admin/admin_manager.h"
#include "ui/prompter.h"
#include "ui/save_dialog.h"

namespace varnek::ui {
namespace {

const char* const kFilter = "Varnek Yedek (*.varnek)";
const char* const kSaveTitle = "Yedek Kaydet";

std::string joined(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

// Only a real boolean true under "ok" counts as success. A number 1 or a text there is taken as a
// failure, so the callers show the error path unless success was stated outright.
bool ok_of(const Map& result) {
    const Value& ok = result.get("ok");
    return ok.is_bool() && ok.as_bool();
}

}  // namespace

// Backs up the open profile alone. The daily limit is checked first, then the target is asked for,
// and only then is the bundle written, so a used-up limit or a cancelled dialog ends the action
// before any backup has begun.
void AdminManager::_export_current_profile() {
    if (!require_admin()) return;
    guarded("Yedek alinamadi", [this] {
        const int count = backup_service->manual_backup_daily_count();
        const int limit = BackupService::MANUAL_BACKUP_DAILY_LIMIT;
        // Reaching the limit is enough to be refused: the count covers backups already made, and
        // this one would be the next.
        if (count >= limit) {
            main_app.show_warning("Uyari", "Gunluk yedek limitine ulasildi.\nKullanilan: " + std::to_string(count) +
                                               " / " + std::to_string(limit));
            return;
        }
        const std::string proposed = joined(backup_service->backup_storage_dir(),
                                            backup_service->default_backup_filename(profile_id, 1, "manual"));
        const std::string target = app_save_dialog().get_save_file_name(parent(), kSaveTitle, proposed, kFilter);
        if (target.empty()) return;
        const Map result = backup_service->create_backup_bundle(db, {profile_id}, "manual", target);
        if (ok_of(result)) {
            main_app.show_information("Basarili", "Yedek kaydedildi.\n\nDosya: " + result.get("file_path").to_text());
            return;
        }
        // The service may fail without a text of its own; the box then falls back to a general
        // sentence instead of showing up empty.
        const std::string message = result.get("message").to_text();
        main_app.show_critical("Hata", message.empty() ? std::string("Yedek olusturulamadi.") : message);
    });
}

// Follows the same path as _export_current_profile, but for the profiles the user picks. The
// passwords of other profiles are asked before the save dialog, so a refusal costs no choice of
// file.
void AdminManager::_backup_manual_download() {
    if (!require_admin()) return;
    guarded("Yedek alinamadi", [this] {
        const int limit = BackupService::MANUAL_BACKUP_DAILY_LIMIT;
        if (backup_service->manual_backup_daily_count() >= limit) {
            main_app.show_warning("Uyari", "Gunluk limit dolu (" + std::to_string(limit) + "/gun).");
            return;
        }
        const auto picked = backup_profile_picker(db, profile_id, parent());
        // A cancelled picker gives no value and a replaced hook could give an empty list; both
        // stop here, and ids.front() below relies on that.
        if (!picked || picked->empty()) return;
        const std::vector<std::string>& ids = *picked;
        if (!confirm_other_profile_passwords(ids)) return;
        // The proposed name is built from the first picked profile and the number picked: with
        // three ids it gets the first id and 3. The user may still change it in the dialog.
        const std::string proposed =
            joined(backup_service->backup_storage_dir(),
                   backup_service->default_backup_filename(ids.front(), static_cast<int>(ids.size()), "manual"));
        const std::string target = app_save_dialog().get_save_file_name(parent(), kSaveTitle, proposed, kFilter);
        if (target.empty()) return;
        const Map result = backup_service->create_backup_bundle(db, ids, "manual", target);
        if (!ok_of(result)) {
            main_app.show_critical("Hata", result.get("message").to_text());
            return;
        }
        main_app.show_information("Basarili", "Yedek alindi:\n" + result.get("file_path").to_text());
    });
}

// A backup carries every row of a profile: another branch's data leaves
// only with that branch's own password.
bool AdminManager::confirm_other_profile_passwords(const std::vector<std::string>& ids) {
    std::vector<sync::ProfileEntry> profiles;
    bool listed = false;
    for (const std::string& id : ids) {
        // The open profile and profiles without an admin password need no prompt. With A open and
        // A, B and C picked, where only B has a password, the user is asked once, for B.
        if (id == profile_id || !auth_repo->has_admin_password(id)) continue;
        if (!listed) {
            profiles = sync::ProfileSyncService(db).list_undeleted_profiles();  // as the picker lists them
            listed = true;
        }
        // The id stands in as the name when the profile is not in the list, so the prompt can
        // still say which one it means.
        std::string name = id;
        for (const auto& p : profiles)
            if (p.id == id) name = p.name;
        const auto typed = app_prompter().text_input(parent(), "Profil \xC5\x9E" "ifresi",
                                                     "'" + name + "' profilinin \xC5\x9F" "ifresini girin:", "", true);
        // Cancelling is silent while a wrong password is reported, but either one ends the whole
        // backup: there is no second try, and the profile is not just left out.
        if (!typed) return false;
        if (!auth_repo->verify_profile_password(*typed, id, false)) {
            main_app.show_critical("Hata", "'" + name + "' profili i\xC3\xA7in \xC5\x9F" "ifre yanl\xC4\xB1\xC5\x9F!");
            return false;
        }
    }
    return true;
}

void AdminManager::_restore_backup_from_file() {
    if (!require_admin()) return;
    guarded("Yedek geri yuklenemedi", [this] {
        const std::string path =
            open_file_name(parent(), "Yedek Dosyasi Sec", QDir::homePath().toStdString(), kFilter);
        if (path.empty()) return;
        Map result;
        // These handlers sit inside guarded so that an unavailable service gets a mild warning and
        // other errors a box with their own wording. Errors caught here do not reach guarded and
        // are therefore not logged by it. The BackupUnavailable handler must stay first, since
        // handlers are tried in order.
        try {
            result = backup_service->restore_backup_bundle(db, path);
        } catch (const BackupUnavailable& e) {
            main_app.show_warning("Kullan\xC4\xB1lam\xC4\xB1yor", e.what());
            return;
        } catch (const std::exception& e) {
            main_app.show_critical("Hata", std::string("Yedek geri yuklenemedi: ") + e.what());
            return;
        }
        if (!ok_of(result)) {
            main_app.show_warning("Uyari", result.get("message").to_text());
            return;
        }
        main_app.show_information("Basarili", "Yedek geri yuklendi. Sistemi yeniden baslatmaniz gerekebilir.");
    });
}

}  // namespace varnek::ui
