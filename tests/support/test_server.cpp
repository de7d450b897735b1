#include "support/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>

#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace varnek::test {

namespace {

std::optional<TestServerInfo> g_info;
std::unique_ptr<db_embedded::EmbeddedDBManager> g_server;
// Set when the server could not be started: later tests fail at once with
// the same message instead of each waiting for another start.
std::optional<std::string> g_start_error;

// The program's own server code, in a folder under the temporary HOME on a
// free port, made small and quick for tests.
void start() {
    const fs::path base = fs::path(temp_home()) / "test-mariadb";
    db_embedded::EmbeddedDBOptions options;
    options.data_dir = (base / "data").string();
    options.option_file = (base / "db.cnf").string();
    options.port = free_loopback_port();
    options.extra_server_args = {"--innodb-buffer-pool-size=64M", "--innodb-log-file-size=16M", "--skip-log-bin",
                                 "--innodb-flush-log-at-trx-commit=2", "--local-infile=0"};
    auto server = std::make_unique<db_embedded::EmbeddedDBManager>(std::nullopt, options);
    try {
        server->start();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("test database: the server did not start: ") + e.what());
    }
    const auto account = db_embedded::read_option_file(server->option_file());
    if (!account) throw std::runtime_error("test database: no account in " + server->option_file());
    TestServerInfo info;
    info.host = "127.0.0.1";
    info.port = server->port();
    info.user = account->user;
    info.password = account->password;
    info.socket = server->socket_path();
    info.datadir = server->data_dir();
    g_server = std::move(server);
    g_info = info;
}

}  // namespace

int free_loopback_port() {
    // Ports are drawn below the kernel's ephemeral range (32768 and up on
    // Linux): a port found by binding to 0 comes from that range, so the
    // outgoing connections of every test and the ports other binaries find
    // the same way could take it again in the moment between two starts of
    // one server (the cut-start tests restart on their port many times).
    static std::mutex draw_mutex;
    static std::mt19937 draw(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    const std::lock_guard<std::mutex> hold(draw_mutex);
    std::uniform_int_distribution<int> range(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = range(draw);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) continue;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (free) return port;
    }
    throw std::runtime_error("test support: no free loopback port between 20000 and 32000");
}

const TestServerInfo& test_server() {
    if (g_info) return *g_info;
    if (g_start_error) throw std::runtime_error(*g_start_error);
    // A free port can be taken by another binary between the look-up and the
    // server's bind, so one more try on a fresh port is made.
    for (int attempt = 1;; ++attempt) {
        try {
            start();
            return *g_info;
        } catch (const std::exception& e) {
            if (attempt >= 2) {
                g_start_error = e.what();
                throw;
            }
        }
    }
}

void stop_test_server() {
    if (g_server) g_server->stop();
    g_server.reset();
    g_info.reset();
}

std::string unique_schema(const std::string& suite) {
    static std::atomic<int> n{0};
    return "t_" + suite + "_" + std::to_string(++n);
}

}  // namespace varnek::test
