// Initialising the data folder, starting the server and stopping it again.

#include "core/db_embedded/embedded_db_manager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mysql.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "core/db_adapters/client_handle.h"
#include "core/db_embedded/db_option_file.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace varnek::db_embedded {

namespace {

const Logger& log() {
    static const Logger l = get_logger("core.db_embedded");
    return l;
}

std::string rstrip(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

std::string sql_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "'";
}

// The statements that give the superuser its password, for the socket
// (localhost) and for TCP on the loopback address. The install program also
// makes the account for ::1 and for the machine's name, with every right
// and no password, and may make anonymous accounts: those go, so no account
// is left that opens without the password.
std::string account_sql(const DbAccount& a) {
    const std::string user = sql_quote(a.user), pw = sql_quote(a.password);
    const std::string others = "(User = " + user + " AND Host NOT IN ('localhost', '127.0.0.1')) OR User = ''";
    return "FLUSH PRIVILEGES;\n"
           "CREATE USER IF NOT EXISTS " + user + "@'127.0.0.1';\n"
           "ALTER USER " + user + "@'localhost' IDENTIFIED BY " + pw + ";\n"
           "ALTER USER " + user + "@'127.0.0.1' IDENTIFIED BY " + pw + ";\n"
           "GRANT ALL PRIVILEGES ON *.* TO " + user + "@'127.0.0.1' WITH GRANT OPTION;\n"
           "DELETE FROM mysql.global_priv WHERE " + others + ";\n"
           "DELETE FROM mysql.proxies_priv WHERE " + others + ";\n"
           "FLUSH PRIVILEGES;\n";
}

bool is_program_host(const std::string& host) { return host == "localhost" || host == "127.0.0.1"; }

// Windows builds its data folder without a password; this file in the new
// data folder says that the first start still has to set it over SQL. It
// is renamed into place with the folder, so a start cut before the
// password was set finds it again.
constexpr const char* kPasswordPendingMarker = "varnek-password-pending";

// A file only its owner can read.
void write_private_file(const std::string& path, const std::string& content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path);
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        throw std::system_error(EIO, std::generic_category(), "cannot write " + path);
    }
}

// What a folder holds reaches the disk before it is renamed into place, so
// a power cut right after the rename cannot leave a folder that looks
// complete and is not.
void flush_to_disk(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

void fsync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

pid_t parent_of(const fs::path& proc_entry) {
    std::ifstream in(proc_entry / "stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    return static_cast<pid_t>(ppid);
}

// Processes of this user whose arguments name one of these data folders,
// except this process's own children (another manager of this process
// runs them).
std::vector<pid_t> servers_on(const std::vector<std::string>& data_dirs) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st{};
        if (::stat(it->path().c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
        std::ifstream in(it->path() / "cmdline", std::ios::binary);
        std::string arg;
        bool match = false;
        while (!match && std::getline(in, arg, '\0'))
            for (const std::string& d : data_dirs) match = match || arg == "--datadir=" + d;
        if (match && parent_of(it->path()) != ::getpid()) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Running, or still ending: a process whose main thread is a zombie may
// have other threads that still hold its files (the port, the data files).
bool process_running(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream in(dir + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    if (line[close + 2] != 'Z') return true;
    std::error_code ec;
    int threads = 0;
    for (auto it = fs::directory_iterator(dir + "/task", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ++threads;
    return threads > 1;
}

// Waits until none of `pids` runs; the ones still running.
std::vector<pid_t> wait_gone(std::vector<pid_t> pids, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::erase_if(pids, [](pid_t p) { return !process_running(p); });
        if (pids.empty() || std::chrono::steady_clock::now() >= deadline) return pids;
        std::this_thread::sleep_for(50ms);
    }
}

bool probe_port(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string normalized_dir(const std::string& p, bool windows) {
    std::string s;
    try {
        s = fs::weakly_canonical(fs::path(p)).string();
    } catch (const std::exception&) {
        s = p;
    }
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return windows ? text::lower_ascii(text::replace_all(s, "\\", "/")) : s;
}

constexpr unsigned int kAccessDenied = 1045;

// One short-lived client connection for the start-up checks. Its errors
// carry the server's error number.
class CheckConnection {
public:
    CheckConnection(int port, const std::string& user, const std::string& password) {
        unsigned int timeout = 10;
        unsigned int protocol = MYSQL_PROTOCOL_TCP;
        my_bool no_infile = 0;
        MYSQL* m = m_.get();
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_infile);
        if (!mysql_real_connect(m, "127.0.0.1", user.c_str(), password.c_str(), nullptr, static_cast<unsigned>(port),
                                nullptr, 0))
            throw DatabaseError("Port " + std::to_string(port) + " uzerindeki sunucuya baglanilamadi: " + mysql_error(m),
                                mysql_errno(m));
    }

    void run(const std::string& sql) {
        if (mysql_real_query(m_.get(), sql.data(), sql.size()) != 0)
            throw DatabaseError(std::string("Sunucu komutu basarisiz: ") + mysql_error(m_.get()), mysql_errno(m_.get()));
        if (MYSQL_RES* r = mysql_store_result(m_.get())) mysql_free_result(r);
    }

    // The first column of every row.
    std::vector<std::string> column(const std::string& sql) {
        if (mysql_real_query(m_.get(), sql.data(), sql.size()) != 0)
            throw DatabaseError(std::string("Sunucu sorgusu basarisiz: ") + mysql_error(m_.get()), mysql_errno(m_.get()));
        std::vector<std::string> out;
        if (MYSQL_RES* r = mysql_store_result(m_.get())) {
            while (MYSQL_ROW row = mysql_fetch_row(r)) out.emplace_back(row[0] ? row[0] : "");
            mysql_free_result(r);
        }
        return out;
    }

private:
    db::ClientHandle m_ = db::new_client_handle();
};

// Only the program's own account remains, for localhost and 127.0.0.1;
// with `set_password` (the Windows first start) those two get the
// password. Runs at every start, so a data folder initialised by an older
// version loses its open accounts too.
void secure_accounts(CheckConnection& conn, const DbAccount& account, bool set_password) {
    const std::string user = sql_quote(account.user), pw = sql_quote(account.password);
    if (set_password) {
        conn.run("CREATE USER IF NOT EXISTS " + user + "@'127.0.0.1' IDENTIFIED BY " + pw);
        conn.run("GRANT ALL PRIVILEGES ON *.* TO " + user + "@'127.0.0.1' WITH GRANT OPTION");
    }
    for (const std::string& host : conn.column("SELECT Host FROM mysql.user WHERE User = " + user)) {
        if (!is_program_host(host)) {
            conn.run("DROP USER " + user + "@" + sql_quote(host));
            log().info("Parolasiz yonetici hesabi kaldirildi: " + account.user + "@" + host);
        } else if (set_password) {
            conn.run("ALTER USER " + user + "@" + sql_quote(host) + " IDENTIFIED BY " + pw);
        }
    }
    for (const std::string& host : conn.column("SELECT Host FROM mysql.user WHERE User = ''")) {
        conn.run("DROP USER ''@" + sql_quote(host));
        log().info("Anonim veritabani hesabi kaldirildi: @" + host);
    }
}

}  // namespace

struct EmbeddedDBManager::DrainThread {
    std::thread thread;
    std::future<void> done;
};

EmbeddedDBManager::~EmbeddedDBManager() { stop(); }

std::string EmbeddedDBManager::socket_path() const { return (fs::path(data_dir_) / "mysqld.sock").string(); }
std::string EmbeddedDBManager::pid_file() const { return (fs::path(data_dir_) / "mysqld.pid").string(); }
// A server clears leftover temporary files in its temporary folder when it
// starts; a shared /tmp would let servers side by side remove each other's.
std::string EmbeddedDBManager::tmp_dir() const { return (fs::path(mariadb_dir_) / "tmp").string(); }
std::string EmbeddedDBManager::files_dir() const { return (fs::path(mariadb_dir_) / "files").string(); }
std::string EmbeddedDBManager::init_dir() const { return data_dir_ + ".init"; }
long EmbeddedDBManager::server_pid() const { return process_ ? process_->pid() : 0; }
bool EmbeddedDBManager::lost() const { return process_ && process_->has_ended(); }

bool EmbeddedDBManager::is_initialized() const {
    std::error_code ec;
    return fs::exists(fs::path(data_dir_) / "mysql", ec);
}

const std::vector<ServerOption>& shop_server_options() {
    static const std::vector<ServerOption> options = {
        // A shop's whole data (stock, ledgers, history) fits in this with
        // room to spare; a generic server takes 128M.
        {"innodb-buffer-pool-size", "48M", true},
        // Small redo log and log buffer: a shop writes a few rows a minute.
        {"innodb-log-file-size", "16M", true},
        {"innodb-log-buffer-size", "4M", true},
        // The system tables start small; they grow only with their data.
        {"innodb-data-file-path", "ibdata1:10M:autoextend", true},
        {"innodb-autoextend-increment", "4", true},  // MB at a time, not 64
        {"innodb-temp-data-file-path", "ibtmp1:4M:autoextend", false},
        // MyISAM is unused; Aria holds the system tables and large
        // internal temporary tables.
        {"key-buffer-size", "1M", false},
        {"aria-pagecache-buffer-size", "8M", false},
        {"aria-log-file-size", "16M", true},
        // The pool's ten connections, the admin program, a dump and the
        // program's own checks, with room to spare.
        {"max-connections", "32", false},
        {"table-open-cache", "400", false},
        {"table-definition-cache", "400", false},
        {"thread-cache-size", "16", false},
        // Sessions start as the program's connections want them, so that
        // a connection reset on its way back to the pool needs no settings
        // after it (the reset keeps the handshake's character set). Admin
        // clients that change data end with COMMIT.
        {"autocommit", "0", false},
        {"skip-log-bin", nullptr, true},
        {"performance-schema", "OFF", true},
    };
    return options;
}

std::vector<std::string> shop_server_args(bool install) {
    std::vector<std::string> args;
    for (const ServerOption& o : shop_server_options()) {
        if (install && !o.at_install) continue;
        args.push_back(std::string("--") + o.name + (o.value ? std::string("=") + o.value : std::string()));
    }
    return args;
}

std::vector<std::string> EmbeddedDBManager::install_command(const std::string& account_sql_file,
                                                            std::optional<std::string> datadir) const {
    const std::string target = datadir.value_or(data_dir_);
    if (windows_) {
        // The password is set over SQL after the first start, so it never
        // appears among the install program's arguments.
        return {install_db_exe_, "--datadir=" + target};
    }
    std::vector<std::string> cmd = {install_db_exe_,
                                    "--no-defaults",
                                    "--datadir=" + target,
                                    "--basedir=" + basedir_,
                                    "--auth-root-authentication-method=normal",
                                    "--skip-test-db",
                                    "--skip-name-resolve",
                                    "--extra-file=" + account_sql_file,
                                    "--tmpdir=" + tmp_dir()};
    const auto sizes = shop_server_args(true);
    cmd.insert(cmd.end(), sizes.begin(), sizes.end());
    if (::geteuid() == 0) cmd.push_back("--user=root");
    return cmd;
}

std::vector<std::string> EmbeddedDBManager::server_command() const {
    std::vector<std::string> cmd = {mysqld_exe_,
                                    "--no-defaults",
                                    "--console",
                                    "--basedir=" + basedir_,
                                    "--datadir=" + data_dir_,
                                    "--lc-messages-dir=" + share_dir_,
                                    "--plugin-dir=" + plugin_dir_,
                                    "--port=" + std::to_string(port_),
                                    "--bind-address=127.0.0.1",
                                    // No client may have the server read its files, and the
                                    // server reads and writes files only in a folder of its own.
                                    "--local-infile=0",
                                    "--secure-file-priv=" + files_dir()};
    const auto sizes = shop_server_args(false);
    cmd.insert(cmd.end(), sizes.begin(), sizes.end());
    if (windows_) {
        cmd.push_back("--enable-named-pipe");
        return cmd;
    }
    cmd.push_back("--socket=" + socket_path());
    cmd.push_back("--pid-file=" + pid_file());
    cmd.push_back("--tmpdir=" + tmp_dir());
    cmd.push_back("--skip-name-resolve");
    // Text columns are created in utf8mb4: the shop's names and notes are
    // Turkish and must survive the round trip.
    cmd.push_back("--character-set-server=utf8mb4");
    cmd.push_back("--collation-server=utf8mb4_unicode_ci");
    if (::geteuid() == 0) cmd.push_back("--user=root");  // the server refuses root without it
    cmd.insert(cmd.end(), options_.extra_server_args.begin(), options_.extra_server_args.end());
    return cmd;
}

std::vector<std::string> EmbeddedDBManager::shutdown_command(const std::string& admin) const {
    // The account comes from the option file, which must be the first option.
    if (windows_)
        return {admin, "--defaults-extra-file=" + option_file_, "--host=127.0.0.1",
                "--port=" + std::to_string(port_), "shutdown"};
    // Through the server's own socket: a shutdown can only reach this server,
    // never another one that holds the port.
    // (The client takes the socket only for the host "localhost"; with the
    // file's 127.0.0.1 it would go over TCP to whatever holds the port.)
    return {admin, "--defaults-extra-file=" + option_file_, "--host=localhost", "--protocol=SOCKET",
            "--socket=" + socket_path(), "shutdown"};
}

void EmbeddedDBManager::take_lock() {
    if (!lock_) lock_ = InstanceLock::acquire(lock_file_);
}

// Under the lock, so nothing of another program's start is touched: a
// server still running on this data folder (or on the temporary one) was
// left by a program that has ended. A server that got SIGTERM while it was
// starting up may ignore it and outlive its program, holding the data
// folder and the port; it is ended before anything else.
void EmbeddedDBManager::remove_leftovers() {
    if (!windows_) {
        std::vector<pid_t> left = servers_on({data_dir_, (fs::path(init_dir()) / "data").string()});
        const pid_t own = static_cast<pid_t>(server_pid());
        std::erase(left, own);
        for (pid_t pid : left) {
            log().info("Onceki calismadan kalan veritabani sunucusu durduruluyor (pid " + std::to_string(pid) + ").");
            ::kill(pid, SIGTERM);
        }
        left = wait_gone(std::move(left), 10s);
        for (pid_t pid : left) ::kill(pid, SIGKILL);
        // Nothing refuses SIGKILL, but a loaded machine may take a while to
        // end all its threads; a server launched meanwhile would find the
        // port and the data files still held.
        wait_gone(std::move(left), 60s);
    }
    std::error_code ec;
    // An older version wrote the account statements here.
    fs::remove(fs::path(mariadb_dir_) / "account-setup.sql", ec);
    if (fs::exists(init_dir(), ec)) {
        log().info("Yarim kalan ilk kurulum temizleniyor: " + init_dir());
        fs::remove_all(init_dir(), ec);
        if (ec) throw std::system_error(ec, "cannot remove " + init_dir());
    }
}

void EmbeddedDBManager::prepare_server_folders() {
    if (!windows_) fs::create_directories(tmp_dir());
    fs::create_directories(files_dir());
    fs::permissions(files_dir(), fs::perms::owner_all, fs::perm_options::replace);
}

void EmbeddedDBManager::run_install(const std::string& datadir, const std::string& account_sql_file) {
    process::LaunchSpec launch;
    launch.argv = install_command(account_sql_file, datadir);
    launch.working_dir = mariadb_dir_;
    // The install program's output may quote the account statements, so it
    // goes to a file beside the data folder that only the owner can read,
    // never into the log.
    launch.output_file = (fs::path(mariadb_dir_) / "install.log").string();
    launch.end_with_parent = true;
    auto child = options_.launcher->launch(launch);
    child->wait_for(std::nullopt);
    if (child->exit_code() == 0) return;

    const std::string description = "kurulum programi " + std::to_string(child->exit_code()) +
                                    " cikis koduyla sonlandi (ayrintilar: " + launch.output_file + ")";
    log().error("Veritabani kurulum hatasi: " + description);
    throw std::runtime_error("MariaDB initialize edilemedi: " + description);
}

// The data folder is built in a temporary folder beside it, together with
// the account statements, and renamed into place only once the install
// program has succeeded: a start cut at any moment leaves either no data
// folder or a complete one, and the temporary folder is removed by the
// next start.
void EmbeddedDBManager::initialize_db() {
    take_lock();
    remove_leftovers();
    ensure_runtime_layout();
    if (is_initialized()) return;
    log().info("MariaDB data klasoru olusturuluyor...");
    fs::create_directories(mariadb_dir_);
    fs::permissions(mariadb_dir_, fs::perms::owner_all, fs::perm_options::replace);
    if (!windows_) fs::create_directories(tmp_dir());
    // A data folder without its system schema was left by a start of an
    // older version that was cut short; it holds nothing to keep.
    std::error_code ec;
    fs::remove_all(data_dir_, ec);
    const DbAccount account = ensure_option_file(option_file_, port_);
    log().info("Veritabani baslangic dosyalari hazirlaniyor (Bu biraz surebilir)...");

    const fs::path work(init_dir());
    fs::create_directories(work);
    fs::permissions(work, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path building = work / "data";
    fs::create_directories(building);
    try {
        std::string sql_file;
        if (!windows_) {
            sql_file = (work / "account-setup.sql").string();
            write_private_file(sql_file, account_sql(account));
        }
        run_install(building.string(), sql_file);
        if (windows_) write_private_file((building / kPasswordPendingMarker).string(), "");
        if (!sql_file.empty()) fs::remove(sql_file);
        flush_to_disk(building);
        fs::rename(building, data_dir_);
        fsync_folder(fs::path(data_dir_).parent_path());
    } catch (...) {
        fs::remove_all(work, ec);
        throw;
    }
    fs::remove_all(work, ec);
    log().info("MariaDB kurulumu basariyla tamamlandi.");
}

bool EmbeddedDBManager::wait_for_ready(int timeout_seconds) {
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(timeout_seconds)) {
        if (process_ && process_->has_ended()) return false;
        if (probe_port(port_)) return true;
        std::this_thread::sleep_for(500ms);
    }
    log().error("MariaDB baslatilamadi (Timeout). Port dinlenmiyor.");
    return false;
}

void EmbeddedDBManager::verify_own_server(bool set_initial_password, bool port_was_taken) {
    const DbAccount account = ensure_option_file(option_file_, port_);
    auto require_own_data_folder = [&](CheckConnection& conn) {
        const std::vector<std::string> datadir = conn.column("SELECT @@datadir");
        const std::string theirs = datadir.empty() ? std::string() : datadir.front();
        if (normalized_dir(theirs, windows_) != normalized_dir(data_dir_, windows_))
            throw std::runtime_error("Port " + std::to_string(port_) +
                                     " uzerinde baska bir veritabani sunucusu calisiyor (veri klasoru: " + theirs +
                                     "); programin kendi sunucusu degil.");
    };
    if (set_initial_password) {
        // Only on our own server. A start cut after the password was set
        // but before the marker went finds the account closed already.
        try {
            CheckConnection first(port_, account.user, "");
            require_own_data_folder(first);
            secure_accounts(first, account, true);
        } catch (const DatabaseError& e) {
            if (e.errnum() != kAccessDenied) throw;
        }
    }
    std::optional<CheckConnection> conn;
    try {
        conn.emplace(port_, account.user, account.password);
    } catch (const DatabaseError& e) {
        // The port was free before the launch, so the server that refuses
        // the account is our own: the file's password is not the folder's.
        if (e.errnum() != kAccessDenied || port_was_taken) throw;
        throw std::runtime_error("Veritabani hesap dosyasindaki parola (" + option_file_ + ") bu veri klasorunu (" +
                                 data_dir_ + ") acmiyor. Dosyayi yedekten geri yukleyin; veri klasoru degistirilmedi.");
    }
    require_own_data_folder(*conn);
    if (process_ && process_->has_ended())
        throw std::runtime_error("Port " + std::to_string(port_) +
                                 " uzerindeki sunucu bu programin baslattigi sunucu degil.");
    secure_accounts(*conn, account, false);
    std::error_code ec;
    fs::remove(fs::path(data_dir_) / kPasswordPendingMarker, ec);
}

void EmbeddedDBManager::fail_start(const std::string& reason, bool foreign_listener) {
    std::shared_ptr<process::ChildProcess> proc = process_;
    if (proc && !proc->has_ended()) stop_server(!foreign_listener);
    std::string output = proc && proc->has_stderr() ? proc->read_stderr_all() : "No output";
    if (!reason.empty()) output = reason + "\n" + output;
    log().error("MARIADB BASLATMA HATASI:\n" + output);
    stop_server(!foreign_listener);
    throw ConnectionError("MariaDB baslatilamadi. Detay:\n" + output);
}

namespace {
std::string port_taken_text(int port) {
    return "Port " + std::to_string(port) +
           " baska bir program tarafindan kullaniliyor; programin kendi veritabani sunucusu bu portu "
           "kullanamiyor. O programi kapatin ya da 'db_port' ayarini degistirin.";
}
}  // namespace

void EmbeddedDBManager::start() {
    take_lock();
    remove_leftovers();
    ensure_runtime_layout();
    if (!is_initialized()) initialize_db();
    else if (!read_option_file(option_file_))
        // Never a new password for a folder that has one: that would lock
        // the shop out of its own data.
        throw NotFoundError("Veritabani hesap dosyasi bulunamadi: " + option_file_ + ". Veri klasoru (" + data_dir_ +
                            ") bu dosyadaki parolayla kuruldu; dosyayi yedekten geri yukleyin. Veri klasoru "
                            "degistirilmedi.");
    prepare_server_folders();
    const bool set_password = fs::exists(fs::path(data_dir_) / kPasswordPendingMarker);
    log().info("MariaDB sunucusu baslatiliyor (Port: " + std::to_string(port_) + ")...");

    // Whatever answers before our server is launched is not ours.
    const bool port_was_taken = probe_port(port_);
    process::LaunchSpec launch;
    launch.argv = server_command();
    launch.working_dir = mariadb_dir_;
    launch.stdout_mode = process::Stream::Null;
    launch.stderr_mode = process::Stream::Pipe;
    launch.end_with_parent = true;
    process_ = options_.launcher->launch(launch);

    if (!wait_for_ready(30)) fail_start("", false);
    if (port_was_taken) fail_start(port_taken_text(port_), true);
    try {
        verify_own_server(set_password, port_was_taken);
    } catch (const std::exception& e) {
        // Whatever answers on the port is not known to be ours: no admin
        // shutdown goes there.
        fail_start(e.what(), true);
    }
    log().info("MariaDB basariyla ayaga kalkti ve baglantilari kabul ediyor.");
    start_drain_thread();
}

void EmbeddedDBManager::start_drain_thread() {
    if (!process_ || !process_->has_stderr()) return;
    try {
        auto drain = std::make_shared<DrainThread>();
        std::promise<void> finished;
        drain->done = finished.get_future();
        // The thread keeps its own handle of the process, so it may outlive
        // the manager's reference after stop.
        drain->thread = std::thread([proc = process_, finished = std::move(finished)]() mutable {
            try {
                std::string line;
                while (proc->read_stderr_line(line)) log().debug("MariaDB: " + rstrip(line));
            } catch (...) {
            }
            finished.set_value();
        });
        stderr_thread_ = std::move(drain);
    } catch (const std::exception&) {
        stderr_thread_.reset();
    }
}

void EmbeddedDBManager::join_drain_thread() {
    if (!stderr_thread_) return;
    try {
        if (stderr_thread_->done.wait_for(1s) == std::future_status::ready) stderr_thread_->thread.join();
        else stderr_thread_->thread.detach();
    } catch (...) {
    }
    stderr_thread_.reset();
}

void EmbeddedDBManager::graceful_shutdown() {
    const std::optional<std::string> admin = admin_program();
    if (!admin) return;
    try {
        process::LaunchSpec launch;
        launch.argv = shutdown_command(*admin);
        launch.working_dir = mariadb_dir_;
        launch.end_with_parent = true;
        auto child = options_.launcher->launch(launch);
        if (!child->wait_for(10s)) {
            child->kill();
            child->wait_for(2s);
            throw std::runtime_error("yonetim programi 10 saniye icinde bitmedi");
        }
    } catch (const std::exception& e) {
        log().warning(std::string("MariaDB graceful shutdown basarisiz, zorla kapatilacak: ") + e.what());
    }
}

void EmbeddedDBManager::stop() { stop_server(true); }

void EmbeddedDBManager::stop_server(bool ask_admin) {
    if (!process_) return;
    log().info("MariaDB sunucusu durduruluyor...");
    if (ask_admin) graceful_shutdown();
    try {
        if (!process_->has_ended()) {
            process_->terminate();
            if (!process_->wait_for(5s)) {
                process_->kill();
                process_->wait_for(2s);  // reap it; it cannot refuse SIGKILL
            }
        }
    } catch (...) {
    }
    process_.reset();
    join_drain_thread();
    log().info("MariaDB tamamen durduruldu.");
}

}  // namespace varnek::db_embedded
