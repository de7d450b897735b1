// A real private server started, restarted and stopped through the manager.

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

TEST(EmbeddedServer, FirstStartInitialisesSecondReusesStopEnds) {
    ServerFolder folder;
    test::LogCapture log;
    long first_pid = 0;
    std::string password;
    {
        EmbeddedDBManager m(std::nullopt, folder.options());
        EXPECT_FALSE(m.is_initialized());
        m.start();
        EXPECT_TRUE(m.is_initialized());
        ASSERT_TRUE(m.running());
        first_pid = m.server_pid();
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info, "MariaDB data klasoru olusturuluyor..."));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info,
                            "MariaDB sunucusu baslatiliyor (Port: " + std::to_string(folder.port) + ")..."));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info,
                            "MariaDB basariyla ayaga kalkti ve baglantilari kabul ediyor."));

        // The option file opens the server for the command-line client.
        struct stat st{};
        ASSERT_EQ(::stat(m.option_file().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(client_query(m.option_file(), "SELECT @@datadir"), m.data_dir() + "/");
        EXPECT_EQ(client_query(m.option_file(), "SELECT @@port, @@character_set_server"),
                  std::to_string(folder.port) + "\tutf8mb4");
        client_query(m.option_file(), "CREATE DATABASE kept_between_runs");
        // No account without a password on the TCP port.
        int rc = 0;
        const std::string empty_cnf = folder.root + "/empty.cnf";
        test::write_file(empty_cnf, "[client]\nuser=root\npassword=\nhost=127.0.0.1\nport=" +
                                        std::to_string(folder.port) + "\n");
        client_query(empty_cnf, "SELECT 1", &rc);
        EXPECT_NE(rc, 0);

        password = db_embedded::read_option_file(m.option_file())->password;
        m.stop();
        EXPECT_FALSE(m.running());
        EXPECT_TRUE(wait_until_gone(first_pid));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info, "MariaDB tamamen durduruldu."));
        m.stop();  // a second stop does nothing
    }
    // No setup SQL file is left with the password in it.
    EXPECT_FALSE(fs::exists(folder.root + "/mariadb/account-setup.sql"));

    test::LogCapture second_log;
    EmbeddedDBManager again(std::nullopt, folder.options());
    EXPECT_TRUE(again.is_initialized());
    again.start();
    EXPECT_FALSE(second_log.any_contains("MariaDB data klasoru olusturuluyor"));
    EXPECT_EQ(client_query(again.option_file(), "SHOW DATABASES LIKE 'kept_between_runs'"), "kept_between_runs");
    EXPECT_EQ(db_embedded::read_option_file(again.option_file())->password, password);
    again.stop();

    for (const auto& r : log.records()) EXPECT_EQ(r.message.find(password), std::string::npos) << r.message;
    for (const auto& r : second_log.records()) EXPECT_EQ(r.message.find(password), std::string::npos);
}

TEST(EmbeddedServer, ServerDoesNotOutliveTheProgram) {
    ServerFolder folder;
    {
        EmbeddedDBManager m(std::nullopt, folder.options());
        m.initialize_db();
    }
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    pid_t program = ::fork();
    if (program == 0) {
        // A program that ends without stopping its server.
        ::close(pipefd[0]);
        long pid = 0;
        try {
            auto* m = new EmbeddedDBManager(std::nullopt, folder.options());
            m->start();
            pid = m->server_pid();
        } catch (...) {
        }
        (void)!::write(pipefd[1], &pid, sizeof pid);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    long server = 0;
    ASSERT_EQ(::read(pipefd[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ::close(pipefd[0]);
    ::waitpid(program, nullptr, 0);
    ASSERT_GT(server, 0);
    EXPECT_TRUE(wait_until_gone(server));
}

TEST(EmbeddedServer, StopPathsWhenTheServerIsGoneOrHasNoAdminProgram) {
    // Debian's install seen through a folder without the admin program.
    const std::string sysroot = test::make_temp_dir("sysroot");
    for (const char* p : {"usr/sbin/mariadbd", "usr/bin/mariadb-install-db", "usr/share/mysql", "usr/lib/mysql"}) {
        fs::create_directories((fs::path(sysroot) / p).parent_path());
        if (fs::exists(fs::path("/") / p)) fs::create_symlink(fs::path("/") / p, fs::path(sysroot) / p);
    }
    ServerFolder folder;
    EmbeddedDBManager(std::nullopt, folder.options()).initialize_db();
    EmbeddedDBOptions o = folder.options();
    o.system_root = sysroot;

    {  // No admin program: terminated straight away, without a warning.
        EmbeddedDBManager m(std::nullopt, o);
        m.start();
        const long pid = m.server_pid();
        test::LogCapture log;
        m.stop();
        EXPECT_TRUE(wait_until_gone(pid));
        EXPECT_FALSE(log.any_contains("graceful"));
        EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info, "MariaDB tamamen durduruldu."));
    }
    {  // The server ended by itself: stop still completes and logs its lines.
        EmbeddedDBManager m(std::nullopt, folder.options());
        m.start();
        const long pid = m.server_pid();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        EXPECT_TRUE(wait_until_gone(pid));
        test::LogCapture log;
        m.stop();
        EXPECT_FALSE(m.running());
        const auto records = log.records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].message, "MariaDB sunucusu durduruluyor...");
        EXPECT_EQ(records[1].message, "MariaDB tamamen durduruldu.");
    }
}

// The server opens to the program's account alone and reaches no file
// outside its own folder: no account without a password, no local files
// for clients, no reading or writing of files elsewhere. An account left
// open by an older install is closed at the next start.
TEST(EmbeddedServer, OpensToNobodyElseAndReachesNoFilesOutsideItsFolder) {
    ServerFolder folder;
    EmbeddedDBManager m(std::nullopt, folder.options());
    m.start();
    const std::string cnf = m.option_file();
    const auto accounts = [&] {
        return client_query(cnf,
                            "SELECT CONCAT(User, '@', Host, ' ', "
                            "IF(CAST(JSON_EXTRACT(Priv, '$.is_role') AS CHAR) = 'true', 'role', "
                            "IF(CAST(JSON_EXTRACT(Priv, '$.account_locked') AS CHAR) = 'true', 'locked', "
                            "IF(IFNULL(JSON_VALUE(Priv, '$.authentication_string'), '') = '', 'OPEN', 'password')))) "
                            "FROM mysql.global_priv ORDER BY User, Host");
    };
    // Only the program's account for the socket and the loopback address;
    // the server's own view definer is locked, a role cannot sign in.
    std::string listed = accounts();
    EXPECT_EQ(listed.find("OPEN"), std::string::npos) << listed;
    EXPECT_NE(listed.find("root@localhost password"), std::string::npos) << listed;
    EXPECT_NE(listed.find("root@127.0.0.1 password"), std::string::npos) << listed;
    EXPECT_EQ(client_query(cnf, "SELECT COUNT(*) FROM mysql.global_priv WHERE User = 'root'"), "2") << listed;
    EXPECT_EQ(client_query(cnf, "SELECT COUNT(*) FROM mysql.global_priv WHERE User = ''"), "0") << listed;

    EXPECT_EQ(client_query(cnf, "SELECT @@local_infile"), "0");
    EXPECT_EQ(client_query(cnf, "SELECT @@secure_file_priv"), m.files_dir() + "/");
    EXPECT_EQ(fs::status(m.files_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(client_query(cnf, "SELECT LOAD_FILE('/etc/passwd') IS NULL"), "1");

    struct OutFile {
        std::string path;
        bool allowed;
    };
    const OutFile outfiles[] = {{folder.root + "/outside.txt", false},
                                {"/tmp/varnek-outfile-" + std::to_string(::getpid()) + ".txt", false},
                                {m.files_dir() + "/export.txt", true}};
    for (const auto& f : outfiles) {
        SCOPED_TRACE(f.path);
        int rc = 0;
        client_query(cnf, "SELECT 'x' INTO OUTFILE '" + f.path + "'", &rc);
        EXPECT_EQ(rc == 0, f.allowed);
        EXPECT_EQ(fs::exists(f.path), f.allowed);
    }

    // Accounts as an older install left them: open ones for ::1 and an
    // anonymous one. The next start removes them.
    client_query(cnf, "CREATE USER 'root'@'::1'; GRANT ALL ON *.* TO 'root'@'::1'; CREATE USER ''@'localhost'");
    EXPECT_NE(accounts().find("OPEN"), std::string::npos);
    m.stop();
    EmbeddedDBManager again(std::nullopt, folder.options());
    test::LogCapture log;
    again.start();
    listed = accounts();
    EXPECT_EQ(listed.find("OPEN"), std::string::npos) << listed;
    EXPECT_EQ(client_query(cnf, "SELECT COUNT(*) FROM mysql.global_priv WHERE User IN ('root', '')"), "2") << listed;
    EXPECT_TRUE(log.has("core.db_embedded", LogLevel::Info, "Parolasiz yonetici hesabi kaldirildi: root@::1"));
    again.stop();
}
