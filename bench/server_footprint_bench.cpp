// The program's own server as a new shop has it: started by the program's
// server code with its own options, the shop's schema made by the adapter,
// then left idle. Prints the server's resident memory and the size of its
// data folder on disk.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_server.h"
#include "core/db_adapters/mysql_adapter.h"

namespace {

// Resident set of a process in kB, from /proc.
long resident_kb(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

long long disk_bytes_of(const std::filesystem::path& file) {
    struct stat st{};
    return ::lstat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_blocks) * 512 : 0;
}

// Bytes the files under `dir` take on disk (allocated blocks, as du counts).
long long disk_bytes(const std::filesystem::path& dir) {
    long long total = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) total += disk_bytes_of(e.path());
    }
    return total;
}

}  // namespace

// Server options given on the command line come after the program's own,
// to compare another size with it.
int main(int argc, char** argv) {
    varnek::bench::PrivateServer server("footprint-bench", std::vector<std::string>(argv + 1, argv + argc));
    try {
        std::printf("starting a private server on port %d ...\n", server.port());
        varnek::db::MySQLAdapter db(server.start());
        db.connect();  // makes the shop's schema, as a first start does
        db.fetch_all("SELECT COUNT(*) FROM profiles", {});
        db.close();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const long rss = resident_kb(server.server_pid());
        const long long disk = disk_bytes(server.data_dir());
        std::printf("server resident memory, idle: %.1f MB (goal: under 70)\n", rss / 1024.0);
        std::printf("data folder of a new shop:    %.1f MB (goal: under 60)\n", disk / (1024.0 * 1024.0));
        for (const auto& e : std::filesystem::recursive_directory_iterator(server.data_dir()))
            if (e.is_regular_file() && disk_bytes_of(e.path()) >= 1024 * 1024)
                std::printf("  %-40s %6.1f MB\n", std::filesystem::relative(e.path(), server.data_dir()).c_str(),
                            disk_bytes_of(e.path()) / (1024.0 * 1024.0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
