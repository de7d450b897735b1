// Where the server's programs are: the `mariadb` folder beside the program
// (copied there from a complete copy when it is incomplete, on Windows) or,
// on Linux, Debian's install.

#include <set>

#include "core/config/app_config.h"
#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/runtime_platform.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace varnek::db_embedded {

namespace {

const Logger& log() {
    static const Logger l = get_logger("core.db_embedded");
    return l;
}

bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

std::string resolved(const fs::path& p) {
    try {
        return fs::weakly_canonical(fs::absolute(p)).string();
    } catch (const std::exception&) {
        return p.string();
    }
}

struct ProgramNames {
    std::vector<std::string> server, install, admin;
};

const ProgramNames& program_names(bool windows) {
    // The order in each list is the order of preference: lookups take the first name that exists.
    static const ProgramNames win{{"mariadbd.exe", "mysqld.exe"},
                                  {"mariadb-install-db.exe", "mysql_install_db.exe"},
                                  {"mysqladmin.exe", "mariadb-admin.exe"}};
    static const ProgramNames posix{{"mariadbd", "mysqld"},
                                    {"mariadb-install-db", "mysql_install_db"},
                                    {"mariadb-admin", "mysqladmin"}};
    return windows ? win : posix;
}

// The first existing file among `names` in `dir`, else the first name.
std::string first_existing(const fs::path& dir, const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (path_exists(dir / n)) return (dir / n).string();
    // With none of the files there the result is still a path, so a caller cannot tell from it
    // that the program exists.
    return (dir / names.front()).string();
}

bool any_exists(const fs::path& dir, const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (path_exists(dir / n)) return true;
    return false;
}

const char* MISSING_RUNTIME =
    "Gomulu MariaDB runtime dosyalari eksik. Derleme ciktisinin yaninda 'mariadb' klasoru bulunmali "
    "(bin/lib/share alt klasorleri ile birlikte).";

}  // namespace

// Only works out paths; nothing is copied, checked for completeness or started until later calls.
// The order matters: the base path feeds the server's folder, that one feeds the lock file's
// default, and refresh_runtime_paths reads them all, so it comes last.
EmbeddedDBManager::EmbeddedDBManager(std::optional<std::string> base_path, EmbeddedDBOptions options)
    : options_(std::move(options)) {
    windows_ = options_.system_name.value_or(current_system_names().system) == "Windows";
    if (!options_.launcher) options_.launcher = process::default_launcher();
    base_path_ = base_path ? *base_path : get_runtime_base_path();
    if (windows_) {
        mariadb_dir_ = (fs::path(base_path_) / "mariadb").string();
    } else {
        // The program's own folder may not be writable: the server's own
        // folder (data, socket, pid file) lies under the application data.
        mariadb_dir_ = options_.data_dir ? fs::path(*options_.data_dir).parent_path().string()
                                         : (fs::path(config::paths().app_data_dir) / "mariadb").string();
    }
    // value_or evaluates its argument either way, so the configured port and the default option
    // file path are looked up even when an option replaces them.
    port_ = options_.port.value_or(configured_db_port());
    option_file_ = options_.option_file.value_or(default_option_file_path());
    // One level above the server's own folder: on Linux a data_dir of /srv/shop/data gives
    // /srv/shop as that folder and /srv/varnek.lock as the lock.
    lock_file_ = options_.lock_file.value_or((fs::path(mariadb_dir_).parent_path() / "varnek.lock").string());
    system_root_ = options_.system_root.value_or("/");
    runtime_dir_ = (fs::path(base_path_) / "mariadb").string();
    refresh_runtime_paths();
}

// A temporary manager with no options resolves the default paths; it holds no server, so its
// destruction stops none.
bool default_data_folder_initialized() { return EmbeddedDBManager().is_initialized(); }

std::string EmbeddedDBManager::get_runtime_base_path() const {
    // The real executable, never argv[0] or the working folder: the server's
    // programs must come from where the program itself was installed.
    try {
        fs::path exe = options_.executable_path ? fs::path(*options_.executable_path)
                                                : fs::read_symlink("/proc/self/exe");
        return fs::weakly_canonical(fs::absolute(exe)).parent_path().string();
    } catch (const std::exception&) {
        return fs::current_path().string();
    }
}

std::string EmbeddedDBManager::pick_existing_path(const std::vector<std::string>& names) const {
    return first_existing(bin_dir_, names);
}

// Derives every program path from the layout now in use, so it must run again whenever
// use_system_install_, runtime_dir_ or the files on disk change. bin_dir_ has to be set before
// pick_existing_path is called, because that searches it.
void EmbeddedDBManager::refresh_runtime_paths() {
    const ProgramNames& names = program_names(windows_);
    if (use_system_install_) {
        const fs::path usr = fs::path(system_root_) / "usr";
        bin_dir_ = (usr / "bin").string();
        share_dir_ = (usr / "share" / "mysql").string();
        plugin_dir_ = (usr / "lib" / "mysql" / "plugin").string();
        basedir_ = usr.string();
        // Debian's server program lies in sbin, not in bin_dir_, so pick_existing_path would miss
        // it.
        mysqld_exe_ = first_existing(usr / "sbin", names.server);
    } else {
        // On Linux programs and data part ways here: with a base path of /opt/app the programs
        // come from /opt/app/mariadb, while data_dir_ stays under mariadb_dir_.
        const fs::path root = windows_ ? fs::path(mariadb_dir_) : fs::path(runtime_dir_);
        bin_dir_ = (root / "bin").string();
        share_dir_ = (root / "share").string();
        plugin_dir_ = (root / "lib" / "plugin").string();
        basedir_ = root.string();
        mysqld_exe_ = pick_existing_path(names.server);
    }
    data_dir_ = options_.data_dir ? *options_.data_dir : (fs::path(mariadb_dir_) / "data").string();
    install_db_exe_ = pick_existing_path(names.install);
}

// Unlike first_existing, this returns nothing when no name matches, so the caller can tell that
// there is no admin program.
std::optional<std::string> EmbeddedDBManager::admin_program() const {
    for (const auto& n : program_names(windows_).admin)
        if (path_exists(fs::path(bin_dir_) / n)) return (fs::path(bin_dir_) / n).string();
    return std::nullopt;
}

// A folder counts as complete with a server program under either name, the English error messages
// and the plugin folder. The install and admin programs are not part of the test.
bool EmbeddedDBManager::runtime_layout_ready(const std::string& base_dir) const {
    const fs::path b(base_dir);
    return any_exists(b / "bin", program_names(windows_).server) && path_exists(b / "share" / "english" / "errmsg.sys") &&
           path_exists(b / "lib" / "plugin");
}

bool EmbeddedDBManager::system_install_ready() const {
    const fs::path usr = fs::path(system_root_) / "usr";
    return any_exists(usr / "sbin", program_names(false).server) &&
           path_exists(usr / "share" / "mysql" / "english" / "errmsg.sys");
}

void EmbeddedDBManager::iter_bundle_candidates(const std::function<bool(const std::string&)>& consumer) const {
    // Only folders the program was installed with; the working folder is
    // left out, so starting the program elsewhere cannot pick up programs
    // that someone put there.
    const std::vector<std::function<fs::path()>> candidates = {
        [&] { return fs::path(base_path_) / "mariadb"; },
        [&] { return fs::path(get_runtime_base_path()) / "mariadb"; },
    };
    std::set<std::string> seen;
    for (const auto& make : candidates) {
        const std::string folder = resolved(make());
        // Windows paths ignore case, so two spellings of one folder must give the same key there;
        // elsewhere case tells folders apart.
        const std::string key = windows_ ? text::lower_ascii(folder) : folder;
        // With the default base path both candidates resolve to the same folder, and the second is
        // dropped here.
        if (!seen.insert(key).second) continue;
        if (!consumer(folder)) return;
    }
}

// Copies over what is there: files of the same name are replaced, others stay. Only the three
// program folders are touched, so a data folder inside mariadb_dir_ is left as it is. A missing
// source folder is skipped, while a failed copy throws.
void EmbeddedDBManager::copy_runtime_layout(const std::string& source_dir) const {
    fs::create_directories(mariadb_dir_);
    for (const char* child : {"bin", "lib", "share"}) {
        const fs::path from = fs::path(source_dir) / child;
        if (!path_exists(from)) continue;
        fs::copy(from, fs::path(mariadb_dir_) / child,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

// Settles which programs will be used and leaves all paths pointing at them, or throws
// NotFoundError. Windows fills mariadb_dir_ from the first complete candidate; Linux copies
// nothing and only chooses a place.
void EmbeddedDBManager::ensure_runtime_layout() {
    if (windows_) {
        if (runtime_layout_ready(mariadb_dir_)) {
            refresh_runtime_paths();
            return;
        }
        bool done = false;
        iter_bundle_candidates([&](const std::string& candidate) {
            // Returning true moves on to the next candidate. mariadb_dir_ can itself be a
            // candidate, but it was found incomplete just above, so it is passed over here and not
            // copied onto itself.
            if (!path_exists(candidate) || !runtime_layout_ready(candidate)) return true;
            log().info("Gomulu MariaDB dosyalari paket icinden kopyalaniyor: " + candidate);
            copy_runtime_layout(candidate);
            // The names must be picked again after the copy: if only mysqld.exe was delivered,
            // mysqld_exe_ still names mariadbd.exe from the time when neither existed.
            refresh_runtime_paths();
            // The copied result is tested, not assumed complete; if it falls short, the next
            // candidate is tried.
            done = runtime_layout_ready(mariadb_dir_);
            return !done;
        });
        if (done) return;
        throw NotFoundError(MISSING_RUNTIME);
    }
    // Linux: a complete `mariadb` folder beside the program is used where it
    // lies; else Debian's install.
    bool found = false;
    iter_bundle_candidates([&](const std::string& candidate) {
        found = runtime_layout_ready(candidate);
        // Set only for a complete folder, so a fruitless search leaves the earlier value in place.
        if (found) runtime_dir_ = candidate;
        return !found;
    });
    // Worked out anew on each call, so a bundled folder that has since appeared takes precedence
    // over Debian's install again.
    use_system_install_ = !found && system_install_ready();
    refresh_runtime_paths();
    if (!found && !use_system_install_) throw NotFoundError(MISSING_RUNTIME);
}

}  // namespace varnek::db_embedded
