#pragma once
// A small process layer: start a program with a working folder and chosen
// output streams, wait with a time-out, terminate, kill and read its pipes.
// The server manager and the Homebrew probe run programs through it, so
// their logic is tested with real processes on this machine.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnek::process {

enum class Stream { Null, Inherit, Pipe };

struct LaunchSpec {
    // argv[0] is the program: a full path, or a bare name looked up on PATH
    // when `search_path` is set.
    std::vector<std::string> argv;
    std::string working_dir;  // empty: the caller's
    Stream stdout_mode = Stream::Null;
    Stream stderr_mode = Stream::Null;
    bool search_path = false;
    // When set, standard output and error go to this file instead (created
    // 0600, appended to).
    std::string output_file;
    // The child gets SIGTERM when the program ends, however it ends (Linux
    // parent-death signal), so a server never outlives the program.
    bool end_with_parent = false;
};

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual long pid() const = 0;
    // Whether the process has ended (reaps it when it has).
    virtual bool has_ended() = 0;
    // Waits until the process ends or `timeout` passes; nullopt waits for
    // good. True when it has ended.
    virtual bool wait_for(std::optional<std::chrono::milliseconds> timeout) = 0;
    // Exit code once ended: the status for a normal exit, -signal else.
    virtual int exit_code() const = 0;
    virtual void terminate() = 0;  // SIGTERM
    virtual void kill() = 0;       // SIGKILL
    virtual bool has_stderr() const = 0;
    // Next line of the error stream without its line feed; false at its end.
    virtual bool read_stderr_line(std::string& line) = 0;
    // The rest of a piped stream, read to its end.
    virtual std::string read_stderr_all() = 0;
    virtual std::string read_stdout_all() = 0;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Throws std::system_error when the program cannot be started.
    virtual std::unique_ptr<ChildProcess> launch(const LaunchSpec& launch) = 0;
};

// fork/exec with pipes.
std::shared_ptr<ProcessLauncher> default_launcher();

}  // namespace varnek::process
