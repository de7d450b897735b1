#pragma once
// One program per data folder: an exclusive lock (flock) on a file in the
// application data folder, held for as long as the program runs. The
// operating system drops it when the process ends however it ends, so a
// power cut or a kill never leaves a stale lock behind.
//
// Within one process the lock is shared: every taker of the same file gets
// the same holder, and the lock is released when the last one lets go.

#include <memory>
#include <string>

#include "core/errors.h"

namespace varnek::db_embedded {

// Another process of the program holds the lock of this data folder.
class InstanceRunningError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// The text a second instance shows (and the error's message).
extern const char* const kInstanceRunningTitle;
extern const char* const kInstanceRunningText;

class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock of `path` (created 0600 with its folder when missing); null
    // when another process holds it. Throws std::system_error when the file
    // cannot be opened.
    static std::shared_ptr<InstanceLock> try_acquire(const std::string& path);
    // As try_acquire, but throws InstanceRunningError when it is held.
    static std::shared_ptr<InstanceLock> acquire(const std::string& path);

    const std::string& path() const { return path_; }

private:
    InstanceLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_;
};

// <application data folder>/varnek.lock
std::string default_instance_lock_path();

}  // namespace varnek::db_embedded
