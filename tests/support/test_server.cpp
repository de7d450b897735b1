#include "support/test_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mysql.h>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/test_env.h"

namespace fs = std::filesystem;

namespace varnek::test {

namespace {

std::optional<TestServerInfo> g_info;
pid_t g_pid = -1;

std::string find_program(const std::vector<std::string>& candidates) {
    for (const auto& c : candidates)
        if (fs::exists(c)) return c;
    throw std::runtime_error("test database: none of the server programs is installed (" + candidates[0] +
                             "); run scripts/install-deps");
}

// Runs a program to its end; returns its exit code.
int run(const std::vector<std::string>& args, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = std::fopen(log.c_str(), "a");
        if (f) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        FILE* f = std::fopen(log.c_str(), "a");
        if (f) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

void start() {
    TestServerInfo info;
    fs::path base = fs::path(temp_home()) / "test-mariadb";
    fs::create_directories(base);
    info.datadir = (base / "data").string();
    info.socket = (base / "mysqld.sock").string();
    info.port = free_loopback_port();
    const std::string log = (base / "server.log").string();

    const std::string install = find_program({"/usr/bin/mariadb-install-db", "/usr/bin/mysql_install_db"});
    const std::string server = find_program({"/usr/sbin/mariadbd", "/usr/sbin/mysqld"});
    const std::string user = geteuid() == 0 ? "--user=root" : "--user=" + std::string(getlogin() ? getlogin() : "");

    int rc = run({install, "--no-defaults", "--datadir=" + info.datadir, "--auth-root-authentication-method=normal",
                  "--skip-test-db", user, "--skip-name-resolve"},
                 log);
    if (rc != 0) throw std::runtime_error("test database: initialising the data folder failed:\n" + tail(log));

    g_pid = spawn({server, "--no-defaults", "--datadir=" + info.datadir, "--socket=" + info.socket,
                   "--port=" + std::to_string(info.port), "--bind-address=127.0.0.1", user,
                   "--skip-name-resolve", "--pid-file=" + (base / "mysqld.pid").string(),
                   "--innodb-buffer-pool-size=64M", "--innodb-log-file-size=16M", "--skip-log-bin",
                   "--innodb-flush-log-at-trx-commit=2", "--character-set-server=utf8mb4",
                   "--collation-server=utf8mb4_unicode_ci", "--local-infile=0"},
                  log);

    // root@localhost from install-db; a TCP account for 127.0.0.1 is made
    // through the socket once the server answers.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    MYSQL* m = nullptr;
    while (std::chrono::steady_clock::now() < deadline) {
        m = mysql_init(nullptr);
        if (mysql_real_connect(m, nullptr, "root", "", nullptr, 0, info.socket.c_str(), 0)) break;
        mysql_close(m);
        m = nullptr;
        int status = 0;
        if (waitpid(g_pid, &status, WNOHANG) == g_pid) {
            g_pid = -1;
            throw std::runtime_error("test database: the server ended at start:\n" + tail(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!m) throw std::runtime_error("test database: the server did not answer in 60 s:\n" + tail(log));
    info.password = "test-" + std::to_string(getpid());
    for (const std::string& stmt :
         {"CREATE OR REPLACE USER 'root'@'127.0.0.1' IDENTIFIED BY '" + info.password + "'",
          std::string("GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION")}) {
        if (mysql_query(m, stmt.c_str()) != 0) {
            std::string err = mysql_error(m);
            mysql_close(m);
            throw std::runtime_error("test database: account set-up failed: " + err);
        }
    }
    mysql_close(m);
    g_info = info;
}

}  // namespace

int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

const TestServerInfo& test_server() {
    if (!g_info) start();
    return *g_info;
}

void stop_test_server() {
    if (g_pid <= 0) return;
    kill(g_pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        int status = 0;
        if (waitpid(g_pid, &status, WNOHANG) == g_pid) {
            g_pid = -1;
            g_info.reset();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(g_pid, SIGKILL);
    waitpid(g_pid, nullptr, 0);
    g_pid = -1;
    g_info.reset();
}

std::string unique_schema(const std::string& suite) {
    static std::atomic<int> n{0};
    return "t_" + suite + "_" + std::to_string(++n);
}

}  // namespace varnek::test
