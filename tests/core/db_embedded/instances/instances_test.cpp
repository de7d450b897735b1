// The program's own start-up code in child processes: first starts cut
// short by a signal to the whole process group at several moments, each
// followed by a normal start; two programs on one data folder, one after
// the other and both at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/db_embedded/instance_lock.h"
#include "core/db_embedded/server_fixture.h"
#include "support/test_env.h"
#include "support/test_server.h"

extern char** environ;

using namespace varnek;
using namespace varnek::test::server;
using namespace std::chrono_literals;

namespace {

// One HOME as the program sees it.
struct Home {
    std::string home = test::make_temp_dir("home");
    int port = test::free_loopback_port();
    std::string app_data() const { return home + "/Documents/Varnek"; }
    std::string mariadb() const { return app_data() + "/mariadb"; }
    std::string data_dir() const { return mariadb() + "/data"; }
    std::string option_file() const { return app_data() + "/db.cnf"; }
    Home() { test::write_file(app_data() + "/global_settings.json", "{\"db_port\": " + std::to_string(port) + "}"); }

    // The same folders through the manager in this process.
    EmbeddedDBOptions options() const {
        EmbeddedDBOptions o;
        o.data_dir = data_dir();
        o.option_file = option_file();
        o.port = port;
        o.extra_server_args = {"--innodb-buffer-pool-size=64M", "--innodb-log-file-size=16M", "--skip-log-bin"};
        return o;
    }
};

// The test program in a process group of its own, its output read line by
// line; closing its standard input lets it end normally.
class Instance {
public:
    Instance(const std::string& mode, const Home& home) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        std::vector<std::string> env_text = {"HOME=" + home.home, "QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"};
        // PATH, and the sanitizer build's options (its leak suppressions).
        for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env_text.push_back(std::string(name) + "=" + value);
        std::vector<char*> env;
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        std::string program = VARNEK_TEST_INSTANCE_PROGRAM;
        std::string mode_arg = mode;
        char* argv[] = {program.data(), mode_arg.data(), nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(in[0]);
        ::close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start " + program);
        stdin_ = in[1];
        reader_ = std::thread([this, fd = out[0]] {
            std::string buffer;
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                buffer.append(buf, static_cast<std::size_t>(n));
                for (auto nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n')) {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(buffer.substr(0, nl));
                    buffer.erase(0, nl + 1);
                    changed_.notify_all();
                }
            }
            ::close(fd);
            std::lock_guard lock(mutex_);
            eof_ = true;
            changed_.notify_all();
        });
    }
    ~Instance() {
        close_stdin();
        if (!exit_code_) {
            ::kill(-pid_, SIGKILL);
            wait_exit(30s);
        }
        reader_.join();
    }

    // The first line that starts with `prefix`, waiting up to `timeout`.
    std::optional<std::string> wait_line(const std::string& prefix, std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        std::optional<std::string> found;
        changed_.wait_for(lock, timeout, [&] {
            for (const auto& l : lines_)
                if (l.rfind(prefix, 0) == 0) {
                    found = l;
                    return true;
                }
            return eof_;
        });
        return found;
    }
    bool printed(const std::string& part) {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::string output() {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const auto& l : lines_) all += l + "\n";
        return all;
    }

    void close_stdin() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }
    // Signals the whole group and waits until its program has ended and
    // the rest of the group is gone: after SIGKILL, which nothing refuses,
    // for as long as a loaded machine takes; after SIGTERM a few seconds,
    // since a server starting up may outlive it.
    void signal_group(int sig) {
        ::kill(-pid_, sig);
        wait_exit(60s);
        const auto deadline = std::chrono::steady_clock::now() + (sig == SIGKILL ? 120s : 5s);
        while (!group_gone() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    }
    bool group_gone() const { return ::kill(-pid_, 0) != 0; }
    // The exit code once the program has ended, and by then every line it
    // printed: its output is read on another thread, which may still be
    // behind when the process is reaped.
    std::optional<int> wait_exit(std::chrono::seconds timeout) {
        if (exit_code_) return exit_code_;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                std::unique_lock lock(mutex_);
                changed_.wait_for(lock, 30s, [&] { return eof_; });
                return exit_code_;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
    }
    bool has_exited() { return wait_exit(0s).has_value(); }

private:
    pid_t pid_ = 0;
    int stdin_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    bool eof_ = false;
    std::optional<int> exit_code_;
};

// Every file of that name below `root`.
std::vector<std::string> find_files(const std::string& root, const std::string& name) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == name) found.push_back(it->path().string());
    return found;
}

// A file of /proc as far as it can be read: a process that ends meanwhile
// makes the read fail, which a stream iterator would throw.
std::string proc_file(const fs::path& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Server processes working on that data folder.
int servers_on(const std::string& data_dir) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = proc_file(it->path() / "cmdline");
        if (cmdline.find("--datadir=" + data_dir + std::string(1, '\0')) != std::string::npos &&
            process_alive(std::stol(name)))
            ++n;
    }
    return n;
}

bool wait_for(const std::function<bool()>& condition, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

}  // namespace

namespace {

struct Moment {
    const char* name;
    std::function<bool(const Home&)> reached;  // polled until true
};

struct CutCase {
    const char* label;  // the case's test name
    int sig;
    Moment moment;
};

Moment after(std::chrono::milliseconds delay) {
    auto start = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    return {"", [start, delay](const Home&) {
                if (!*start) *start = std::chrono::steady_clock::now();
                return std::chrono::steady_clock::now() - **start >= delay;
            }};
}

Moment exists(std::string (Home::*folder)() const, std::string rel) {
    return {"", [folder, rel](const Home& h) { return fs::exists((h.*folder)() + rel); }};
}

// A server process runs on the folder: launched, still starting up (its
// pid file comes only once it listens, too close to the program's "ready").
Moment server_launched() {
    return {"", [](const Home& h) { return servers_on(h.data_dir()) > 0; }};
}

Moment named(const char* name, Moment m) {
    m.name = name;
    return m;
}

// Each case is a test of its own, so the cases can run side by side.
class CutFirstStart : public ::testing::TestWithParam<CutCase> {};

}  // namespace

// A first start cut short, at any moment and by either signal, is followed
// by a start that works: a server with the password of the account file,
// and no account statements left anywhere.
TEST_P(CutFirstStart, EveryNextStartReachesAWorkingServer) {
    const CutCase& c = GetParam();
    SCOPED_TRACE(std::string(c.sig == SIGKILL ? "SIGKILL " : "SIGTERM ") + c.moment.name);
    Home home;
    {
        Instance first("server", home);
        ASSERT_TRUE(wait_for([&] { return c.moment.reached(home) || first.has_exited(); }, 120s))
            << first.output();
        ASSERT_FALSE(first.printed("ready")) << "the first start ended before the moment";
        // A server that gets SIGTERM while it starts up may outlive
        // its program: the next start has to deal with it.
        first.signal_group(c.sig);
        if (c.sig == SIGKILL) {
            EXPECT_TRUE(first.group_gone());
        }
    }

    EmbeddedDBManager next(std::nullopt, home.options());
    ASSERT_NO_THROW(next.start());
    EXPECT_EQ(servers_on(home.data_dir()), 1);
    EXPECT_EQ(client_query(home.option_file(), "SELECT 1"), "1");
    EXPECT_EQ(client_query(home.option_file(), "SELECT @@datadir"), home.data_dir() + "/");
    EXPECT_TRUE(find_files(home.home, "account-setup.sql").empty());
    EXPECT_FALSE(fs::exists(home.data_dir() + ".init"));
    next.stop();
}

INSTANTIATE_TEST_SUITE_P(
    AtEveryMoment, CutFirstStart,
    ::testing::Values(
        CutCase{"KillAfter200ms", SIGKILL, named("after 0.2 s", after(200ms))},
        CutCase{"TermAfter200ms", SIGTERM, named("after 0.2 s", after(200ms))},
        CutCase{"KillAfter600ms", SIGKILL, named("after 0.6 s", after(600ms))},
        CutCase{"TermAfter900ms", SIGTERM, named("after 0.9 s", after(900ms))},
        CutCase{"KillWhileSystemSchemaBuilt", SIGKILL,
                named("while the system schema is built", exists(&Home::data_dir, ".init/data/mysql"))},
        CutCase{"TermWhileSystemSchemaBuilt", SIGTERM,
                named("while the system schema is built", exists(&Home::data_dir, ".init/data/mysql"))},
        CutCase{"KillOnceDataFolderInPlace", SIGKILL,
                named("once the data folder is in place", exists(&Home::data_dir, "/mysql"))},
        CutCase{"TermOnceServerLaunched", SIGTERM,
                named("once the server is launched", server_launched())}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.label); });

// A second program on the same data folder ends with its box and touches
// nothing; the first keeps working on the one server.
TEST(SecondInstance, EndsWithItsBoxAndTheFirstKeepsWorking) {
    Home home;
    Instance first("program", home);
    ASSERT_TRUE(first.wait_line("dialog", 180s)) << first.output();

    Instance second("program", home);
    EXPECT_EQ(second.wait_exit(60s), 0) << second.output();
    EXPECT_TRUE(second.printed(std::string("box\tinformation\t") + db_embedded::kInstanceRunningTitle))
        << second.output();
    EXPECT_FALSE(second.printed("dialog"));
    EXPECT_FALSE(second.printed("MariaDB")) << second.output();

    EXPECT_EQ(client_query(home.option_file(), "SELECT COUNT(*) FROM Varnk.profiles"), "0");
    EXPECT_EQ(servers_on(home.data_dir()), 1);

    first.close_stdin();
    EXPECT_EQ(first.wait_exit(60s), 0) << first.output();
    EXPECT_TRUE(wait_for([&] { return servers_on(home.data_dir()) == 0; }, 30s));
}

// Two first starts at once: one initialises, the other ends with its box.
TEST(SecondInstance, TwoFirstStartsAtOnceOneInitialises) {
    Home home;
    Instance a("program", home);
    Instance b("program", home);
    Instance* winner = nullptr;
    Instance* loser = nullptr;
    ASSERT_TRUE(wait_for(
        [&] {
            if (a.has_exited()) winner = &b, loser = &a;
            if (b.has_exited()) winner = &a, loser = &b;
            return winner != nullptr;
        },
        120s));
    EXPECT_EQ(loser->wait_exit(0s), 0) << loser->output();
    EXPECT_TRUE(loser->printed(std::string("box\tinformation\t") + db_embedded::kInstanceRunningTitle))
        << loser->output();
    ASSERT_TRUE(winner->wait_line("dialog", 180s)) << winner->output();
    EXPECT_FALSE(winner->printed("box\t")) << winner->output();
    EXPECT_EQ(client_query(home.option_file(), "SELECT 1"), "1");
    EXPECT_EQ(servers_on(home.data_dir()), 1);
    winner->close_stdin();
    EXPECT_EQ(winner->wait_exit(60s), 0);
}
