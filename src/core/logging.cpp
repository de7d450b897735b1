/*
 * Formats each record once and hands it to standard output, the optional log file and the
 * registered sinks. The loggers share one LogState, whose mutex covers the file, the sinks and the
 * writing, so lines from different threads do not mix. configure swaps the file under the same
 * mutex; until it has opened one, records go to standard output and the sinks only.
 */
#include "core/logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <typeinfo>
#include <mutex>
#include <set>

namespace varnek {

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::map<int, std::function<void(const LogRecord&)>> sinks;
    int next_sink = 1;
};

// Never destroyed: records may still come from destructors at exit.
LogState& state() {
    static LogState* s = new LogState;
    return *s;
}

// Returns one lasting pointer per distinct name. It stays valid because a std::set does not move
// its elements when others are added, and nothing is erased here. std::less<> lets find take the
// string_view without building a string.
const std::string* intern(std::string_view name) {
    static std::mutex* mutex = new std::mutex;
    static std::set<std::string, std::less<>>* names = new std::set<std::string, std::less<>>;
    std::lock_guard lock(*mutex);
    auto it = names->find(name);
    if (it == names->end()) it = names->emplace(name).first;
    return &*it;
}

constexpr LogLevel kThreshold = LogLevel::Info;

std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    char out[80];
    std::snprintf(out, sizeof out, "%s,%03ld", buf, ms);
    return out;
}

}  // namespace

const char* level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
        case LogLevel::Critical: return "CRITICAL";
    }
    return "INFO";
}

Logger::Logger(std::string_view name) : name_(intern(name)) {}

void Logger::log(LogLevel level, std::string_view message) const {
    if (level < kThreshold) return;
    LogRecord rec{level, *name_, std::string(message)};
    std::string line = logging::format_line(rec) + "\n";
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (s.file) {
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fflush(s.file);
    }
    // Sinks run with the mutex held, and it is not recursive: a sink must not log, call configure,
    // or add or remove sinks. In return, remove_sink waits for a record being delivered on another
    // thread.
    for (auto& [id, sink] : s.sinks) sink(rec);
}

void Logger::exception(std::string_view m, const std::exception& e) const {
    std::string text(m);
    text += "\nTraceback: ";
    // std::exception is polymorphic, so typeid names the actual type of the error, not the base
    // class, in the implementation's own spelling.
    text += typeid(e).name();
    text += ": ";
    text += e.what();
    log(LogLevel::Error, text);
}

Logger get_logger(std::string_view name) { return Logger(std::string(name)); }

namespace logging {

void configure(const std::string& log_file_path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The old file is closed first, so a path that cannot be opened leaves no file output, not the
    // previous one.
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    // A missing folder or no rights simply leave the file output off. The
    // log holds business messages: only its owner may read it, and a file
    // an older version left readable by others is closed up.
    const int fd = ::open(log_file_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st{};
    // The mode given to open counts only for a file it creates. An existing 0644 file has 0644 &
    // 077 = 044 and is narrowed here, provided this user owns it.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::fchmod(fd, 0600);
    s.file = ::fdopen(fd, "a");
    // On success the FILE owns fd and fclose closes it; after a failure it has to be closed here.
    if (!s.file) ::close(fd);
}

std::string format_line(const LogRecord& r) {
    return timestamp() + " - " + r.logger + " - " + level_name(r.level) + " - " + r.message;
}

int add_sink(std::function<void(const LogRecord&)> sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.next_sink++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void remove_sink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

bool has_file_output() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr;
}

}  // namespace logging

}  // namespace varnek
