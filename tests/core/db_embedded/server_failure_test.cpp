// Start-up failures, with small stand-in programs in place of Debian's
// server and install program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <signal.h>
#include <thread>

#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/errors.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_server.h"

using namespace varnek;
using db_embedded::EmbeddedDBManager;
using db_embedded::EmbeddedDBOptions;
namespace fs = std::filesystem;

namespace {

class FakePrograms : public ::testing::Test {
protected:
    void SetUp() override {
        install("usr/share/mysql/english/errmsg.sys", "");
        options.system_name = "Linux";
        options.system_root = root;
        options.executable_path = root + "/app/varnek";
        options.data_dir = root + "/appdata/mariadb/data";
        options.option_file = root + "/appdata/db.cnf";
        options.port = test::free_loopback_port();
    }
    void install(const std::string& rel, const std::string& script) {
        const fs::path p = fs::path(root) / rel;
        fs::create_directories(p.parent_path());
        test::write_file(p.string(), "#!/bin/sh\n" + script);
        fs::permissions(p, fs::perms::owner_all);
    }
    std::string data_dir() const { return *options.data_dir; }

    std::string root = test::make_temp_dir("fake");
    EmbeddedDBOptions options;
};

}  // namespace

TEST_F(FakePrograms, ServerThatEndsAtOnceFailsWithItsOutput) {
    install("usr/sbin/mariadbd", "echo 'line one  ' >&2\necho >&2\necho 'fatal: no start' >&2\nexit 1\n");
    fs::create_directories(data_dir() + "/mysql");  // initialised already
    db_embedded::ensure_option_file(*options.option_file, *options.port);
    EmbeddedDBManager m(std::nullopt, options);
    test::LogCapture log;
    try {
        m.start();
        FAIL() << "started";
    } catch (const ConnectionError& e) {
        EXPECT_STREQ(e.what(), "MariaDB baslatilamadi. Detay:\nline one  \n\nfatal: no start\n");
    }
    EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Error,
                        "MARIADB BASLATMA HATASI:\nline one  \n\nfatal: no start\n"));
    EXPECT_FALSE(log.any_contains("Timeout"));
    EXPECT_FALSE(log.any_contains("olusturuluyor"));  // no second initialisation
    EXPECT_FALSE(m.running());
}

TEST_F(FakePrograms, FailedInstallLeavesNoHalfInitialisedFolder) {
    // Builds a system schema, then fails.
    install("usr/bin/mariadb-install-db",
            "for a; do case $a in --datadir=*) d=${a#--datadir=};; --extra-file=*) f=${a#--extra-file=};; esac; done\n"
            "mkdir -p \"$d/mysql\"\ncp \"$f\" \"$0.sql\"\necho 'making the schema' >&2\nexit 3\n");
    const std::string description = "kurulum programi 3 cikis koduyla sonlandi (ayrintilar: " + root +
                                    "/appdata/mariadb/install.log)";
    install("usr/sbin/mariadbd", "echo launched > \"$0.ran\"\n");
    EmbeddedDBManager m(std::nullopt, options);
    test::LogCapture log;
    try {
        m.start();
        FAIL() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "MariaDB initialize edilemedi: " + description);
    }
    EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Error, "Veritabani kurulum hatasi: " + description));
    EXPECT_EQ(test::read_file(root + "/appdata/mariadb/install.log"), "making the schema\n");
    EXPECT_FALSE(m.is_initialized());
    EXPECT_FALSE(fs::exists(root + "/usr/sbin/mariadbd.ran"));
    // The install program got the account statements in a private file,
    // which is gone afterwards.
    const std::string seen = test::read_file(root + "/usr/bin/mariadb-install-db.sql");
    EXPECT_NE(seen.find("ALTER USER 'root'@'localhost' IDENTIFIED BY '"), std::string::npos);
    EXPECT_FALSE(fs::exists(root + "/appdata/mariadb/account-setup.sql"));
    EXPECT_FALSE(fs::exists(root + "/appdata/mariadb/data.init"));
    struct stat st{};
    ASSERT_EQ(::stat((root + "/appdata/mariadb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FakePrograms, DataFolderWithSystemSchemaIsNeverInitialisedAgain) {
    install("usr/bin/mariadb-install-db", "echo ran > \"$0.ran\"\n");
    install("usr/sbin/mariadbd", "exit 1\n");
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        bool install_runs;
    };
    const Case cases[] = {
        {"system schema only", {"mysql/"}, false},
        {"other files, no system schema", {"ibdata1", "Varnk/"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_dir());
        fs::remove(root + "/usr/bin/mariadb-install-db.ran");
        for (const auto& e : c.entries) {
            if (e.back() == '/') fs::create_directories(data_dir() + "/" + e);
            else test::write_file(data_dir() + "/" + e, "x");
        }
        EmbeddedDBManager m(std::nullopt, options);
        m.initialize_db();
        EXPECT_EQ(fs::exists(root + "/usr/bin/mariadb-install-db.ran"), c.install_runs);
    }
}

TEST_F(FakePrograms, MissingInstallProgramIsALaunchError) {
    EmbeddedDBManager m(std::nullopt, options);
    install("usr/sbin/mariadbd", "exit 0\n");
    EXPECT_THROW(m.start(), std::system_error);
    EXPECT_FALSE(m.running());
}

TEST_F(FakePrograms, ReadinessWaitEndsAtTheTimeOut) {
    EmbeddedDBManager m(std::nullopt, options);
    test::LogCapture log;
    EXPECT_FALSE(m.wait_for_ready(1));
    EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Error, "MariaDB baslatilamadi (Timeout). Port dinlenmiyor."));
}

// The password of an initialised data folder lives only in its account
// file: without the file the start fails and says so, and neither a new
// password nor a new data folder is made.
TEST_F(FakePrograms, InitialisedFolderWithoutItsAccountFileFailsAndKeepsTheFolder) {
    install("usr/bin/mariadb-install-db", "echo ran > \"$0.ran\"\n");
    install("usr/sbin/mariadbd", "echo launched > \"$0.ran\"\n");
    test::write_file(data_dir() + "/mysql/user.MAD", "kept");
    EmbeddedDBManager m(std::nullopt, options);
    try {
        m.start();
        FAIL() << "started";
    } catch (const NotFoundError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Veritabani hesap dosyasi bulunamadi: " + *options.option_file + ". Veri klasoru (" + data_dir() +
                      ") bu dosyadaki parolayla kuruldu; dosyayi yedekten geri yukleyin. Veri klasoru degistirilmedi.");
    }
    EXPECT_FALSE(fs::exists(*options.option_file));
    EXPECT_EQ(test::read_file(data_dir() + "/mysql/user.MAD"), "kept");
    EXPECT_FALSE(fs::exists(root + "/usr/bin/mariadb-install-db.ran"));
    EXPECT_FALSE(fs::exists(root + "/usr/sbin/mariadbd.ran"));
    EXPECT_FALSE(m.running());
}

// What a first start cut short left is removed before anything else, and
// the folder is built anew: the temporary folder with the account
// statements, the statements file of an older version, a data folder
// without its system schema.
TEST_F(FakePrograms, LeftoversOfACutFirstStartAreRemovedAndTheFolderBuiltAnew) {
    // Records what it found, then builds the schema where it is told.
    install("usr/bin/mariadb-install-db",
            "for a; do case $a in --datadir=*) d=${a#--datadir=};; --extra-file=*) f=${a#--extra-file=};; esac; done\n"
            "ls -A \"$d\" > \"$0.seen\"\nls -A \"$(dirname \"$d\")\" >> \"$0.seen\"\n"
            "test -s \"$f\" || exit 9\nmkdir -p \"$d/mysql\"\n");
    install("usr/sbin/mariadbd", "exit 1\n");
    const std::string mariadb = root + "/appdata/mariadb";
    test::write_file(mariadb + "/data.init/account-setup.sql", "old statements");
    test::write_file(mariadb + "/data.init/data/ibdata1", "half");
    test::write_file(mariadb + "/account-setup.sql", "older statements");
    test::write_file(data_dir() + "/ibdata1", "wrong space id");
    EmbeddedDBManager m(std::nullopt, options);
    m.initialize_db();
    EXPECT_TRUE(m.is_initialized());
    // The install saw an empty folder beside its own statements file.
    EXPECT_EQ(test::read_file(root + "/usr/bin/mariadb-install-db.seen"), "account-setup.sql\ndata\n");
    EXPECT_FALSE(fs::exists(data_dir() + "/ibdata1"));
    EXPECT_FALSE(fs::exists(mariadb + "/data.init"));
    EXPECT_FALSE(fs::exists(mariadb + "/account-setup.sql"));
    // The new folder has the password of the account file.
    EXPECT_TRUE(db_embedded::read_option_file(*options.option_file));
}

// A server that a cut program left running on this data folder (one that
// got SIGTERM while it was starting up ignores it) is ended before the next
// start touches the folder or the port: asked first, then killed.
TEST_F(FakePrograms, ServerLeftRunningByACutProgramIsEndedFirst) {
    install("usr/sbin/mariadbd", "exit 1\n");
    fs::create_directories(data_dir() + "/mysql");
    db_embedded::ensure_option_file(*options.option_file, *options.port);
    // Ignores SIGTERM, holds the port, and is nobody's child here.
    const std::string holder =
        "$SIG{TERM} = 'IGNORE'; use IO::Socket::INET; my $s = IO::Socket::INET->new(LocalAddr => '127.0.0.1', "
        "LocalPort => " + std::to_string(*options.port) + ", Listen => 5, ReuseAddr => 1) or die; "
        "open(my $f, '>', $ARGV[1]); print $f $$; close $f; sleep 600;";
    const std::string pid_file = root + "/holder.pid";
    process::LaunchSpec launch;
    launch.argv = {"/bin/sh", "-c", "perl -e \"$0\" -- --datadir=\"$1\" \"$2\" </dev/null >/dev/null 2>&1 &", holder,
                   data_dir(), pid_file};
    process::default_launcher()->launch(launch)->wait_for(std::nullopt);
    long pid = 0;
    for (int i = 0; i < 200 && pid == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (fs::exists(pid_file) && fs::file_size(pid_file) > 0) pid = std::stol(test::read_file(pid_file));
    }
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);

    EmbeddedDBManager m(std::nullopt, options);
    test::LogCapture log;
    m.initialize_db();  // the folder is initialised: only the leftovers are dealt with
    EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info,
                        "Onceki calismadan kalan veritabani sunucusu durduruluyor (pid " + std::to_string(pid) + ")."));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        gone = !std::getline(stat, line) || line.find(") Z") != std::string::npos;
    }
    EXPECT_TRUE(gone);
    // The port is free for the program's own server.
    EXPECT_FALSE(m.wait_for_ready(1));
}
