#pragma once
// Collects the log records written while it lives (thread-safe).

#include <mutex>
#include <string>
#include <vector>

#include "core/logging.h"

namespace varnek::test {

class LogCapture {
public:
    LogCapture()
        : id_(logging::add_sink([this](const LogRecord& r) {
              std::lock_guard lock(mutex_);
              records_.push_back(r);
          })) {}
    ~LogCapture() { logging::remove_sink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // Whether a record of that logger and level has exactly this message.
    bool has(const std::string& logger, LogLevel level, const std::string& message) const {
        for (const auto& r : records())
            if (r.logger == logger && r.level == level && r.message == message) return true;
        return false;
    }
    // Whether any record's message contains `text`.
    bool any_contains(const std::string& text) const {
        for (const auto& r : records())
            if (r.message.find(text) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
    int id_;
};

}  // namespace varnek::test
