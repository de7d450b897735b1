#pragma once
// What the database benchmarks share: a free loopback port, the program's
// own MariaDB server in a temporary folder (removed on exit) with the
// connection settings for it, and a median of timings.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/value.h"

namespace varnek::bench {

inline int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Wall time of one call, in microseconds.
template <typename F>
double timed_us(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A private server under a temporary folder named after `tag`; HOME is
// moved into that folder too, so settings and caches stay out of the
// user's own.
class PrivateServer {
public:
    explicit PrivateServer(const std::string& tag, std::vector<std::string> extra_server_args = {})
        : base_(std::filesystem::temp_directory_path() / ("varnek-" + tag + "-" + std::to_string(getpid()))),
          options_(make_options(base_, std::move(extra_server_args))),
          server_(base_.string(), options_) {}
    ~PrivateServer() {
        server_.stop();
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Starts the server; returns the adapter settings for it.
    Map start() {
        server_.start();
        const auto account = db_embedded::read_option_file(*options_.option_file);
        if (!account) throw std::runtime_error("no account in the option file");
        return Map{{"host", "127.0.0.1"},         {"port", *options_.port}, {"user", account->user},
                   {"password", account->password}, {"autocommit", false},   {"charset", "utf8mb4"},
                   {"pool_name", "varnek_pool"},     {"pool_size", 10},       {"pool_reset_session", true}};
    }
    int port() const { return *options_.port; }
    long server_pid() const { return server_.server_pid(); }
    const std::string& data_dir() const { return server_.data_dir(); }

private:
    static db_embedded::EmbeddedDBOptions make_options(const std::filesystem::path& base,
                                                       std::vector<std::string> extra_server_args) {
        std::filesystem::create_directories(base / "home");
        setenv("HOME", (base / "home").c_str(), 1);
        db_embedded::EmbeddedDBOptions o;
        o.data_dir = (base / "data").string();
        o.port = free_port();
        o.option_file = (base / "db.cnf").string();
        o.extra_server_args = std::move(extra_server_args);
        return o;
    }

    std::filesystem::path base_;
    db_embedded::EmbeddedDBOptions options_;
    db_embedded::EmbeddedDBManager server_;
};

}  // namespace varnek::bench
