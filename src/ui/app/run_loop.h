#pragma once
// The run loop of the process: the database start, then profile selection,
// the signed-in user and the main window, again and again while the window
// asks to return to profile selection (exit code 2). Exit code 4 signs the
// cloud account out and starts the program anew once this process has
// stopped its database server. Returns the process's exit status.
//
// The main window, the login, the running of the profile dialog and the
// fresh start are injectable, so that tests drive every path.

#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "core/config/language.h"
#include "core/value.h"

class QDialog;
class QMainWindow;

namespace varnek {
class TenantManager;
}
namespace varnek::db {
class DataManager;
class SettingsManager;
}  // namespace varnek::db
namespace varnek::auth {
class AuthRepository;
}

namespace varnek::app {

// The exit codes with which the main window ends the event loop.
inline constexpr int kExitSwitchProfile = 2;
inline constexpr int kExitSignOut = 4;

// What the main window is built from.
struct MainWindowRequest {
    std::string profile_file_path;
    std::string profile_name;
    Map user_data;
    db::DataManager* data_manager = nullptr;
    db::SettingsManager* settings_manager = nullptr;
    TenantManager* tenant_manager = nullptr;
    bool is_boss_mode = false;
};

// Builds the main window, hidden and themed; errors reach the run loop.
using MainWindowFactory = std::function<QMainWindow*(const MainWindowRequest&)>;
// The login of a profile without a passwordless start: the current_user map,
// or none when the login was not accepted.
using LoginFunction = std::function<std::optional<Map>(db::SettingsManager&, const config::SafeLangDict&)>;
// Starts `program` with `arguments` in `working_folder`, not waited for;
// throws when it cannot be started.
using RelaunchFunction =
    std::function<void(const QString& program, const QStringList& arguments, const QString& working_folder)>;

struct RunLoopOptions {
    // The whole argument vector of the process, its program path first.
    QStringList arguments;
    MainWindowFactory make_window;          // default: the placeholder window
    // Applies the window's style sheet once more right before it is shown
    // (default: nothing).
    std::function<void(QMainWindow&)> apply_theme;
    LoginFunction login;                    // default: UserLoginDialog
    RelaunchFunction relaunch;              // default: QProcess::startDetached
    std::function<int(QDialog&)> run_dialog;  // default: exec()
};

// Start-up from the cloud account component on (the QApplication exists);
// returns 0 or 1 as the process's exit status.
int run_application(RunLoopOptions options);

// The signed-in user of a single profile: the passwordless admin, else the
// login's answer (none when it was not accepted).
std::optional<Map> _resolve_user_data(db::SettingsManager& sm, auth::AuthRepository& auth_repo,
                                      const LoginFunction& login);

// The fixed user of the all-branches view (a new copy on every call).
Map boss_user();

// The placeholder main window until the real one replaces it.
QMainWindow* make_placeholder_window(const MainWindowRequest& request);

}  // namespace varnek::app
