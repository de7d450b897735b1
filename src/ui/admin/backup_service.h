#pragma once
// What the manual backup and restore actions call of the backup service:
// the day's count of manual backups, the proposed file name and folder,
// writing a bundle of profiles and restoring one. The bundle format and
// its limits belong to the service; the actions only hold the dialogs and
// messages around it.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::ui {

// Raised by a service that cannot make or restore bundles at all.
class BackupUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BackupService {
public:
    // Manual backups and restores allowed per day.
    static constexpr int MANUAL_BACKUP_DAILY_LIMIT = 3;
    static constexpr int MANUAL_RESTORE_DAILY_LIMIT = 3;

    virtual ~BackupService() = default;
    // Today's manual backups and restores; raise when they cannot be
    // counted.
    virtual int manual_backup_daily_count() = 0;
    virtual int manual_restore_daily_count() = 0;
    // The stored bundles, the most recently modified first, at most
    // `limit`: file_path, file_name, backup_type, profile_names,
    // profile_count, file_size_bytes, file_size_kb, created_at.
    virtual std::vector<Map> list_all_backups(int limit) = 0;
    // The backup folder, created when missing.
    virtual std::string backup_storage_dir() = 0;
    virtual std::string default_backup_filename(const std::string& primary_profile_id, int profile_count,
                                                const std::string& backup_type) = 0;
    // {ok, message} on failure; {ok, file_path, ...} on success.
    virtual Map create_backup_bundle(db::BaseDBAdapter& db, const std::vector<std::string>& profile_ids,
                                     const std::string& backup_type, const std::string& target_path) = 0;
    // {ok, message} at a limit; {ok, restored_profiles, profile_count};
    // raises for a file that is not a readable bundle.
    virtual Map restore_backup_bundle(db::BaseDBAdapter& db, const std::string& file_path) = 0;
};

// The service of a build without the bundle writer: the day's backup count
// from the backup folder, no restores and no stored bundles, the file name
// and folder as the service proposes them, and a refusal to write or
// restore that says so.
std::unique_ptr<BackupService> make_offline_backup_service();

}  // namespace varnek::ui
