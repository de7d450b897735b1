// Where the manager finds the server's programs, when a folder counts as
// complete, and the copy of a complete folder into place (Windows names
// are covered by injecting the system name).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/db_embedded/embedded_db_manager.h"
#include "core/errors.h"
#include "support/log_capture.h"
#include "support/test_env.h"

using namespace varnek;
using db_embedded::EmbeddedDBManager;
using db_embedded::EmbeddedDBOptions;
using db_embedded::ServerOption;
using db_embedded::shop_server_args;
using db_embedded::shop_server_options;
namespace fs = std::filesystem;

namespace {

// Checks how the manager turns a base folder, an executable path and a system name into the
// server's paths and command lines, without a server being launched. The tests lay out dummy files
// in temporary folders, build options with an injected system name, construct a manager over them
// and compare its getters, its layout check and its argument lists. Completeness comes first,
// since the copy from the bundle, the choice between bundle and system install and the refusal to
// start all follow from it. Windows rules are thereby exercised on a Linux machine, while one
// command test uses the Debian install of the machine itself.
const char* MISSING =
    "Gomulu MariaDB runtime dosyalari eksik. Derleme ciktisinin yaninda 'mariadb' klasoru bulunmali "
    "(bin/lib/share alt klasorleri ile birlikte).";

// Creates the given files (a trailing "/" makes a folder) below `root`.
void make_tree(const std::string& root, const std::vector<std::string>& entries) {
    // Entries must not be empty, because back() reads their last character. Calls add up: a second
    // call on the same root adds to the tree, which the tests use to lay extra files over a
    // complete set.
    for (const auto& e : entries) {
        const fs::path p = fs::path(root) / e;
        if (e.back() == '/') {
            fs::create_directories(p);
        } else {
            // The parent folders come first, as the file is then written straight into them:
            // "bin/mariadbd.exe" needs "bin" to exist.
            fs::create_directories(p.parent_path());
            test::write_file(p.string(), "x");
        }
    }
}

// More than the layout check asks for: the install program is not needed for a folder to count as
// complete, as the "both server names" case below shows.
const std::vector<std::string> WINDOWS_COMPLETE = {"bin/mariadbd.exe", "bin/mariadb-install-db.exe",
                                                   "share/english/errmsg.sys", "lib/plugin/"};

// The executable need not exist at exe_dir; most tests here leave it out. Passing the base folder
// as exe_dir leaves a single place to look for a bundle, while a different folder gives a second
// one to copy from.
EmbeddedDBOptions windows_options(const std::string& exe_dir) {
    EmbeddedDBOptions o;
    o.system_name = "Windows";
    o.port = 3308;
    o.executable_path = exe_dir + "/varnek.exe";
    o.option_file = exe_dir + "/db.cnf";
    return o;
}

}  // namespace

TEST(RuntimeLayout, WindowsPathsFromTheBaseFolder) {
    const std::string base = test::make_temp_dir("base");
    EmbeddedDBManager m(base, windows_options(base));
    EXPECT_EQ(m.mariadb_dir(), base + "/mariadb");
    EXPECT_EQ(m.bin_dir(), base + "/mariadb/bin");
    EXPECT_EQ(m.data_dir(), base + "/mariadb/data");
    EXPECT_EQ(m.share_dir(), base + "/mariadb/share");
    EXPECT_EQ(m.plugin_dir(), base + "/mariadb/lib/plugin");
    EXPECT_EQ(m.port(), 3308);
    // Nothing there yet: the preferred names, and nothing created.
    EXPECT_EQ(m.mysqld_exe(), base + "/mariadb/bin/mariadbd.exe");
    EXPECT_EQ(m.install_db_exe(), base + "/mariadb/bin/mariadb-install-db.exe");
    // Construction and the getters above must leave the disk untouched, so that asking for a path
    // cannot make an empty folder look like a started installation.
    EXPECT_FALSE(fs::exists(base + "/mariadb"));
}

// Ties two results to the same set of files: whether the folder is complete, and which program
// names are picked. The names are checked for incomplete folders too, where a missing program
// yields the preferred name.
TEST(RuntimeLayout, CompletenessAndProgramChoice) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        bool ready;
        const char* server;
        const char* install;
    };
    const Case cases[] = {
        {"complete", WINDOWS_COMPLETE, true, "mariadbd.exe", "mariadb-install-db.exe"},
        {"older server name only",
         {"bin/mysqld.exe", "bin/mysql_install_db.exe", "share/english/errmsg.sys", "lib/plugin/"},
         true, "mysqld.exe", "mysql_install_db.exe"},
        {"both server names", {"bin/mysqld.exe", "bin/mariadbd.exe", "share/english/errmsg.sys", "lib/plugin/"},
         true, "mariadbd.exe", "mariadb-install-db.exe"},
        {"no message file", {"bin/mariadbd.exe", "bin/mariadb-install-db.exe", "lib/plugin/"}, false,
         "mariadbd.exe", "mariadb-install-db.exe"},
        {"no plug-in folder", {"bin/mariadbd.exe", "share/english/errmsg.sys"}, false, "mariadbd.exe",
         "mariadb-install-db.exe"},
        {"no server program", {"bin/mariadb-install-db.exe", "share/english/errmsg.sys", "lib/plugin/"}, false,
         "mariadbd.exe", "mariadb-install-db.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so that files from an earlier case cannot complete a later
        // one.
        const std::string base = test::make_temp_dir("layout");
        make_tree(base + "/mariadb", c.entries);
        // Base and executable folder are the same here, so an incomplete folder has no second copy
        // to be filled from and the check has to throw.
        EmbeddedDBManager m(base, windows_options(base));
        EXPECT_EQ(m.runtime_layout_ready(m.mariadb_dir()), c.ready);
        EXPECT_EQ(m.mysqld_exe(), base + "/mariadb/bin/" + c.server);
        EXPECT_EQ(m.install_db_exe(), base + "/mariadb/bin/" + c.install);
        if (c.ready) {
            EXPECT_NO_THROW(m.ensure_runtime_layout());
        } else {
            // Caught by hand because the text is compared as well as the type. An exception of
            // another type leaves the test body and fails the test.
            try {
                m.ensure_runtime_layout();
                ADD_FAILURE() << "incomplete layout accepted";
            } catch (const NotFoundError& e) {
                EXPECT_STREQ(e.what(), MISSING);
            }
        }
    }
}

TEST(RuntimeLayout, BaseFolderIsTheRealExecutablesFolder) {
    const std::string dir = test::make_temp_dir("exe");
    make_tree(dir, {"real/varnek"});
    fs::create_symlink(dir + "/real/varnek", dir + "/link-to-varnek");
    EmbeddedDBOptions o = windows_options(dir);
    o.executable_path = dir + "/link-to-varnek";
    EmbeddedDBManager m(std::nullopt, o);
    // The temporary folder's own path may contain links, so the expected value is made canonical
    // too. The result ends in "/real", where the program lies, and not in the folder that holds
    // the link.
    EXPECT_EQ(m.base_path(), fs::canonical(dir).string() + "/real");
    // Without an injected path: this test binary's own folder, whatever the
    // working folder is.
    EmbeddedDBOptions plain;
    plain.port = 3308;
    plain.system_name = "Windows";
    EmbeddedDBManager own(std::nullopt, plain);
    EXPECT_EQ(own.base_path(), fs::canonical("/proc/self/exe").parent_path().string());
}

TEST(RuntimeLayout, CandidatesAreTheBaseAndExecutableFoldersOnce) {
    struct Case {
        const char* name;
        const char* base;
        const char* exe_dir;
        const char* system;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"distinct", "A", "B", "Windows", {"A/mariadb", "B/mariadb"}},
        {"same folder", "A", "A", "Windows", {"A/mariadb"}},
        {"letter case differs on Windows", "App", "app", "Windows", {"App/mariadb"}},
        {"letter case differs on Linux", "App", "app", "Linux", {"App/mariadb", "app/mariadb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Canonical from the start, because the prefix is cut off by length below and the manager
        // may report resolved paths.
        const std::string root = fs::canonical(test::make_temp_dir("cand")).string();
        EmbeddedDBOptions o = windows_options(root + "/" + c.exe_dir);
        o.system_name = c.system;
        o.data_dir = root + "/data";
        EmbeddedDBManager m(root + "/" + c.base, o);
        std::vector<std::string> seen;
        m.iter_bundle_candidates([&](const std::string& f) {
            // Drops the root and the slash after it: with root "/tmp/x", "/tmp/x/A/mariadb"
            // becomes "A/mariadb". None of these folders is created, so candidates are listed
            // whether or not they exist.
            seen.push_back(f.substr(root.size() + 1));
            return true;
        });
        // Order counts: the base folder comes before the executable's. When two spellings fold
        // into one on Windows, the first is kept, so "App" and "app" give "App/mariadb".
        EXPECT_EQ(seen, c.expected);
        // A consumer that stops takes only the first.
        seen.clear();
        m.iter_bundle_candidates([&](const std::string& f) {
            seen.push_back(f);
            return false;
        });
        EXPECT_EQ(seen.size(), 1u);
    }
}

// The copy merges into the target: files from the bundle replace those of the same name, files
// unknown to the bundle stay, and the data folder is left alone on both sides.
TEST(RuntimeLayout, IncompleteFolderIsCompletedFromTheExecutablesFolder) {
    const std::string base = test::make_temp_dir("target");
    const std::string exe_dir = test::make_temp_dir("bundle");
    make_tree(exe_dir + "/mariadb", WINDOWS_COMPLETE);
    make_tree(exe_dir + "/mariadb", {"bin/mysqladmin.exe", "data/from-bundle", "README.txt"});
    // Different contents, "new" here and "old" in the target, show which program is there after
    // the copy; existence alone would not tell.
    test::write_file(exe_dir + "/mariadb/bin/mariadbd.exe", "new");
    // The target has an old server program, a file of its own and data.
    make_tree(base + "/mariadb", {"bin/mariadbd.exe", "bin/local-only.txt", "data/mysql/"});
    test::write_file(base + "/mariadb/bin/mariadbd.exe", "old");

    EmbeddedDBManager m(base, windows_options(exe_dir));
    test::LogCapture log;
    m.ensure_runtime_layout();
    // The log names the resolved folder, since the manager follows links when it finds the
    // executable's folder.
    const std::string source = fs::canonical(exe_dir).string() + "/mariadb";
    EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info,
                        "Gomulu MariaDB dosyalari paket icinden kopyalaniyor: " + source));
    EXPECT_TRUE(m.runtime_layout_ready(m.mariadb_dir()));
    EXPECT_EQ(test::read_file(base + "/mariadb/bin/mariadbd.exe"), "new");
    EXPECT_TRUE(fs::exists(base + "/mariadb/bin/local-only.txt"));
    EXPECT_TRUE(fs::exists(base + "/mariadb/bin/mysqladmin.exe"));
    // Existing databases must survive the copy, and the bundle's own data must not mix with them.
    // The loose README shows that top-level files are left behind as well.
    EXPECT_TRUE(fs::exists(base + "/mariadb/data/mysql"));
    EXPECT_FALSE(fs::exists(base + "/mariadb/data/from-bundle"));
    EXPECT_FALSE(fs::exists(base + "/mariadb/README.txt"));
    EXPECT_EQ(m.install_db_exe(), base + "/mariadb/bin/mariadb-install-db.exe");

    // Once complete, the next start copies nothing.
    test::LogCapture again;
    // A new manager, as on a later program start. It finds the target complete and has no reason
    // to look at the bundle.
    EmbeddedDBManager(base, windows_options(exe_dir)).ensure_runtime_layout();
    EXPECT_FALSE(again.any_contains("kopyalaniyor"));
}

TEST(RuntimeLayout, WorkingFolderCopyIsNeverUsed) {
    const std::string base = test::make_temp_dir("nobundle");
    const std::string cwd = test::make_temp_dir("cwd");
    make_tree(cwd + "/mariadb", WINDOWS_COMPLETE);
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is put back before the last checks.
    // The expectations in between do not end the test when they fail, so the restoring line is
    // still reached.
    fs::current_path(cwd);
    EmbeddedDBManager m(base, windows_options(base));
    EXPECT_THROW(m.ensure_runtime_layout(), NotFoundError);
    // Starting meets the same refusal as the direct check, before a folder is created or a process
    // is running.
    EXPECT_THROW(m.start(), NotFoundError);
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(base + "/mariadb"));
    EXPECT_FALSE(m.running());
}

TEST(RuntimeLayout, LinuxUsesTheBundleBesideTheProgramElseDebiansInstall) {
    const std::string root = test::make_temp_dir("linux");
    const std::string exe_dir = root + "/app";
    const std::string sysroot = root + "/sys";
    make_tree(sysroot, {"usr/sbin/mariadbd", "usr/bin/mariadb-install-db", "usr/bin/mariadb-admin",
                        "usr/share/mysql/english/errmsg.sys"});
    EmbeddedDBOptions o;
    o.system_name = "Linux";
    o.executable_path = exe_dir + "/varnek";
    // System paths are looked up below this folder, so "/usr/sbin/mariadbd" becomes sysroot +
    // "/usr/sbin/mariadbd" and the machine's real install has no influence.
    o.system_root = sysroot;
    o.data_dir = root + "/appdata/mariadb/data";
    o.option_file = root + "/appdata/db.cnf";
    o.port = 4000;

    // No bundle exists beside the program yet, so the system install is taken. It is accepted
    // although the tree has no plug-in folder, unlike a portable folder.
    EmbeddedDBManager debian(std::nullopt, o);
    debian.ensure_runtime_layout();
    EXPECT_EQ(debian.mysqld_exe(), sysroot + "/usr/sbin/mariadbd");
    EXPECT_EQ(debian.install_db_exe(), sysroot + "/usr/bin/mariadb-install-db");
    EXPECT_EQ(debian.share_dir(), sysroot + "/usr/share/mysql");
    // With an explicit data folder, the manager's own folder is the parent of that one:
    // "appdata/mariadb/data" gives "appdata/mariadb".
    EXPECT_EQ(debian.mariadb_dir(), root + "/appdata/mariadb");
    EXPECT_EQ(debian.data_dir(), root + "/appdata/mariadb/data");

    make_tree(exe_dir + "/mariadb", {"bin/mariadbd", "bin/mariadb-install-db", "share/english/errmsg.sys",
                                     "lib/plugin/"});
    // The system install is still in place, so this shows that a complete bundle takes precedence
    // over it.
    EmbeddedDBManager bundle(std::nullopt, o);
    bundle.ensure_runtime_layout();
    EXPECT_EQ(bundle.mysqld_exe(), exe_dir + "/mariadb/bin/mariadbd");
    EXPECT_EQ(bundle.plugin_dir(), exe_dir + "/mariadb/lib/plugin");
    // Used where it lies: nothing is copied into the data area.
    EXPECT_FALSE(fs::exists(root + "/appdata/mariadb/bin"));

    fs::remove_all(exe_dir);
    // The server program stays but its message file goes, so the system install is incomplete, not
    // absent, and must still be refused.
    fs::remove_all(sysroot + "/usr/share");
    EmbeddedDBManager none(std::nullopt, o);
    EXPECT_THROW(none.ensure_runtime_layout(), NotFoundError);
}

TEST(ServerCommands, WindowsArgumentsAndNoPasswordOnAnyCommandLine) {
    const std::string base = test::make_temp_dir("cmd");
    make_tree(base + "/mariadb", WINDOWS_COMPLETE);
    make_tree(base + "/mariadb", {"bin/mysqladmin.exe"});
    EmbeddedDBManager m(base, windows_options(base));
    const std::string d = base + "/mariadb";
    // The whole list is compared, order included. "--no-defaults" has to come directly after the
    // program, because the server accepts it just as the first option; it keeps the machine's
    // option files out.
    std::vector<std::string> expected{d + "/bin/mariadbd.exe", "--no-defaults", "--console", "--basedir=" + d,
                                      "--datadir=" + d + "/data", "--lc-messages-dir=" + d + "/share",
                                      "--plugin-dir=" + d + "/lib/plugin", "--port=3308",
                                      "--bind-address=127.0.0.1", "--local-infile=0",
                                      "--secure-file-priv=" + d + "/files"};
    // The size options come from the same function the product uses, so a change to the table does
    // not break this test; its place in the command is still fixed.
    const auto sizes = shop_server_args(false);
    expected.insert(expected.end(), sizes.begin(), sizes.end());
    expected.push_back("--enable-named-pipe");
    EXPECT_EQ(m.server_command(), expected);
    // With an empty setup path the Windows install command holds just the program and the data
    // folder, so neither a setup file nor a password is passed.
    EXPECT_EQ(m.install_command(""),
              (std::vector<std::string>{d + "/bin/mariadb-install-db.exe", "--datadir=" + d + "/data"}));
    // The account reaches the admin program through the option file, so the password stays out of
    // the process list. Address and port are given openly because Windows connects over TCP here.
    EXPECT_EQ(m.shutdown_command(d + "/bin/mysqladmin.exe"),
              (std::vector<std::string>{d + "/bin/mysqladmin.exe", "--defaults-extra-file=" + base + "/db.cnf",
                                        "--host=127.0.0.1", "--port=3308", "shutdown"}));
}

TEST(ServerCommands, LinuxServerKeepsItsSocketAndPidInItsDataFolder) {
    const std::string root = test::make_temp_dir("lcmd");
    EmbeddedDBOptions o;
    o.system_name = "Linux";
    o.data_dir = root + "/data";
    o.option_file = root + "/db.cnf";
    o.port = 4010;
    EmbeddedDBManager m(std::nullopt, o);
    m.ensure_runtime_layout();  // this machine's Debian install
    const auto cmd = m.server_command();
    // Matches whole arguments, so "--port=4010" is not satisfied by a longer port number.
    auto has = [&](const std::string& a) { return std::find(cmd.begin(), cmd.end(), a) != cmd.end(); };
    EXPECT_EQ(cmd.front(), "/usr/sbin/mariadbd");
    EXPECT_TRUE(has("--socket=" + root + "/data/mysqld.sock"));
    EXPECT_TRUE(has("--pid-file=" + root + "/data/mysqld.pid"));
    EXPECT_TRUE(has("--port=4010"));
    EXPECT_TRUE(has("--bind-address=127.0.0.1"));
    // No file access for clients, and the server's own files in one folder.
    EXPECT_TRUE(has("--local-infile=0"));
    // The folder for file access is a sibling of the data folder: root + "/data" gives root +
    // "/files".
    EXPECT_TRUE(has("--secure-file-priv=" + root + "/files"));
    EXPECT_FALSE(has("--enable-named-pipe"));
    // MariaDB refuses to run as root unless told so by this option. It has to be present for root
    // and absent for other users, so the test holds in both surroundings.
    EXPECT_EQ(has("--user=root"), ::geteuid() == 0);
    // The shop-sized configuration: each option of the table once, on the
    // server and (where the files' shape depends on it) on the install.
    const auto install = m.install_command(root + "/setup.sql");
    auto count = [](const std::vector<std::string>& args, const std::string& a) {
        return std::count(args.begin(), args.end(), a);
    };
    for (const ServerOption& o : shop_server_options()) {
        // An option with a value becomes "--name=value" and one with a null value a bare "--name":
        // "max-connections" with "32" gives "--max-connections=32".
        const std::string arg = std::string("--") + o.name + (o.value ? std::string("=") + o.value : std::string());
        EXPECT_EQ(count(cmd, arg), 1) << arg;
        // Zero matters as much as one: an option not marked for the install must stay out of that
        // command.
        EXPECT_EQ(count(install, arg), o.at_install ? 1 : 0) << arg;
    }
    // Written out by hand, because the loop above compares the table with itself and would not
    // notice an entry that was dropped or changed.
    for (const char* a : {"--skip-log-bin", "--performance-schema=OFF", "--max-connections=32"})
        EXPECT_EQ(count(cmd, a), 1) << a;
    // The install command receives the setup file's path, and no argument may carry the password
    // itself.
    for (const auto& a : install) {
        EXPECT_EQ(a.find("--password"), std::string::npos);
    }
    const auto stop = m.shutdown_command("/usr/bin/mariadb-admin");
    // MariaDB's client programs accept this option just in front of the others, so its position is
    // checked and not merely its presence.
    EXPECT_EQ(stop[1], "--defaults-extra-file=" + root + "/db.cnf");
    EXPECT_EQ(stop[2], "--host=localhost");
    EXPECT_TRUE(std::find(stop.begin(), stop.end(), "--socket=" + root + "/data/mysqld.sock") != stop.end());
}
