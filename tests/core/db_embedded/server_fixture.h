/*
 * Gives a test what it needs to run a database server in a temporary folder and to judge it from
 * outside. A folder object hands out manager options that point at its own paths and port, and the
 * client runner then reaches the started server through the option file. Process ids are followed
 * through /proc, so these checks work on Linux and also for processes that are not children of the
 * test. A bare TCP listener can occupy a port in place of a database.
 */
#pragma once
// Helpers of the tests that run real servers through the manager.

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

namespace varnek::test::server {

namespace fs = std::filesystem;
using db_embedded::EmbeddedDBManager;
using db_embedded::EmbeddedDBOptions;

// A server folder of its own: data folder, option file and a free port.
struct ServerFolder {
    std::string root = test::make_temp_dir("srv");
    // Picked once per folder, so managers built from repeated options() calls share one port as
    // well as one data folder.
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
inline std::string client_query(const std::string& option_file, const std::string& sql, int* exit_code = nullptr) {
    process::LaunchSpec launch;
    launch.argv = {"/usr/bin/mariadb", "--defaults-extra-file=" + option_file, "-N", "-B", "-e", sql};
    launch.stdout_mode = process::Stream::Pipe;
    auto child = process::default_launcher()->launch(launch);
    // Read to the end before waiting: a client blocked on a full pipe would not exit.
    std::string out = child->read_stdout_all();
    child->wait_for(std::nullopt);
    if (exit_code) *exit_code = child->exit_code();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Whether a process of that id still runs (a zombie counts as ended).
inline bool process_alive(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The command name stands in parentheses and may hold ')' itself, so the last one counts: in
    // "12 (a) b) S 1" the state S is two places after it.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

inline bool wait_until_gone(long pid) {
    // At most 600 waits of 50 ms, about 30 seconds; the last check decides the result.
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
        // Started only once bind and listen have succeeded, so a throw above leaves no thread to
        // join.
        thread_ = std::thread([this] {
            while (!stop_) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) ::close(c);
            }
        });
    }
    ~PlainListener() {
        // Set before the shutdown that wakes accept, so the loop sees it and ends, and the join
        // can return.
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

inline void write_program(const std::string& path, const std::string& body) {
    fs::create_directories(fs::path(path).parent_path());
    test::write_file(path, "#!/bin/bash\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace varnek::test::server
