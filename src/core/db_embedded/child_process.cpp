/*
 * Starts child processes with fork and exec, and lets the caller wait for them, signal them and
 * read their output. PosixLauncher prepares the pipes and arguments, child_main() sets up the
 * child and executes the program, and a separate status pipe tells the parent whether that worked.
 * The caller then gets a PosixChild owning the read ends of the output pipes. Children that must
 * end with the program are forked through ForkThread instead of on the calling thread.
 */
#include "core/db_embedded/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace varnek::process {

namespace {

// A pipe's read end with line buffering.
class PipeReader {
public:
    // A descriptor of -1 stands for a stream that was not piped; reads on it report the end at
    // once.
    explicit PipeReader(int fd = -1) : fd_(fd) {}
    ~PipeReader() { close(); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // A last line without a newline is still delivered: "ab\ncd" gives "ab", then "cd", then
    // false. The newline is not part of the line.
    bool read_line(std::string& line) {
        for (;;) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            if (!fill()) {
                if (buffer_.empty()) return false;
                line.swap(buffer_);
                buffer_.clear();
                return true;
            }
        }
    }
    // Blocks until the write end is closed everywhere, and includes whatever read_line() left in
    // the buffer.
    std::string read_all() {
        while (fill()) {
        }
        std::string out;
        out.swap(buffer_);
        return out;
    }

private:
    // Makes one successful read of up to 4096 bytes. False means end of file, a read error or no
    // descriptor; a read interrupted by a signal is repeated.
    bool fill() {
        if (fd_ < 0) return false;
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                buffer_.append(buf, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
    }

    int fd_;
    std::string buffer_;
};

// mutex_ guards ended_ and the wait calls. Once the child is reaped, its process id may be given
// to another process, so it is neither waited for nor signalled again.
class PosixChild : public ChildProcess {
public:
    PosixChild(pid_t pid, int out_fd, int err_fd) : pid_(pid), out_(out_fd), err_(err_fd) {}
    ~PosixChild() override {
        // A child nobody waits for any more is reaped when it has ended, so
        // it does not linger as a zombie.
        has_ended();
    }

    long pid() const override { return pid_; }

    bool has_ended() override {
        std::lock_guard lock(mutex_);
        return reap(WNOHANG);
    }

    bool wait_for(std::optional<std::chrono::milliseconds> timeout) override {
        if (!timeout) {
            std::lock_guard lock(mutex_);
            return reap(0);
        }
        // The lock is taken afresh for each check and released during the 20 ms sleep, so another
        // thread can signal the child meanwhile. A timeout of 0 still checks once.
        const auto deadline = std::chrono::steady_clock::now() + *timeout;
        for (;;) {
            if (has_ended()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int exit_code() const override { return exit_code_; }
    void terminate() override { signal(SIGTERM); }
    void kill() override { signal(SIGKILL); }
    bool has_stderr() const override { return err_.open(); }
    bool read_stderr_line(std::string& line) override { return err_.read_line(line); }
    std::string read_stderr_all() override { return err_.read_all(); }
    std::string read_stdout_all() override { return out_.read_all(); }

private:
    // Caller holds mutex_.
    bool reap(int flags) {
        if (ended_) return true;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid_, &status, flags);
        } while (r < 0 && errno == EINTR);
        if (r == pid_) {
            ended_ = true;
            // A normal exit with code 3 gives 3; an end by signal 9 gives -9, so the two cannot be
            // confused.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return true;
        }
        if (r < 0) {  // not our child any more: count it as ended
            ended_ = true;
            exit_code_ = -1;
            return true;
        }
        // Reached only with WNOHANG, when waitpid() returns 0 because the child is still running.
        return false;
    }

    void signal(int sig) {
        std::lock_guard lock(mutex_);
        // An ended child keeps its process id until it is reaped, and reaping needs the same lock,
        // so the signal cannot reach a stranger.
        if (!ended_) ::kill(pid_, sig);
    }

    pid_t pid_;
    PipeReader out_;
    PipeReader err_;
    std::mutex mutex_;
    bool ended_ = false;
    int exit_code_ = -1;
};

void make_pipe(int fds[2]) {
    // Close-on-exec keeps these descriptors out of programs started elsewhere in the process, and
    // it is what closes the status pipe on a successful exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void child_main(const LaunchSpec& launch, char* const* argv, pid_t parent, int out_w, int err_w,
                             int status_w) {
    if (launch.end_with_parent) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before the request above took effect, no signal would come; a
        // changed parent id reveals that case.
        if (::getppid() != parent) ::_exit(127);
    }
    int devnull = ::open("/dev/null", O_RDWR);
    // The copies made by dup2() do not inherit close-on-exec, so descriptors 1 and 2 survive the
    // exec. A mode other than Pipe or Null leaves the inherited stream in place.
    auto route = [&](Stream mode, int pipe_w, int target) {
        if (mode == Stream::Pipe) ::dup2(pipe_w, target);
        else if (mode == Stream::Null) ::dup2(devnull, target);
    };
    route(launch.stdout_mode, out_w, 1);
    route(launch.stderr_mode, err_w, 2);
    // Takes precedence over both stream modes. It is opened before the directory change, so a
    // relative name is resolved from the launcher's directory. If it cannot be opened, the streams
    // stay as routed above.
    if (!launch.output_file.empty()) {
        int f = ::open(launch.output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (f >= 0) {
            ::dup2(f, 1);
            ::dup2(f, 2);
        }
    }
    if (!launch.working_dir.empty() && ::chdir(launch.working_dir.c_str()) != 0) {
        int err = errno;
        (void)!::write(status_w, &err, sizeof err);
        ::_exit(127);
    }
    if (launch.search_path) ::execvp(argv[0], argv);
    else ::execv(argv[0], argv);
    // Reached only when exec failed, since a successful exec does not return. The parent reads
    // this errno from the status pipe.
    int err = errno;
    (void)!::write(status_w, &err, sizeof err);
    ::_exit(127);
}

// The parent-death signal fires when the thread that forked ends, not the
// process. Children that must end with the program are therefore forked on
// one thread that lives as long as the process.
class ForkThread {
public:
    // One per process: a forked copy of the program has no such thread (only
    // the forking thread survives a fork) and makes its own. Never destroyed,
    // since it must outlive every caller.
    static ForkThread& instance() {
        static std::mutex m;
        static ForkThread* t = nullptr;
        std::lock_guard lock(m);
        // A forked copy inherits the pointer but not the thread, and the differing process id
        // shows it.
        if (!t || t->owner_ != ::getpid()) t = new ForkThread();
        return *t;
    }
    template <class F>
    auto run(F f) -> decltype(f()) {
        // An exception thrown by f travels through the future and is rethrown to the caller. The
        // queue holds a reference because a packaged_task cannot be copied into a std::function. A
        // job must not call run() itself: it would wait for the thread it occupies.
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back([&task] { task(); });
        }
        cv_.notify_one();
        return result.get();
    }

private:
    ForkThread() {
        std::thread([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(mutex_);
                    cv_.wait(lock, [this] { return !queue_.empty(); });
                    job = std::move(queue_.front());
                    queue_.pop_front();
                }
                // Runs outside the lock, so callers can queue more work while a launch is in
                // progress.
                job();
            }
        }).detach();
    }

    pid_t owner_ = ::getpid();
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

class PosixLauncher : public ProcessLauncher {
public:
    std::unique_ptr<ChildProcess> launch(const LaunchSpec& launch) override {
        if (launch.end_with_parent) return ForkThread::instance().run([&] { return launch_here(launch); });
        return launch_here(launch);
    }

private:
    static std::unique_ptr<ChildProcess> launch_here(const LaunchSpec& launch) {
        if (launch.argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "no program to launch");
        std::vector<char*> argv;
        // The array is built before the fork because allocating memory in the child is not
        // async-signal-safe. Its pointers refer to the strings in launch.
        for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        // The value -1 marks an end that was not opened, which close_fd() skips.
        int out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
        if (launch.stdout_mode == Stream::Pipe) make_pipe(out);
        if (launch.stderr_mode == Stream::Pipe) make_pipe(err);
        make_pipe(status);
        const pid_t parent = ::getpid();
        pid_t pid = ::fork();
        if (pid < 0) {
            // Saved first, since closing descriptors may overwrite errno.
            int e = errno;
            for (int* fd : {&out[0], &out[1], &err[0], &err[1], &status[0], &status[1]}) close_fd(*fd);
            throw std::system_error(e, std::generic_category(), "fork");
        }
        if (pid == 0) child_main(launch, argv.data(), parent, out[1], err[1], status[1]);

        // The parent must drop its write ends, or its reads would never see the end of the stream
        // and the status read below would block forever.
        close_fd(out[1]);
        close_fd(err[1]);
        close_fd(status[1]);
        // The status pipe closes on a successful exec; an errno arrives when
        // the program could not be started.
        int child_errno = 0;
        ssize_t n;
        do {
            n = ::read(status[0], &child_errno, sizeof child_errno);
        } while (n < 0 && errno == EINTR);
        close_fd(status[0]);
        // A complete errno means the start failed: the child is reaped here and no PosixChild is
        // created. After a successful exec the read returns 0.
        if (n == sizeof child_errno) {
            ::waitpid(pid, nullptr, 0);
            close_fd(out[0]);
            close_fd(err[0]);
            throw std::system_error(child_errno, std::generic_category(), "cannot start " + launch.argv[0]);
        }
        return std::make_unique<PosixChild>(pid, out[0], err[0]);
    }
};

}  // namespace

std::shared_ptr<ProcessLauncher> default_launcher() {
    // Created on the first call and shared by later callers.
    static std::shared_ptr<ProcessLauncher> launcher = std::make_shared<PosixLauncher>();
    return launcher;
}

}  // namespace varnek::process
