#pragma once
// The program's own MariaDB server: where its programs are (a `mariadb`
// folder beside the program, or on Linux Debian's install), initialising
// its data folder once, starting it on 127.0.0.1 and stopping it again.
// The server runs only while the program runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db_embedded/child_process.h"
#include "core/db_embedded/instance_lock.h"

namespace varnek::db_embedded {

inline constexpr int DEFAULT_DB_PORT = 3308;

// The server's size, stated once: what a shop's data and its few
// connections need, not a generic server's defaults. Each entry is one
// server option as it is passed ("--name=value", or "--name" alone).
struct ServerOption {
    const char* name;
    const char* value;  // nullptr: a switch without a value
    // Whether the install program gets it too: the shape of the InnoDB
    // files is fixed when the data folder is made.
    bool at_install;
};
const std::vector<ServerOption>& shop_server_options();
// The options above as arguments (`install`: only those for the install).
std::vector<std::string> shop_server_args(bool install);

// What a caller (tests, or an installation with another layout) may put in
// place of the defaults. Every member left empty takes the program's own.
struct EmbeddedDBOptions {
    std::optional<std::string> data_dir;         // default: <app data>/mariadb/data (Linux), mariadb_dir/data
    std::optional<int> port;                     // default: the "db_port" global setting (3308)
    std::optional<std::string> option_file;      // default: <app data>/db.cnf
    std::optional<std::string> executable_path;  // default: the running executable (/proc/self/exe)
    std::optional<std::string> system_root;      // Linux: where Debian's install lies; default "/"
    std::optional<std::string> system_name;      // default: current_system_names().system
    std::shared_ptr<process::ProcessLauncher> launcher;  // default: process::default_launcher()
    // Linux: further server options after the program's own (the test
    // harness makes its servers small and quick with them).
    std::vector<std::string> extra_server_args;
    // The lock that keeps a second program off this data folder; default:
    // varnek.lock beside the server's own folder (the application data
    // folder on Linux).
    std::optional<std::string> lock_file;
};

// Whether the program's default data folder has been initialised (the
// account file must then not be made anew: its password is the folder's).
bool default_data_folder_initialized();

class EmbeddedDBManager {
public:
    explicit EmbeddedDBManager(std::optional<std::string> base_path = std::nullopt, EmbeddedDBOptions options = {});
    ~EmbeddedDBManager();  // stops a server still held
    EmbeddedDBManager(const EmbeddedDBManager&) = delete;
    EmbeddedDBManager& operator=(const EmbeddedDBManager&) = delete;

    // Takes the data folder's lock (InstanceRunningError when another
    // program holds it), removes what a cut first start left, initialises
    // the data folder when needed, launches the server, waits up to 30 s for
    // its port and checks that the server there is this one. Throws on
    // failure, after stopping what it launched.
    void start();
    // Admin shutdown (10 s), terminate (5 s), kill. Never throws; does
    // nothing when no server is held.
    void stop();
    bool is_initialized() const;
    void initialize_db();
    bool running() const { return process_ != nullptr; }
    // True when the server this manager started has ended without stop.
    bool lost() const;

    const std::string& base_path() const { return base_path_; }
    const std::string& mariadb_dir() const { return mariadb_dir_; }
    int port() const { return port_; }
    const std::string& bin_dir() const { return bin_dir_; }
    const std::string& data_dir() const { return data_dir_; }
    const std::string& share_dir() const { return share_dir_; }
    const std::string& plugin_dir() const { return plugin_dir_; }
    const std::string& mysqld_exe() const { return mysqld_exe_; }
    const std::string& install_db_exe() const { return install_db_exe_; }
    const std::string& option_file() const { return option_file_; }
    // Linux only: the server's socket and pid file in its data folder, and
    // its own temporary folder beside it.
    std::string socket_path() const;
    std::string pid_file() const;
    std::string tmp_dir() const;
    // The one folder the server may read and write files in (0700).
    std::string files_dir() const;
    // Where the first initialisation builds the data folder before it is
    // renamed into place; it holds the account statements meanwhile.
    std::string init_dir() const;
    const std::string& lock_file() const { return lock_file_; }
    long server_pid() const;  // 0 when no server is held

    // The steps of the runtime layout, public so that tests can drive them.
    std::string get_runtime_base_path() const;
    bool runtime_layout_ready(const std::string& base_dir) const;
    // Hands the candidate folders one at a time to `consumer` until it
    // returns false; each folder once.
    void iter_bundle_candidates(const std::function<bool(const std::string&)>& consumer) const;
    void copy_runtime_layout(const std::string& source_dir) const;
    void ensure_runtime_layout();
    bool wait_for_ready(int timeout_seconds = 30);
    // The argument lists of the three programs, as they are launched.
    std::vector<std::string> server_command() const;
    // `datadir`: the folder being built (the temporary one at a first start).
    std::vector<std::string> install_command(const std::string& account_sql_file,
                                             std::optional<std::string> datadir = std::nullopt) const;
    std::vector<std::string> shutdown_command(const std::string& admin) const;

private:
    std::string pick_existing_path(const std::vector<std::string>& names) const;
    void refresh_runtime_paths();
    bool system_install_ready() const;
    std::optional<std::string> admin_program() const;
    void run_install(const std::string& datadir, const std::string& account_sql_file);
    void take_lock();
    void remove_leftovers();
    void prepare_server_folders();
    [[noreturn]] void fail_start(const std::string& reason, bool foreign_listener);
    void stop_server(bool ask_admin);
    void verify_own_server(bool set_initial_password, bool port_was_taken);
    void graceful_shutdown();
    void start_drain_thread();
    void join_drain_thread();

    EmbeddedDBOptions options_;
    bool windows_ = false;
    std::string base_path_;
    std::string mariadb_dir_;
    int port_ = DEFAULT_DB_PORT;
    std::shared_ptr<process::ChildProcess> process_;
    struct DrainThread;
    std::shared_ptr<DrainThread> stderr_thread_;
    std::string bin_dir_, data_dir_, share_dir_, plugin_dir_, mysqld_exe_, install_db_exe_;
    std::string basedir_;      // --basedir: the programs' root, or Debian's /usr
    std::string runtime_dir_;  // Linux: the complete `mariadb` folder in use
    bool use_system_install_ = false;
    std::string option_file_;
    std::string lock_file_;
    std::shared_ptr<InstanceLock> lock_;
    std::string system_root_;
};

}  // namespace varnek::db_embedded
