#pragma once
// The one process log: "2025-03-07 14:05:09,123 - core.config - INFO - text",
// threshold INFO, to standard output and, when its folder exists, appended
// to the log file. Each record is written whole, from any thread.

#include <functional>
#include <string>
#include <string_view>

namespace varnek {

enum class LogLevel { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

const char* level_name(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string logger;
    std::string message;
};

class Logger {
public:
    explicit Logger(std::string_view name);
    const std::string& name() const { return *name_; }

    void log(LogLevel level, std::string_view message) const;
    void debug(std::string_view m) const { log(LogLevel::Debug, m); }
    void info(std::string_view m) const { log(LogLevel::Info, m); }
    void warning(std::string_view m) const { log(LogLevel::Warning, m); }
    void error(std::string_view m) const { log(LogLevel::Error, m); }
    void critical(std::string_view m) const { log(LogLevel::Critical, m); }
    // An error record followed by the error's trace lines.
    void exception(std::string_view m, const std::exception& e) const;

private:
    // Names live in a registry that is never destroyed, so a logger kept in
    // a static still writes its own name from destructors at process exit.
    const std::string* name_;
};

// A logger of the given name; all loggers share the process outputs.
Logger get_logger(std::string_view name);

namespace logging {
// Sets the outputs: standard output always, the file only when it can be
// opened for appending (its folder is never created). Calling it again
// replaces the file output.
void configure(const std::string& log_file_path);
// Formats one line as the log writes it (without the trailing newline).
std::string format_line(const LogRecord& record);
// Extra receivers of every record at or above the threshold, for tests and
// screens that show the log. Returns an id for remove_sink.
int add_sink(std::function<void(const LogRecord&)> sink);
void remove_sink(int id);
// Whether a file output is active.
bool has_file_output();
}  // namespace logging

}  // namespace varnek
