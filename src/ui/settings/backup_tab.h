#pragma once
// The Backup sub-tab of the settings page: today's manual backups and
// restores against their daily limits, the buttons that start a manual
// backup or a restore from a file, and the bundles stored on this machine
// (at most 30, newest first) with a Download and a Restore each. Counts,
// rows and button states are read once, when the tab is built.

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace varnek::config {
class SafeLangDict;
}

namespace varnek::ui {

class BackupService;
class Shell;

struct BackupTabActions {
    std::function<void()> manual_backup;
    std::function<void()> restore_from_file;
    // The handlers of one stored bundle's Download and Restore buttons.
    std::function<std::function<void()>(const std::string& file_path)> make_download;
    std::function<std::function<void()>(const std::string& file_path)> make_restore;
};

// One quota meter: the caption, "{used} / {limit} used" and a bar coloured
// by the share used. Without a count (it could not be read) the usage shows
// "-" and the bar stays empty and grey.
QWidget* make_quota_widget(const config::SafeLangDict& lang, const std::string& label_text, std::optional<int> used,
                           int limit);
// The bar colour of a share: red from the whole limit on, orange from 0.66
// on, else green; a limit of 0 counts as nothing used.
std::string quota_colour(int used, int limit);

// The tab page. A count that raises is logged and shown as "-", and its
// button stays enabled (the action tests the limit again); a listing that
// raises shows as no bundles.
QWidget* build_backup_tab(Shell& shell, BackupService& service, const BackupTabActions& actions);

// Copies a stored bundle with its permission bits and its access and
// modification times, replacing an existing destination; throws with the
// reason when it cannot (also when both name the same file).
void copy_backup_file(const std::string& from, const std::string& to);

}  // namespace varnek::ui
