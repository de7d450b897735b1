/*
 * Maps the system and machine names to the fixed words the program uses, and throws on a name it
 * does not know. Both detect functions go through current_system_names, which prefers the override
 * held in g_override over uname. That override is shared by all threads and guarded by g_mutex.
 */
#include "core/runtime_platform.h"

#include <sys/utsname.h>

#include <mutex>

#include "core/errors.h"

namespace varnek {

namespace {

std::mutex g_mutex;
std::optional<SystemNames> g_override;

SystemNames uname_names() {
    utsname u{};
    // A failed call gives two empty names, which the detect functions then refuse as unsupported.
    if (uname(&u) != 0) return {};
    return {u.sysname, u.machine};
}

}  // namespace

SystemNames current_system_names() {
    {
        std::lock_guard lock(g_mutex);
        if (g_override) return *g_override;
    }
    return uname_names();
}

ScopedSystemNames::ScopedSystemNames(std::string system, std::string machine) {
    std::lock_guard lock(g_mutex);
    // Keeping the outer override makes nesting work, provided the objects are destroyed in the
    // reverse order of their creation.
    previous_ = g_override;
    g_override = SystemNames{std::move(system), std::move(machine)};
}

ScopedSystemNames::~ScopedSystemNames() {
    std::lock_guard lock(g_mutex);
    g_override = previous_;
}

std::string detect_runtime_platform() {
    const std::string name = current_system_names().system;
    if (name == "Windows") return "windows";
    if (name == "Darwin") return "macos";
    if (name == "Linux") return "linux";
    throw UnsupportedPlatformError("Unsupported platform: " + name);
}

std::string detect_macos_architecture() {
    // The system name is not looked at: x86_64 on Linux gives "intel" too, so the answer has
    // meaning only once the platform is known to be macOS.
    const std::string name = current_system_names().machine;
    if (name == "x86_64") return "intel";
    if (name == "arm64") return "apple_silicon";
    throw UnsupportedPlatformError("Unsupported macOS architecture: " + name);
}

}  // namespace varnek
