// A real private server started, restarted and stopped through the
// manager, and listeners on its port that are not its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <thread>

#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/errors.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_server.h"

using namespace varnek;
using db_embedded::EmbeddedDBManager;
using db_embedded::EmbeddedDBOptions;
namespace fs = std::filesystem;

namespace {

// A server folder of its own: data folder, option file and a free port.
struct ServerFolder {
    std::string root = test::make_temp_dir("srv");
    int port = test::free_loopback_port();
    EmbeddedDBOptions options() const {
        EmbeddedDBOptions o;
        o.data_dir = root + "/mariadb/data";
        o.option_file = root + "/db.cnf";
        o.port = port;
        return o;
    }
};

// Runs the command-line client with the option file; its standard output.
std::string client_query(const std::string& option_file, const std::string& sql, int* exit_code = nullptr) {
    process::LaunchSpec spec;
    spec.argv = {"/usr/bin/mariadb", "--defaults-extra-file=" + option_file, "-N", "-B", "-e", sql};
    spec.stdout_mode = process::Stream::Pipe;
    auto child = process::default_launcher()->launch(spec);
    std::string out = child->read_stdout_all();
    child->wait_for(std::nullopt);
    if (exit_code) *exit_code = child->exit_code();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Whether a process of that id still runs (a zombie counts as ended).
bool process_alive(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool wait_until_gone(long pid) {
    for (int i = 0; i < 600 && process_alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !process_alive(pid);
}

// Accepts connections on 127.0.0.1:port and closes them at once.
class PlainListener {
public:
    explicit PlainListener(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("listener");
        thread_ = std::thread([this] {
            while (!stop_) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) ::close(c);
            }
        });
    }
    ~PlainListener() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }

private:
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST(EmbeddedServer, FirstStartInitialisesSecondReusesStopEnds) {
    ServerFolder folder;
    test::LogCapture log;
    long first_pid = 0;
    std::string password;
    {
        EmbeddedDBManager m(std::nullopt, folder.options());
        EXPECT_FALSE(m.is_initialized());
        m.start();
        EXPECT_TRUE(m.is_initialized());
        ASSERT_TRUE(m.running());
        first_pid = m.server_pid();
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info, "MariaDB data klasoru olusturuluyor..."));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info,
                            "MariaDB sunucusu baslatiliyor (Port: " + std::to_string(folder.port) + ")..."));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info,
                            "MariaDB basariyla ayaga kalkti ve baglantilari kabul ediyor."));

        // The option file opens the server for the command-line client.
        struct stat st{};
        ASSERT_EQ(::stat(m.option_file().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(client_query(m.option_file(), "SELECT @@datadir"), m.data_dir() + "/");
        EXPECT_EQ(client_query(m.option_file(), "SELECT @@port, @@character_set_server"),
                  std::to_string(folder.port) + "\tutf8mb4");
        client_query(m.option_file(), "CREATE DATABASE kept_between_runs");
        // No account without a password on the TCP port.
        int rc = 0;
        const std::string empty_cnf = folder.root + "/empty.cnf";
        test::write_file(empty_cnf, "[client]\nuser=root\npassword=\nhost=127.0.0.1\nport=" +
                                        std::to_string(folder.port) + "\n");
        client_query(empty_cnf, "SELECT 1", &rc);
        EXPECT_NE(rc, 0);

        password = db_embedded::read_option_file(m.option_file())->password;
        m.stop();
        EXPECT_FALSE(m.running());
        EXPECT_TRUE(wait_until_gone(first_pid));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info, "MariaDB tamamen durduruldu."));
        m.stop();  // a second stop does nothing
    }
    // No setup SQL file is left with the password in it.
    EXPECT_FALSE(fs::exists(folder.root + "/mariadb/account-setup.sql"));

    test::LogCapture second_log;
    EmbeddedDBManager again(std::nullopt, folder.options());
    EXPECT_TRUE(again.is_initialized());
    again.start();
    EXPECT_FALSE(second_log.any_contains("MariaDB data klasoru olusturuluyor"));
    EXPECT_EQ(client_query(again.option_file(), "SHOW DATABASES LIKE 'kept_between_runs'"), "kept_between_runs");
    EXPECT_EQ(db_embedded::read_option_file(again.option_file())->password, password);
    again.stop();

    for (const auto& r : log.records()) EXPECT_EQ(r.message.find(password), std::string::npos) << r.message;
    for (const auto& r : second_log.records()) EXPECT_EQ(r.message.find(password), std::string::npos);
}

TEST(EmbeddedServer, ForeignListenerOnThePortIsRefused) {
    // An initialised data folder, so each case only runs the start.
    ServerFolder own;
    {
        EmbeddedDBManager m(std::nullopt, own.options());
        m.initialize_db();
    }
    ServerFolder other;
    EmbeddedDBManager foreign_server(std::nullopt, other.options());
    // Started from a thread that ends at once: the server must live on
    // until the program ends (it is queried at the end of this test).
    std::thread([&] { foreign_server.start(); }).join();
    ASSERT_TRUE(foreign_server.running());

    struct Case {
        const char* name;
        bool plain_listener;     // else: another MariaDB server
        const char* expected;    // in the error message
    };
    const Case cases[] = {
        {"plain TCP listener", true, "uzerindeki sunucuya baglanilamadi"},
        {"another server, same account", false, "programin kendi sunucusu degil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmbeddedDBOptions o = own.options();
        std::optional<PlainListener> listener;
        if (c.plain_listener) {
            o.port = test::free_loopback_port();
            listener.emplace(*o.port);
        } else {
            // Same account as the other server, so only its data folder tells.
            o.port = other.port;
            fs::copy_file(other.root + "/db.cnf", own.root + "/db.cnf", fs::copy_options::overwrite_existing);
        }
        EmbeddedDBManager m(std::nullopt, o);
        test::LogCapture log;
        try {
            m.start();
            ADD_FAILURE() << "started against a foreign listener";
        } catch (const ConnectionError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("MariaDB baslatilamadi. Detay:\n", 0), 0u) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        }
        EXPECT_FALSE(m.running());
        EXPECT_TRUE(log.any_contains("MARIADB BASLATMA HATASI:"));
    }
    // The other server was left alone, and outlived the thread that started it.
    EXPECT_EQ(client_query(other.root + "/db.cnf", "SELECT 1"), "1");
    foreign_server.stop();
}

TEST(EmbeddedServer, ServerDoesNotOutliveTheProgram) {
    ServerFolder folder;
    {
        EmbeddedDBManager m(std::nullopt, folder.options());
        m.initialize_db();
    }
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    pid_t program = ::fork();
    if (program == 0) {
        // A program that ends without stopping its server.
        ::close(pipefd[0]);
        long pid = 0;
        try {
            auto* m = new EmbeddedDBManager(std::nullopt, folder.options());
            m->start();
            pid = m->server_pid();
        } catch (...) {
        }
        (void)!::write(pipefd[1], &pid, sizeof pid);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    long server = 0;
    ASSERT_EQ(::read(pipefd[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ::close(pipefd[0]);
    ::waitpid(program, nullptr, 0);
    ASSERT_GT(server, 0);
    EXPECT_TRUE(wait_until_gone(server));
}

TEST(EmbeddedServer, StopPathsWhenTheServerIsGoneOrHasNoAdminProgram) {
    // Debian's install seen through a folder without the admin program.
    const std::string sysroot = test::make_temp_dir("sysroot");
    for (const char* p : {"usr/sbin/mariadbd", "usr/bin/mariadb-install-db", "usr/share/mysql", "usr/lib/mysql"}) {
        fs::create_directories((fs::path(sysroot) / p).parent_path());
        if (fs::exists(fs::path("/") / p)) fs::create_symlink(fs::path("/") / p, fs::path(sysroot) / p);
    }
    ServerFolder folder;
    EmbeddedDBManager(std::nullopt, folder.options()).initialize_db();
    EmbeddedDBOptions o = folder.options();
    o.system_root = sysroot;

    {  // No admin program: terminated straight away, without a warning.
        EmbeddedDBManager m(std::nullopt, o);
        m.start();
        const long pid = m.server_pid();
        test::LogCapture log;
        m.stop();
        EXPECT_TRUE(wait_until_gone(pid));
        EXPECT_FALSE(log.any_contains("graceful"));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info, "MariaDB tamamen durduruldu."));
    }
    {  // The server ended by itself: stop still completes and logs its lines.
        EmbeddedDBManager m(std::nullopt, folder.options());
        m.start();
        const long pid = m.server_pid();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        EXPECT_TRUE(wait_until_gone(pid));
        test::LogCapture log;
        m.stop();
        EXPECT_FALSE(m.running());
        const auto records = log.records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].message, "MariaDB sunucusu durduruluyor...");
        EXPECT_EQ(records[1].message, "MariaDB tamamen durduruldu.");
    }
}
