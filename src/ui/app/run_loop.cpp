/*
 * Runs the program from start to exit. run_application() takes the instance lock, connects the
 * database adapter and hands over to RunLoop, which alternates between the profile dialog and a
 * main window until an exit code ends it. Each pass builds a data context, a settings store, a
 * user map and a window for the chosen profile, and tears them down again before the next dialog.
 * The adapter and tenant manager are shared by all passes. On the way out the adapter is closed,
 * the lock is released and, after a sign-out, the program is launched again, in that order.
 */
#include "ui/app/run_loop.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QProcess>
#include <QThread>
#include <exception>
#include <memory>

#include "core/auth/auth_repository.h"
#include "core/config/app_config.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/db_embedded/instance_lock.h"
#include "core/db_factory.h"
#include "core/errors.h"
#include "core/runtime_platform.h"
#include "core/tenant_manager.h"
#include "ui/app/cloud_session.h"
#include "ui/app/profile_manager_dialog.h"
#include "ui/app/user_login_dialog.h"
#include "ui/main_window/main_window_factory.h"
#include "ui/prompter.h"
#include "ui/server_watch.h"

namespace varnek::app {

namespace {

const Logger& log() { return config::logger(); }

// A stored value that is not a text falls back to "TR", the same default as a missing setting.
config::SafeLangDict global_language() {
    const Value code = config::get_global_setting("language", "TR");
    return config::load_language(code.is_string() ? code.as_string() : "TR");
}

// Gives every kind of user the same seven keys, so the bootstrap user and the all-branches user
// have the same shape.
Map user_map(const std::string& username, const std::string& role, const std::string& name, Value permissions,
             Value depots, Value cash, Value card) {
    Map m;
    m.set("username", username);
    m.set("role", role);
    m.set("name", name);
    m.set("permissions", std::move(permissions));
    m.set("allowed_depots", std::move(depots));
    m.set("allowed_cash_accounts", std::move(cash));
    m.set("allowed_card_accounts", std::move(card));
    return m;
}

// Returns the first text that has content, or an empty one if none has. For {"", "ayse", "Admin"}
// the result is "ayse".
std::string first_not_empty(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts)
        if (!t.empty()) return t;
    return {};
}

// A value that is not a text, null included, reads as an empty string, so callers need only one
// check for emptiness.
std::string text_of(const Map& m, const char* key) {
    const Value& v = m.get(key);
    return v.is_string() ? v.as_string() : std::string();
}

// On macOS the Homebrew server is asked to start; the run goes on whatever
// the command answers.
void start_homebrew_mysql() {
    log().info("macOS detected, Local-First mode: starting local MySQL...");
    QProcess brew;
    brew.start("brew", {"services", "start", "mysql"});
    // The -1 means no time limit, so this waits until the process has started or failed to.
    // Failure here means that brew could not be run at all.
    if (!brew.waitForStarted(-1)) {
        log().error("MySQL startup command failed: " + brew.errorString().toStdString());
        return;
    }
    // Blocks until brew ends. Its exit code is not examined, and the five seconds that follow give
    // the server time to come up before the caller connects.
    brew.waitForFinished(-1);
    brew.readAll();
    QThread::sleep(5);
}

void run_cloud_start_steps(TenantManager& tenant, db::BaseDBAdapter&) {
    if (!tenant.is_profile_sync_enabled()) return;
    if (!get_api_token(tenant)) {
        log().warning("Cloud session is unavailable. App will continue in offline mode and sync will be deferred.");
        return;
    }
    // With a token the profile catalogue would be reconciled here; the
    // catalogue's cloud half is not part of this program yet.
}

// startDetached() reports failure only through its return value. Turning that into an exception
// lets run_application() log it like any other relaunch error.
void default_relaunch(const QString& program, const QStringList& arguments, const QString& working_folder) {
    if (!QProcess::startDetached(program, arguments, working_folder))
        throw VarnekError("program could not be started: " + program.toStdString());
}

// Runs one step and turns a std::exception into a warning that starts with the given prefix, so
// the steps after it still run.
template <typename F>
void guarded_step(const std::string& prefix, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        log().warning(prefix + e.what());
    }
}

enum class LoopEnd { Done, SignedOut };

// Keeps references only, so the options, adapter, tenant manager and language table must outlive
// it. run_application() holds them for the whole run.
class RunLoop {
public:
    RunLoop(RunLoopOptions& options, db::BaseDBAdapter& adapter, TenantManager& tenant,
            const config::SafeLangDict& startup_lang)
        : options_(options), adapter_(adapter), tenant_(tenant), startup_lang_(startup_lang) {}

    LoopEnd run() {
        for (;;) {
            // A new dialog for each round reads the profiles again and starts with null
            // selections. It stays in scope during run_pass(), which reads the selection from it.
            ProfileManagerDialog dialog(startup_lang_, adapter_);
            if (options_.run_dialog(dialog) != QDialog::Accepted) return LoopEnd::Done;
            const int code = run_pass(dialog);
            if (code == kExitRetry || code == kExitSwitchProfile) continue;
            if (code == kExitSignOut) {
                sign_out();
                return LoopEnd::SignedOut;
            }
            // Every other code ends the program, including a normal window close and
            // kExitLoginCancelled. Cancelling the login therefore does not lead back to the
            // profile dialog.
            return LoopEnd::Done;
        }
    }

private:
    // These share one int with the codes that QApplication::exec() returns, so they must stay
    // different from kExitSwitchProfile, kExitSignOut and any code the window exits with.
    static constexpr int kExitRetry = -1000;  // back to the dialog without a window
    static constexpr int kExitLoginCancelled = -1001;

    // Opens one selection and returns either the event loop's exit code or one of the private
    // codes above. The locals are declared in dependency order, context first, then settings, then
    // window, so an early return or an exception destroys them in reverse.
    int run_pass(ProfileManagerDialog& dialog) {
        const Value& name = dialog.selected_profile_name;
        // Covers both forms of selection: an empty text for a single profile and an empty map for
        // the all-branches view.
        const bool empty_name = name.is_null() || (name.is_string() && name.as_string().empty()) ||
                                (name.is_map() && name.as_map().empty());
        if (empty_name) return kExitRetry;

        std::unique_ptr<db::DataManager> context;
        std::string profile_name;
        bool boss = false;
        try {
            // A list of ids marks the all-branches view, in which case the name value is a map
            // from id to branch name. A single selection carries a text instead, and the context
            // is opened by that name.
            if (dialog.selected_profile_id.is_list()) {
                std::vector<std::string> ids;
                for (const Value& id : dialog.selected_profile_id.as_list()) ids.push_back(id.as_string());
                std::map<std::string, std::string> names;
                for (const auto& [id, branch] : name.as_map()) names[id] = branch.as_string();
                context = std::make_unique<db::AggregateDataManager>(std::move(ids), std::move(names), &adapter_);
                profile_name = db::AGGREGATE_PROFILE_NAME;
                boss = true;
            } else {
                profile_name = name.as_string();
                context = std::make_unique<db::DataManager>(profile_name, &adapter_);
            }
        } catch (const InvalidValueError& e) {
            log().warning(std::string("Se\xC3\xA7ilen profil y\xC3\xBCklenemedi: ") + e.what());
            ui::app_prompter().warning(nullptr, "Profil Bulunamad\xC4\xB1", e.what());
            // Only an InvalidValueError leads back to the dialog. Other exceptions leave run() and
            // end the program through the handler in run_application().
            return kExitRetry;
        }

        db::SettingsManager settings(*context);
        Map user;
        if (boss) {
            // The all-branches view has no login step here, since the dialog has already asked for
            // the password of each locked profile.
            user = boss_user();
        } else {
            auth::AuthRepository repo(context->db(), context->profile_id());
            auto resolved = _resolve_user_data(settings, repo, options_.login);
            if (!resolved) return kExitLoginCancelled;
            user = std::move(*resolved);
        }

        // The window receives raw pointers to the context, the settings and the tenant manager,
        // and must not use them after this pass. The unique_ptr owns the window.
        std::unique_ptr<QMainWindow> window(options_.make_window(MainWindowRequest{
            profile_name, profile_name, user, context.get(), &settings, &tenant_, boss}));
        if (options_.apply_theme) options_.apply_theme(*window);
        window->showMaximized();
        int code = 0;
        {
            // A server lost while the window is open is noticed and
            // started again (or the program offers to close).
            ui::ServerWatch watch(adapter_, window.get());
            // Blocks here for as long as the window is in use. The inner scope ends the watch
            // before window.reset(), because the watch was given a pointer to that window.
            code = QApplication::exec();
        }
        // The window goes before the data context and settings store it
        // uses, so nothing of it outlives them.
        window.reset();
        return code;
    }

    // Each step is guarded on its own, so a failed remote logout, for instance when offline, does
    // not keep the local account record from being cleared.
    void sign_out() {
        guarded_step("Ana kullan\xC4\xB1" "c\xC4\xB1 \xC3\xA7\xC4\xB1k\xC4\xB1\xC5\x9F\xC4\xB1nda uzak masa\xC3\xBCst\xC3\xBC oturumu "
                     "kapat\xC4\xB1lamad\xC4\xB1: ",
                     [&] { logout_current_desktop_session(tenant_); });
        guarded_step("Ana kullan\xC4\xB1" "c\xC4\xB1 \xC3\xA7\xC4\xB1k\xC4\xB1\xC5\x9F\xC4\xB1nda hesap kayd\xC4\xB1 "
                     "temizlenemedi: ",
                     [&] { clear_account_record(tenant_); });
        guarded_step("DB adapter reset yap\xC4\xB1lamad\xC4\xB1: ", [] { _reset_database_adapter_for_tests(); });
    }

    RunLoopOptions& options_;
    db::BaseDBAdapter& adapter_;
    TenantManager& tenant_;
    const config::SafeLangDict& startup_lang_;
};

}  // namespace

Map boss_user() {
    return user_map("boss", auth::kRoleAdmin, "\xF0\x9F\x91\x91 Kurucu / Patron", Value("ALL"), Value(), Value(),
                    Value());
}

// Decides who is signed in. A passwordless bootstrap user is let in without a prompt, always with
// the admin role and "ALL" permissions; otherwise the login function decides, and an empty result
// means no user. With no full name and the username "ayse" the display name is "ayse". With both
// empty the username becomes "admin" and the name "Yönetici".
std::optional<Map> _resolve_user_data(db::SettingsManager& sm, auth::AuthRepository& auth_repo,
                                      const LoginFunction& login) {
    if (auto bootstrap = auth_repo.get_passwordless_bootstrap_user()) {
        const std::string username = text_of(*bootstrap, "username");
        const std::string full_name = text_of(*bootstrap, "full_name");
        return user_map(username.empty() ? "admin" : username, auth::kRoleAdmin,
                        first_not_empty({full_name, username, "Y\xC3\xB6netici"}), Value("ALL"), Value(), Value(),
                        Value());
    }
    // The language is looked up again at this point, whereas the profile dialog keeps the table
    // loaded at startup.
    return login(sm, global_language());
}

// Any hook the caller left empty gets its default, so a caller can replace the window, login,
// relaunch or dialog step separately. Returns 0 after an ordinary end or when another instance
// holds the lock, and 1 when connecting fails or the loop throws.
int run_application(RunLoopOptions options) {
    if (!options.make_window) options.make_window = ui::make_main_window;
    if (!options.login) options.login = run_user_login;
    if (!options.relaunch) options.relaunch = default_relaunch;
    if (!options.run_dialog) options.run_dialog = [](QDialog& d) { return d.exec(); };

    // One program per data folder, before anything touches the database
    // server or its account file: a second start (a double click) shows
    // one box and ends, touching nothing.
    std::shared_ptr<db_embedded::InstanceLock> instance_lock;
    try {
        instance_lock = db_embedded::InstanceLock::try_acquire(db_embedded::default_instance_lock_path());
        if (!instance_lock) {
            log().info("Program zaten calisiyor; ikinci baslatma sonlandiriliyor.");
            ui::app_prompter().information(nullptr, db_embedded::kInstanceRunningTitle,
                                           db_embedded::kInstanceRunningText);
            return 0;
        }
    } catch (const std::exception& e) {
        // Failing to check the lock is not treated as a second instance: the run goes on without a
        // lock, and the later reset() of the empty pointer does nothing.
        log().warning(std::string("Program kilidi alinamadi: ") + e.what());
    }

    TenantManager tenant;
    const config::SafeLangDict startup_lang = global_language();
    // "Darwin" is the system name macOS reports. The server start has to come before connect()
    // below.
    if (current_system_names().system == "Darwin") start_homebrew_mysql();

    // An adapter that cannot be built (an unsupported platform, no Homebrew
    // server on macOS) raises past this point with a text for the user.
    db::BaseDBAdapter* adapter = &get_database_adapter();
    try {
        log().info("Veritaban\xC4\xB1 ba\xC4\x9Flant\xC4\xB1s\xC4\xB1 ba\xC5\x9Flat\xC4\xB1l\xC4\xB1yor...");
        adapter->connect();
    } catch (const std::exception& e) {
        const std::string text =
            std::string("Kritik Hata: Veritaban\xC4\xB1 ba\xC5\x9Flat\xC4\xB1lamad\xC4\xB1!\n\nDetay: ") + message_with_causes(e);
        log().critical(text);
        ui::app_prompter().critical(nullptr, "Ba\xC5\x9Flatma Hatas\xC4\xB1", text);
        return 1;
    }
    run_cloud_start_steps(tenant, *adapter);

    int status = 0;
    // Stays Done if run() throws, so a run that ended in an error is never relaunched.
    LoopEnd end = LoopEnd::Done;
    try {
        end = RunLoop(options, *adapter, tenant, startup_lang).run();
    } catch (const std::exception& e) {
        const std::string text =
            std::string("Beklenmeyen bir hata olu\xC5\x9Ftu ve program kapat\xC4\xB1l\xC4\xB1yor:\n") + e.what();
        log().exception(text, e);
        ui::app_prompter().critical(nullptr, "Kritik Hata", text);
        status = 1;
    }

    log().info("Program kapat\xC4\xB1l\xC4\xB1yor, veritaban\xC4\xB1 durduruluyor...");
    // Reached after an error in the loop as well as after a normal end. A failing close is only
    // logged and does not change the exit status.
    try {
        adapter->close();
    } catch (const std::exception& e) {
        log().error(std::string("Veritaban\xC4\xB1 kapat\xC4\xB1lamad\xC4\xB1: ") + e.what());
    }

    // The new process starts only now that this one's server has stopped,
    // so the two never meet on the port or the data folder; the lock goes
    // first, or the new process would take this one for a second instance.
    instance_lock.reset();
    if (end == LoopEnd::SignedOut) {
        try {
            const QString program = QCoreApplication::applicationFilePath();
            // The new process gets the arguments from the options and the current working folder.
            // If it cannot be started, the error is logged and this process still ends with its
            // own status.
            options.relaunch(program, options.arguments, QDir::currentPath());
        } catch (const std::exception& e) {
            log().error(std::string("Uygulama yeniden ba\xC5\x9Flat\xC4\xB1lamad\xC4\xB1: ") + e.what());
        }
    }
    return status;
}

}  // namespace varnek::app
