#pragma once
// The operating system and, on macOS, the processor family, named in a
// fixed vocabulary. The system and machine names come from uname(); tests
// replace them with ScopedSystemNames to cover the other systems.

#include <optional>
#include <string>

namespace varnek {

struct SystemNames {
    std::string system;   // "Windows", "Darwin", "Linux", ...
    std::string machine;  // "x86_64", "arm64", "AMD64", ...
};

// The names the operating system reports, or the ones a ScopedSystemNames
// currently puts in their place.
SystemNames current_system_names();

// Puts the given names in place of the real ones for the whole process
// while it lives (nesting restores the outer names). For tests.
class ScopedSystemNames {
public:
    ScopedSystemNames(std::string system, std::string machine);
    ~ScopedSystemNames();
    ScopedSystemNames(const ScopedSystemNames&) = delete;
    ScopedSystemNames& operator=(const ScopedSystemNames&) = delete;

private:
    std::optional<SystemNames> previous_;
};

// "windows", "macos" or "linux"; UnsupportedPlatformError
// "Unsupported platform: <name>" for any other system name.
std::string detect_runtime_platform();
// "intel" for "x86_64", "apple_silicon" for "arm64" (exact names);
// UnsupportedPlatformError "Unsupported macOS architecture: <name>" else.
std::string detect_macos_architecture();

}  // namespace varnek
