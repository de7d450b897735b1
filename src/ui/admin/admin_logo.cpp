// The shop logo: a picture file of the machine (every profile shows it),
// with one backup copy of the logo it last replaced.

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <stdexcept>

#include "core/config/app_config.h"
#include "ui/admin/admin_manager.h"

namespace varnek::ui {
namespace {

namespace fs = std::filesystem;

// Logo and backup have fixed names in the resources folder. A chosen picture is copied under the
// logo's name without conversion, so the content keeps its own format.
fs::path logo_file() { return fs::path(config::paths().resources_dir) / "varnek.png"; }
fs::path backup_file() { return fs::path(config::paths().resources_dir) / "varnek_backup.png"; }

void remove_file(const fs::path& p) {
    std::error_code ec;
    // remove also returns false when there was no file, which is fine; only a false result with an
    // error code set is a failure.
    if (!fs::remove(p, ec) && ec) throw std::runtime_error(p.string() + ": " + ec.message());
}

// A byte-for-byte copy that keeps the source's access and modification
// times, whatever the picture's format.
void copy_with_times(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error(from.string() + " -> " + to.string() + ": " + ec.message());
    const QFileInfo source(QString::fromStdString(from.string()));
    // Qt sets file times only on an open file, hence the ReadWrite open after the copy is
    // complete. The chain stops at the first step that fails, so errorString tells of that step.
    QFile target(QString::fromStdString(to.string()));
    if (!target.open(QIODevice::ReadWrite) ||
        !target.setFileTime(source.fileTime(QFileDevice::FileAccessTime), QFileDevice::FileAccessTime) ||
        !target.setFileTime(source.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime))
        throw std::runtime_error(to.string() + ": " + target.errorString().toStdString());
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent compares the files themselves rather than the spelling of the paths, so a link to
    // the logo is recognised too. A missing b, or a failed check, counts as a different file.
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

void AdminManager::_select_and_update_logo() {
    if (!require_admin()) return;
    const std::string chosen =
        open_file_name(parent(), "Logo Sec", "", "Resim Dosyalari (*.png *.jpg *.jpeg *.bmp)");
    if (chosen.empty()) return;
    const fs::path logo = logo_file();
    const fs::path backup = backup_file();
    // Replacing the logo with itself or its backup copy would delete the
    // very file it is about to copy.
    if (same_file(chosen, logo) || same_file(chosen, backup)) {
        main_app.show_warning("Uyari", "Secilen dosya zaten logo dosyasi.");
        return;
    }
    // The order matters: the current logo must be in the backup before it is removed. With logo A,
    // backup B and chosen picture C, the folder ends with logo C and backup A, and B is gone.
    // Without a current logo the old backup is left alone.
    try {
        fs::create_directories(config::paths().resources_dir);
        std::error_code ec;
        if (fs::exists(logo)) {
            // An error from this removal is ignored because the copy that follows overwrites an
            // existing backup, or throws if it cannot.
            if (fs::exists(backup)) fs::remove(backup, ec);
            copy_with_times(logo, backup);
        }
        if (fs::exists(logo)) remove_file(logo);
        copy_with_times(chosen, logo);
        window._update_app_logo();
        main_app.show_information("Basarili", "Logo guncellendi.");
    } catch (const std::exception& e) {
        main_app.show_critical("Hata", std::string("Logo degistirilemedi: ") + e.what());
    }
}

void AdminManager::_restore_backup_logo() {
    if (!require_admin()) return;
    const fs::path logo = logo_file();
    const fs::path backup = backup_file();
    std::error_code ec;
    // This check stands outside the try block, so it uses the error code form: a folder that
    // cannot be read is reported as having no backup instead of throwing.
    if (!fs::exists(backup, ec)) {
        main_app.show_warning("Uyari", "Yedek logo bulunamadi.");
        return;
    }
    try {
        // The backup is copied, not moved, and the current logo is not kept. With logo C and
        // backup A, both files hold A afterwards, and restoring again changes nothing.
        if (fs::exists(logo)) remove_file(logo);
        copy_with_times(backup, logo);
        window._update_app_logo();
        main_app.show_information("Basarili", "Onceki logo geri yuklendi.");
    } catch (const std::exception& e) {
        main_app.show_critical("Hata", std::string("Geri yukleme basarisiz: ") + e.what());
    }
}

}  // namespace varnek::ui
