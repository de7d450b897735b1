/*
 * Gives each process one shared holder per lock file, on top of an flock that shuts out other
 * processes. A taker first looks in a registry keyed by the resolved path, and only when no live
 * holder is there does it open and lock the file. The registry keeps weak pointers, so the takers
 * alone decide how long the lock lasts. Lookup, locking and registration happen under one mutex.
 */
#include "core/db_embedded/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "core/config/app_config.h"

namespace fs = std::filesystem;

namespace varnek::db_embedded {

const char* const kInstanceRunningTitle = "Program Zaten Açık";
const char* const kInstanceRunningText = "Program bu bilgisayarda zaten çalışıyor. Açık olan pencereyi kullanın.";

namespace {

struct Registry {
    std::mutex mutex;
    // Needed because flock treats two opens of one file as rivals even within one process: a
    // second taker would otherwise be refused by its own program.
    std::map<std::string, std::weak_ptr<InstanceLock>> held;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every holder
    return *r;
}

std::string key_of(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
    return ec ? path : p.string();
}

}  // namespace

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the file releases the lock
}

std::shared_ptr<InstanceLock> InstanceLock::try_acquire(const std::string& path) {
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    const std::string key = key_of(path);
    if (auto existing = r.held[key].lock()) return existing;

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // Close-on-exec: the server and the other programs started by this
    // process never hold the lock after the program itself has ended.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return nullptr;
        throw std::system_error(err, std::generic_category(), "cannot lock " + path);
    }
    // The holder's process id, for a person who looks at the file.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written only once the lock is held, so a refused process leaves the holder's number alone.
    // Truncating first keeps digits of a longer old number from staying behind "99". A failed
    // write is ignored, since the lock holds without it.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    std::shared_ptr<InstanceLock> lock(new InstanceLock(path, fd));
    r.held[key] = lock;
    return lock;
}

std::shared_ptr<InstanceLock> InstanceLock::acquire(const std::string& path) {
    auto lock = try_acquire(path);
    if (!lock) throw InstanceRunningError(kInstanceRunningText);
    return lock;
}

std::string default_instance_lock_path() {
    return (fs::path(config::paths().app_data_dir) / "varnek.lock").string();
}

}  // namespace varnek::db_embedded
