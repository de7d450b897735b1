/*
 * Holds one home path for the whole process, which must be set before make_temp_dir runs, since
 * with an empty home the new folder would land relative to the working directory.
 */
#include "support/test_env.h"

#include "core/tenant_manager.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace varnek::test {

namespace {
std::string g_home;
}

void set_temp_home(const std::string& home) { g_home = home; }

const std::string& temp_home() { return g_home; }

std::string make_temp_dir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    // The counter is shared by all prefixes and rises before use: the first call with "tmp" gives
    // tmp-1, a following one with "db" gives db-2.
    fs::path p = fs::path(g_home) / (prefix + "-" + std::to_string(++counter));
    fs::create_directories(p);
    return p.string();
}

void write_file(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
}

void set_profile_sync(bool enabled) {
    const std::string file = default_cloud_account_file();
    if (!enabled) {
        // With the error code overload an absent record is no failure, so switching off twice is
        // fine.
        std::error_code ec;
        fs::remove(file, ec);
        return;
    }
    fs::create_directories(fs::path(file).parent_path());
    write_file(file, "{\"email\": \"owner@example.com\"}");
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace varnek::test
