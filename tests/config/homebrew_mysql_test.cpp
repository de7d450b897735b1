// Homebrew MySQL detection with stand-in `brew` programs and temporary
// folders in place of Homebrew's.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/homebrew_mysql.h"
#include "support/test_env.h"

using namespace varnek;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder tree and search lists that point into it, so a real Homebrew at
// the usual places is not consulted. PATH is changed for the whole process and is restored in
// TearDown.
class Homebrew : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string, since the pointer from getenv may not survive the setenv below.
        old_path_ = getenv("PATH") ? getenv("PATH") : "";
        fs::create_directories(root + "/path");
        fs::create_directories(prefix);
        // Only the stand-ins and the shell's helpers are reachable by name.
        setenv("PATH", (root + "/path:/usr/bin:/bin").c_str(), 1);
        search.brew_programs = {root + "/opt/brew", root + "/local/brew", "brew"};
        search.data_dirs = {root + "/opt/var/mysql", root + "/local/var/mysql"};
        search.cellar_dirs = {root + "/opt/Cellar/mysql", root + "/local/Cellar/mysql"};
        search.socket_files = {root + "/tmp/mysql.sock", root + "/opt/var/mysql/mysql.sock"};
    }
    void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

    // Writes a shell script and makes it executable. An existing script is overwritten, so a loop
    // can reuse one place.
    void brew(const std::string& where, const std::string& script) {
        fs::create_directories(fs::path(where).parent_path());
        test::write_file(where, "#!/bin/sh\n" + script);
        fs::permissions(where, fs::perms::owner_all);
    }
    // Makes a folder even where a socket file is meant; the detection only asks whether the path
    // exists.
    void make(const std::string& path) { fs::create_directories(path); }

    std::string root = test::make_temp_dir("brew");
    // Has to stay below root: members are initialised in the order of declaration, and this one is
    // built from root.
    std::string prefix = root + "/Cellar/mysql/9.0";
    HomebrewSearch search;

private:
    std::string old_path_;
};

}  // namespace

// The script exits with 9 unless it is called with exactly "--prefix mysql", so a match also
// proves the arguments. A data folder exists too, yet var_mysql_dir stays empty because a usable
// prefix ends the search.
TEST_F(Homebrew, FirstProgramWithAnExistingPrefixWins) {
    brew(root + "/opt/brew", "[ \"$1 $2\" = '--prefix mysql' ] || exit 9\necho '" + prefix + "'\n");
    make(search.data_dirs[0]);
    HomebrewMySQLInfo info = detect_homebrew_mysql(search);
    EXPECT_TRUE(info.available);
    EXPECT_EQ(info.brew_executable, root + "/opt/brew");
    EXPECT_EQ(info.mysql_prefix, prefix);
    EXPECT_FALSE(info.var_mysql_dir);
    EXPECT_FALSE(info.socket_path);
    EXPECT_EQ(info.detected_path_for_log(), prefix);
}

// The first candidate does not exist, the second fails in a different way each round, and the one
// on PATH has to win. Its padded output shows that spaces around the prefix are trimmed.
TEST_F(Homebrew, FailingProgramsPassToTheNextCandidate) {
    struct Case {
        const char* name;
        std::string first;
    };
    // The second script prints a valid prefix and still has to be passed over for its exit code.
    // In the last one exec turns the shell itself into the sleep, so stopping the started program
    // leaves no sleeper behind.
    const Case cases[] = {
        {"prefix that does not exist", "echo /no/such/prefix\n"},
        {"non-zero exit", "echo '" + prefix + "'\nexit 1\n"},
        {"empty output", "echo '   '\n"},
        {"no answer within 2 s", "exec sleep 10\n"},
    };
    brew(root + "/path/brew", "echo '  " + prefix + "  '\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brew(root + "/local/brew", c.first);
        HomebrewMySQLInfo info = detect_homebrew_mysql(search);
        EXPECT_TRUE(info.available);
        EXPECT_EQ(info.brew_executable, "brew");
        EXPECT_EQ(info.mysql_prefix, prefix);
    }
}

// No brew script is written, so the folders are all there is to go by. A data folder wins over a
// socket, and so does a Cellar folder.
TEST_F(Homebrew, WithoutHomebrewTheFoldersDecideInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::optional<std::string> HomebrewMySQLInfo::*field;
        std::string expected;
    };
    const std::string& data2 = search.data_dirs[1];
    const Case cases[] = {
        {"second data folder only", {data2}, &HomebrewMySQLInfo::var_mysql_dir, data2},
        {"data folder and socket", {search.socket_files[0], data2}, &HomebrewMySQLInfo::var_mysql_dir, data2},
        {"Cellar folder", {search.cellar_dirs[1], search.socket_files[0]}, &HomebrewMySQLInfo::cellar_mysql_dir,
         search.cellar_dirs[1]},
        {"socket file only", {search.socket_files[0]}, &HomebrewMySQLInfo::socket_path, search.socket_files[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous round created; a data folder left over would win over the later
        // rows.
        for (const char* d : {"/opt", "/local", "/tmp"}) fs::remove_all(root + d);
        for (const auto& p : c.present) make(p);
        HomebrewMySQLInfo info = detect_homebrew_mysql(search);
        EXPECT_TRUE(info.available);
        EXPECT_EQ(info.*(c.field), c.expected);
        EXPECT_EQ(info.detected_path_for_log(), c.expected);
        // Counts the filled fields: the winning path must be the only one reported, even when a
        // second one exists.
        int filled = 0;
        for (auto f : {&HomebrewMySQLInfo::brew_executable, &HomebrewMySQLInfo::mysql_prefix,
                       &HomebrewMySQLInfo::var_mysql_dir, &HomebrewMySQLInfo::cellar_mysql_dir,
                       &HomebrewMySQLInfo::socket_path})
            filled += (info.*f).has_value();
        EXPECT_EQ(filled, 1);
    }
}

TEST_F(Homebrew, NothingFound) {
    HomebrewMySQLInfo info = detect_homebrew_mysql(search);
    EXPECT_FALSE(info.available);
    EXPECT_EQ(info.detected_path_for_log(), "unknown");
    EXPECT_FALSE(homebrew::run_brew_prefix(root + "/missing/brew"));
    EXPECT_FALSE(homebrew::path_exists(root + "/missing"));
}

// The data folder comes before the Cellar folder, and an empty string is skipped like a missing
// value. With the folders and the socket gone, the brew program is what is left to name.
TEST(HomebrewInfo, LogPathPreference) {
    HomebrewMySQLInfo info;
    info.available = true;
    info.brew_executable = "brew";
    info.var_mysql_dir = "/var";
    info.cellar_mysql_dir = "/cellar";
    info.socket_path = "/sock";
    EXPECT_EQ(info.detected_path_for_log(), "/var");
    info.var_mysql_dir = "";
    EXPECT_EQ(info.detected_path_for_log(), "/cellar");
    info.cellar_mysql_dir.reset();
    info.socket_path.reset();
    EXPECT_EQ(info.detected_path_for_log(), "brew");
}
