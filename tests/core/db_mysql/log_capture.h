#pragma once
// Collects the log records of one logger while it lives.

#include <mutex>
#include <string>
#include <vector>

#include "core/logging.h"

namespace varnek::test {

class LogCapture {
public:
    explicit LogCapture(std::string logger) : logger_(std::move(logger)) {
        id_ = logging::add_sink([this](const LogRecord& r) {
            if (r.logger != logger_) return;
            std::lock_guard lock(mutex_);
            lines_.push_back(std::string(level_name(r.level)) + " " + r.message);
        });
    }
    ~LogCapture() { logging::remove_sink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "LEVEL message" per record, in order.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::string logger_;
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace varnek::test
