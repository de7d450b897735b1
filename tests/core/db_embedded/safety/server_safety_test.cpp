// Listeners on the server's port that are not its own, and the account's
// password set without ever passing it on a command line.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/db_embedded/db_option_file.h"
#include "core/errors.h"
#include "core/db_embedded/server_fixture.h"
#include "support/log_capture.h"

using namespace varnek;
using namespace varnek::test::server;

TEST(EmbeddedServer, ForeignListenerOnThePortIsRefused) {
    // An initialised data folder, so each case only runs the start.
    ServerFolder own;
    {
        EmbeddedDBManager m(std::nullopt, own.options());
        m.initialize_db();
    }
    ServerFolder other;
    EmbeddedDBManager foreign_server(std::nullopt, other.options());
    // Started from a thread that ends at once: the server must live on
    // until the program ends (it is queried at the end of this test).
    std::thread([&] { foreign_server.start(); }).join();
    ASSERT_TRUE(foreign_server.running());

    struct Case {
        const char* name;
        bool plain_listener;     // else: another MariaDB server
        const char* expected;    // in the error message
    };
    // Either way the port was held before the launch: the message says so,
    // whatever the listener would answer.
    const std::string taken = " baska bir program tarafindan kullaniliyor";
    const Case cases[] = {
        {"plain TCP listener", true, taken.c_str()},
        {"another server, same account", false, taken.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmbeddedDBOptions o = own.options();
        std::optional<PlainListener> listener;
        if (c.plain_listener) {
            o.port = test::free_loopback_port();
            listener.emplace(*o.port);
        } else {
            // Same account as the other server, so only its data folder tells.
            o.port = other.port;
            fs::copy_file(other.root + "/db.cnf", own.root + "/db.cnf", fs::copy_options::overwrite_existing);
        }
        EmbeddedDBManager m(std::nullopt, o);
        test::LogCapture log;
        try {
            m.start();
            ADD_FAILURE() << "started against a foreign listener";
        } catch (const ConnectionError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("MariaDB baslatilamadi. Detay:\n", 0), 0u) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        }
        EXPECT_FALSE(m.running());
        EXPECT_TRUE(log.any_contains("MARIADB BASLATMA HATASI:"));
    }
    // The other server was left alone, and outlived the thread that started it.
    EXPECT_EQ(client_query(other.root + "/db.cnf", "SELECT 1"), "1");

    // Our shutdown command, with the same account and port, reaches only
    // our own server's socket, never the server that holds the port.
    {
        EmbeddedDBOptions o = own.options();
        o.port = other.port;
        EmbeddedDBManager m(std::nullopt, o);
        process::LaunchSpec launch;
        launch.argv = m.shutdown_command("/usr/bin/mariadb-admin");
        auto admin = process::default_launcher()->launch(launch);
        admin->wait_for(std::nullopt);
        EXPECT_NE(admin->exit_code(), 0);
    }
    EXPECT_EQ(client_query(other.root + "/db.cnf", "SELECT 1"), "1");
    foreign_server.stop();
}

namespace {

// A portable server folder whose Windows programs are scripts around
// Debian's; each fails when it is handed a password.
void make_windows_standins(const std::string& base) {
    const std::string bin = base + "/mariadb/bin";
    const std::string state = base + "/state";
    fs::create_directories(state + "/tmp");
    const std::string as_root = ::geteuid() == 0 ? " --user=root" : "";
    write_program(bin + "/mariadb-install-db.exe",
                  "for a; do case $a in --password*) exit 7;; --datadir=*) d=${a#--datadir=};; esac; done\n"
                  "exec /usr/bin/mariadb-install-db --no-defaults --datadir=\"$d\" "
                  "--auth-root-authentication-method=normal --skip-test-db --tmpdir=" + state + "/tmp" +
                      as_root + " >" + state + "/install.log 2>&1\n");
    // Options the Linux server lacks or needs elsewhere are swapped.
    write_program(bin + "/mariadbd.exe",
                  "out=()\nfor a; do case $a in --enable-named-pipe|--lc-messages-dir=*|--plugin-dir=*) ;; "
                  "*) out+=(\"$a\");; esac; done\n"
                  "exec /usr/sbin/mariadbd \"${out[@]}\" --lc-messages-dir=/usr/share/mysql --socket=" + state +
                      "/s.sock --pid-file=" + state + "/p.pid --tmpdir=" + state + "/tmp" + as_root + "\n");
    write_program(bin + "/mysqladmin.exe", "for a; do case $a in -p*|--password*) exit 7;; esac; done\n"
                                           "exec /usr/bin/mariadb-admin \"$@\"\n");
    test::write_file(base + "/mariadb/share/english/errmsg.sys", "");
    fs::create_directories(base + "/mariadb/lib/plugin");
}

EmbeddedDBOptions windows_options(const std::string& base, int port) {
    EmbeddedDBOptions o;
    o.system_name = "Windows";
    o.executable_path = base + "/varnek.exe";
    o.option_file = base + "/db.cnf";
    o.port = port;
    return o;
}

}  // namespace

// The Windows flow: the install program gets no password, and the first
// start sets it over SQL before anything else connects.
TEST(EmbeddedServer, WindowsFlowSetsThePasswordOverSqlAtTheFirstStart) {
    const std::string base = fs::canonical(test::make_temp_dir("win")).string();
    make_windows_standins(base);
    const EmbeddedDBOptions o = windows_options(base, test::free_loopback_port());
    EmbeddedDBManager m(base, o);
    m.start();
    EXPECT_EQ(client_query(m.option_file(), "SELECT @@datadir"), base + "/mariadb/data/");
    const std::string empty_cnf = base + "/empty.cnf";
    test::write_file(empty_cnf, "[client]\nuser=root\npassword=\nhost=127.0.0.1\nport=" + std::to_string(*o.port) +
                                    "\n");
    int rc = 0;
    client_query(empty_cnf, "SELECT 1", &rc);
    EXPECT_NE(rc, 0) << "an account is left without its password";

    // A second installation on the same port, with the same account, is
    // refused and sends no shutdown to the server that holds the port.
    const std::string base2 = fs::canonical(test::make_temp_dir("win2")).string();
    make_windows_standins(base2);
    fs::copy_file(base + "/db.cnf", base2 + "/db.cnf");
    EmbeddedDBManager second(base2, windows_options(base2, *o.port));
    EXPECT_THROW(second.start(), ConnectionError);
    EXPECT_FALSE(second.running());
    EXPECT_EQ(client_query(m.option_file(), "SELECT 1"), "1");

    const long pid = m.server_pid();
    test::LogCapture log;
    m.stop();
    EXPECT_TRUE(wait_until_gone(pid));
    EXPECT_FALSE(log.any_contains("graceful"));  // the admin program did the shutdown

    // A later start passes no password and sets none.
    EmbeddedDBManager again(base, o);
    again.start();
    EXPECT_EQ(client_query(again.option_file(), "SELECT 1"), "1");
    // An admin program that reports success but leaves the server running:
    // the server is terminated all the same.
    write_program(base + "/mariadb/bin/mysqladmin.exe", "exit 0\n");
    const long again_pid = again.server_pid();
    test::LogCapture stop_log;
    again.stop();
    EXPECT_TRUE(wait_until_gone(again_pid));
    EXPECT_FALSE(stop_log.any_contains("graceful"));
    EXPECT_TRUE(stop_log.has("core.db_embedded", LogLevel::Info, "MariaDB tamamen durduruldu."));
}

// On Windows the password is set over SQL at the first start, after the
// data folder is in place: a start cut before that step, or after it but
// before the step was marked done, is followed by a start that works and
// leaves no account open.
TEST(EmbeddedServer, WindowsPasswordStepSurvivesACutStart) {
    const std::string base = fs::canonical(test::make_temp_dir("wincut")).string();
    make_windows_standins(base);
    const EmbeddedDBOptions o = windows_options(base, test::free_loopback_port());
    const std::string marker = base + "/mariadb/data/varnek-password-pending";
    const std::string empty_cnf = base + "/empty.cnf";
    test::write_file(empty_cnf, "[client]\nuser=root\npassword=\nhost=127.0.0.1\nport=" + std::to_string(*o.port) +
                                    "\n");
    // Cut before the password step: the folder is in place, still open.
    EmbeddedDBManager(base, o).initialize_db();
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(base + "/mariadb/data.init"));

    struct Case {
        const char* name;
        bool marker_left;  // cut after the password was set, before the marker went
    };
    for (const Case c : {Case{"password not set yet", false}, Case{"password set, marker left", true}}) {
        SCOPED_TRACE(c.name);
        if (c.marker_left) test::write_file(marker, "");
        EmbeddedDBManager m(base, o);
        m.start();
        EXPECT_EQ(client_query(m.option_file(), "SELECT 1"), "1");
        int rc = 0;
        client_query(empty_cnf, "SELECT 1", &rc);
        EXPECT_NE(rc, 0) << "an account is left without its password";
        EXPECT_EQ(client_query(m.option_file(), "SELECT COUNT(*) FROM mysql.global_priv WHERE User IN ('root', '')"),
                  "2");
        EXPECT_FALSE(fs::exists(marker));
        m.stop();
    }
}
