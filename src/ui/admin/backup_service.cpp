/*
 * Stands in for a backup service that can name, place and count bundles but not write or read
 * them. File names tie the parts together: the proposed name starts with the UTC date and ends
 * with the backup type, and the daily count recognises manual backups by those two ends alone.
 */
#include "ui/admin/backup_service.h"

#include <QDateTime>
#include <QRegularExpression>
#include <filesystem>
#include <stdexcept>

#include "core/config/app_config.h"
#include "core/text.h"

namespace varnek::ui {
namespace {

std::string utc_now(const char* format) {
    return QDateTime::currentDateTimeUtc().toString(QString::fromLatin1(format)).toStdString();
}

// The profile part of a file name: runs of anything but letters, digits,
// "_" and "-" become "-", with "-" and "_" trimmed from the ends.
std::string slug_of(const std::string& profile_id) {
    // "Ana #1!" becomes "Ana-1-" and, once trimmed, "Ana-1". An id with no usable character ends
    // up empty and is named "profile".
    QString slug = QString::fromStdString(profile_id);
    slug.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    while (!slug.isEmpty() && (slug.front() == '-' || slug.front() == '_')) slug.remove(0, 1);
    while (!slug.isEmpty() && (slug.back() == '-' || slug.back() == '_')) slug.chop(1);
    return slug.isEmpty() ? std::string("profile") : slug.toStdString();
}

class OfflineBackupService : public BackupService {
public:
    int manual_backup_daily_count() override {
        // The date is in UTC, as in default_backup_filename, so the count starts again at midnight
        // UTC, not local midnight. Changing either name format alone would stop files from being
        // counted.
        const std::string prefix = utc_now("yyyyMMdd") + "_";
        int count = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(backup_storage_dir(), ec)) {
            const std::string name = entry.path().filename().string();
            if (text::starts_with(name, prefix) && text::ends_with(name, "_manual.varnek")) ++count;
        }
        return count;
    }
    int manual_restore_daily_count() override { return 0; }
    std::vector<Map> list_all_backups(int) override { return {}; }
    std::string backup_storage_dir() override {
        const auto dir = std::filesystem::path(config::get_app_data_directory()) / "backups";
        std::filesystem::create_directories(dir);
        return dir.string();
    }
    std::string default_backup_filename(const std::string& primary_profile_id, int profile_count,
                                        const std::string& backup_type) override {
        const std::string slug = profile_count > 1 ? std::string("multi") : slug_of(primary_profile_id);
        // A single profile "shop 1" with type "manual" gives a name ending in
        // "_shop-1_manual.varnek"; with several profiles the slug is "multi".
        return utc_now("yyyyMMdd_HHmmss") + "_" + slug + "_" + backup_type + ".varnek";
    }
    // Refuses through the returned map, while restoring refuses by throwing, so a caller has to
    // handle both forms.
    Map create_backup_bundle(db::BaseDBAdapter&, const std::vector<std::string>&, const std::string&,
                             const std::string&) override {
        Map result;
        result.set("ok", false);
        result.set("message", "Yedekleme bu surumde yok.");
        return result;
    }
    Map restore_backup_bundle(db::BaseDBAdapter&, const std::string&) override {
        throw BackupUnavailable("Yedekleme ve geri y\xC3\xBCkleme bu s\xC3\xBCr\xC3\xBCmde hen\xC3\xBCz yok.");
    }
};

}  // namespace

std::unique_ptr<BackupService> make_offline_backup_service() { return std::make_unique<OfflineBackupService>(); }

}  // namespace varnek::ui
