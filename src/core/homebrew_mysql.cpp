/*
 * Looks for a Homebrew MySQL by asking each brew program for the formula's prefix, then by testing
 * known data, Cellar and socket paths. The first hit ends the search, so the order of the
 * candidate lists is their priority. Failures along the way count as not found and are not
 * reported to the caller.
 */
#include "core/homebrew_mysql.h"

#include <filesystem>

#include "core/db_embedded/child_process.h"
#include "core/text.h"

namespace varnek {

std::string HomebrewMySQLInfo::detected_path_for_log() const {
    for (const auto* field : {&mysql_prefix, &var_mysql_dir, &cellar_mysql_dir, &socket_path, &brew_executable})
        if (*field && !(*field)->empty()) return **field;
    return "unknown";
}

namespace homebrew {

// The error_code overload keeps a failing check, such as an unreadable folder, from throwing; it
// counts as absent.
bool path_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

std::optional<std::string> run_brew_prefix(const std::string& brew_cmd, double timeout_seconds) {
    try {
        process::LaunchSpec launch;
        launch.argv = {brew_cmd, "--prefix", "mysql"};
        launch.stdout_mode = process::Stream::Pipe;
        launch.stderr_mode = process::Stream::Null;
        // Only a bare name is looked up on the search path; one with a slash is used as given.
        launch.search_path = brew_cmd.find('/') == std::string::npos;
        launch.end_with_parent = true;
        auto child = process::default_launcher()->launch(launch);
        const auto timeout = std::chrono::milliseconds(static_cast<long long>(timeout_seconds * 1000));
        if (!child->wait_for(timeout)) {
            child->kill();
            // After the kill, a bounded wait lets the child finish without holding up the caller
            // indefinitely.
            child->wait_for(std::chrono::seconds(1));
            return std::nullopt;
        }
        if (child->exit_code() != 0) return std::nullopt;
        std::string out = text::strip(child->read_stdout_all());
        if (out.empty()) return std::nullopt;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace homebrew

HomebrewMySQLInfo detect_homebrew_mysql(const HomebrewSearch& search) {
    HomebrewMySQLInfo info;
    for (const auto& brew : search.brew_programs) {
        // A bare name cannot be tested as a file, so it goes straight to the launch.
        if (brew.find('/') != std::string::npos && !homebrew::path_exists(brew)) continue;
        auto prefix = homebrew::run_brew_prefix(brew, search.brew_timeout_seconds);
        // brew can print a prefix for a formula that is not installed, so the folder itself must
        // exist.
        if (prefix && homebrew::path_exists(*prefix)) {
            info.available = true;
            info.brew_executable = brew;
            info.mysql_prefix = *prefix;
            return info;
        }
    }
    using Field = std::optional<std::string> HomebrewMySQLInfo::*;
    // Each candidate list is paired with the member that receives its hit, so one loop serves all
    // three.
    const std::pair<const std::vector<std::string>*, Field> folder_tests[] = {
        {&search.data_dirs, &HomebrewMySQLInfo::var_mysql_dir},
        {&search.cellar_dirs, &HomebrewMySQLInfo::cellar_mysql_dir},
        {&search.socket_files, &HomebrewMySQLInfo::socket_path},
    };
    for (const auto& [candidates, field] : folder_tests) {
        for (const auto& c : *candidates) {
            if (homebrew::path_exists(c)) {
                info.available = true;
                info.*field = c;
                return info;
            }
        }
    }
    return info;
}

bool is_homebrew_mysql_available() { return detect_homebrew_mysql().available; }

}  // namespace varnek
