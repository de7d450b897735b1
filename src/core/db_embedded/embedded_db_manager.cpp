// Initialising the data folder, starting the server and stopping it again.

#include "core/db_embedded/embedded_db_manager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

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
// (localhost) and for TCP on the loopback address.
std::string account_sql(const DbAccount& a) {
    const std::string user = sql_quote(a.user), pw = sql_quote(a.password);
    return "FLUSH PRIVILEGES;\n"
           "CREATE USER IF NOT EXISTS " + user + "@'127.0.0.1';\n"
           "ALTER USER " + user + "@'localhost' IDENTIFIED BY " + pw + ";\n"
           "ALTER USER " + user + "@'127.0.0.1' IDENTIFIED BY " + pw + ";\n"
           "GRANT ALL PRIVILEGES ON *.* TO " + user + "@'127.0.0.1' WITH GRANT OPTION;\n";
}

// A file only its owner can read, removed when the guard goes.
class PrivateTempFile {
public:
    PrivateTempFile(std::string path, const std::string& content) : path_(std::move(path)) {
        ::unlink(path_.c_str());
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
        bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(fd);
        if (!ok) {
            ::unlink(path_.c_str());
            throw std::system_error(EIO, std::generic_category(), "cannot write " + path_);
        }
    }
    ~PrivateTempFile() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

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

// One short-lived client connection for the start-up checks.
class CheckConnection {
public:
    CheckConnection(int port, const std::string& user, const std::string& password) : m_(mysql_init(nullptr)) {
        unsigned int timeout = 10;
        unsigned int protocol = MYSQL_PROTOCOL_TCP;
        my_bool no_infile = 0;
        mysql_optionsv(m_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_optionsv(m_, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_optionsv(m_, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        mysql_optionsv(m_, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_optionsv(m_, MYSQL_OPT_LOCAL_INFILE, &no_infile);
        if (!mysql_real_connect(m_, "127.0.0.1", user.c_str(), password.c_str(), nullptr,
                                static_cast<unsigned>(port), nullptr, 0))
            throw std::runtime_error("Port " + std::to_string(port) +
                                     " uzerindeki sunucuya baglanilamadi: " + mysql_error(m_));
    }
    ~CheckConnection() { mysql_close(m_); }
    CheckConnection(const CheckConnection&) = delete;
    CheckConnection& operator=(const CheckConnection&) = delete;

    void run(const std::string& sql) {
        if (mysql_real_query(m_, sql.data(), sql.size()) != 0)
            throw std::runtime_error(std::string("Sunucu komutu basarisiz: ") + mysql_error(m_));
        if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
    }

    // The first column of every row.
    std::vector<std::string> column(const std::string& sql) {
        if (mysql_real_query(m_, sql.data(), sql.size()) != 0)
            throw std::runtime_error(std::string("Sunucu sorgusu basarisiz: ") + mysql_error(m_));
        std::vector<std::string> out;
        if (MYSQL_RES* r = mysql_store_result(m_)) {
            while (MYSQL_ROW row = mysql_fetch_row(r)) out.emplace_back(row[0] ? row[0] : "");
            mysql_free_result(r);
        }
        return out;
    }

private:
    MYSQL* m_;
};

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
long EmbeddedDBManager::server_pid() const { return process_ ? process_->pid() : 0; }

bool EmbeddedDBManager::is_initialized() const {
    std::error_code ec;
    return fs::exists(fs::path(data_dir_) / "mysql", ec);
}

std::vector<std::string> EmbeddedDBManager::install_command(const std::string& account_sql_file) const {
    if (windows_) {
        // The password is set over SQL after the first start, so it never
        // appears among the install program's arguments.
        return {install_db_exe_, "--datadir=" + data_dir_};
    }
    std::vector<std::string> cmd = {install_db_exe_,
                                    "--no-defaults",
                                    "--datadir=" + data_dir_,
                                    "--basedir=" + basedir_,
                                    "--auth-root-authentication-method=normal",
                                    "--skip-test-db",
                                    "--skip-name-resolve",
                                    "--extra-file=" + account_sql_file,
                                    "--tmpdir=" + tmp_dir()};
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
                                    "--bind-address=127.0.0.1"};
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

void EmbeddedDBManager::run_install(const std::string& account_sql_file) {
    process::LaunchSpec launch;
    launch.argv = install_command(account_sql_file);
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
    // A half-built system schema would count as initialised next time and
    // leave the account without its password: remove what this run made.
    std::error_code ec;
    fs::remove_all(fs::path(data_dir_) / "mysql", ec);
    log().error("Veritabani kurulum hatasi: " + description);
    throw std::runtime_error("MariaDB initialize edilemedi: " + description);
}

void EmbeddedDBManager::initialize_db() {
    ensure_runtime_layout();
    if (is_initialized()) return;
    log().info("MariaDB data klasoru olusturuluyor...");
    fs::create_directories(data_dir_);
    fs::permissions(mariadb_dir_, fs::perms::owner_all, fs::perm_options::replace);
    if (!windows_) fs::create_directories(tmp_dir());
    const DbAccount account = ensure_option_file(option_file_, port_);
    log().info("Veritabani baslangic dosyalari hazirlaniyor (Bu biraz surebilir)...");
    if (windows_) {
        run_install("");
        initial_password_pending_ = true;
    } else {
        PrivateTempFile sql((fs::path(mariadb_dir_) / "account-setup.sql").string(), account_sql(account));
        run_install(sql.path());
    }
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

void EmbeddedDBManager::verify_own_server(bool set_initial_password) {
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
        // Only on our own server, and every account of that name the
        // install program made gets the password, so none is left open.
        CheckConnection first(port_, account.user, "");
        require_own_data_folder(first);
        for (const std::string& host :
             first.column("SELECT Host FROM mysql.user WHERE User = " + sql_quote(account.user)))
            first.run("ALTER USER " + sql_quote(account.user) + "@" + sql_quote(host) + " IDENTIFIED BY " +
                      sql_quote(account.password));
    }
    CheckConnection conn(port_, account.user, account.password);
    require_own_data_folder(conn);
    if (process_ && process_->has_ended())
        throw std::runtime_error("Port " + std::to_string(port_) +
                                 " uzerindeki sunucu bu programin baslattigi sunucu degil.");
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

void EmbeddedDBManager::start() {
    ensure_runtime_layout();
    if (!is_initialized()) initialize_db();
    if (!windows_) fs::create_directories(tmp_dir());
    log().info("MariaDB sunucusu baslatiliyor (Port: " + std::to_string(port_) + ")...");

    process::LaunchSpec launch;
    launch.argv = server_command();
    launch.working_dir = mariadb_dir_;
    launch.stdout_mode = process::Stream::Null;
    launch.stderr_mode = process::Stream::Pipe;
    launch.end_with_parent = true;
    process_ = options_.launcher->launch(launch);

    if (!wait_for_ready(30)) fail_start("", false);
    const bool set_password = initial_password_pending_;
    initial_password_pending_ = false;
    try {
        verify_own_server(set_password);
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
