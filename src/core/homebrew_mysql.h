#pragma once
// Whether a MySQL server installed with Homebrew is present on this Mac and
// where it was found. It only looks: it neither installs nor starts
// anything, and logs nothing.

#include <optional>
#include <string>
#include <vector>

namespace varnek {

struct HomebrewMySQLInfo {
    bool available = false;
    std::optional<std::string> brew_executable;
    std::optional<std::string> mysql_prefix;
    std::optional<std::string> var_mysql_dir;
    std::optional<std::string> cellar_mysql_dir;
    std::optional<std::string> socket_path;

    // The first non-empty of mysql_prefix, var_mysql_dir, cellar_mysql_dir,
    // socket_path, brew_executable; "unknown" when all are empty.
    std::string detected_path_for_log() const;
};

// The places the detection looks at, in order. A Homebrew program given
// without a folder is looked up on PATH and always tried; one with a
// folder only when the file is there.
struct HomebrewSearch {
    std::vector<std::string> brew_programs = {"/opt/homebrew/bin/brew", "/usr/local/bin/brew", "brew"};
    std::vector<std::string> data_dirs = {"/opt/homebrew/var/mysql", "/usr/local/var/mysql"};
    std::vector<std::string> cellar_dirs = {"/opt/homebrew/Cellar/mysql", "/usr/local/Cellar/mysql"};
    std::vector<std::string> socket_files = {"/tmp/mysql.sock", "/opt/homebrew/var/mysql/mysql.sock",
                                             "/usr/local/var/mysql/mysql.sock"};
    double brew_timeout_seconds = 2.0;
};

HomebrewMySQLInfo detect_homebrew_mysql(const HomebrewSearch& search = HomebrewSearch{});
bool is_homebrew_mysql_available();

namespace homebrew {
// Whether a file or folder exists; an error while asking counts as false.
bool path_exists(const std::string& path);
// The prefix that `brew_cmd --prefix mysql` prints (trimmed), or nullopt
// when it cannot start, runs past the time-out, exits non-zero or prints
// nothing.
std::optional<std::string> run_brew_prefix(const std::string& brew_cmd, double timeout_seconds = 2.0);
}  // namespace homebrew

}  // namespace varnek
