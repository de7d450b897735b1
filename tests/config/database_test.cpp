/*
 * Checks the map of database settings under substituted system names, the option file that keeps
 * the generated password, and the detection of platform and Mac architecture. ScopedSystemNames
 * replaces the system and machine names for one scope, and LogCapture collects the warnings a call
 * writes. The settings tests share state: several remove, recreate or read the option file at its
 * default path, and one changes the global db_port setting and puts it back. Such a test therefore
 * has to leave the path free for a normal file. The last test expects to run on a real Linux
 * system.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "config/database.h"
#include "core/config/app_config.h"
#include "core/db_embedded/db_option_file.h"
#include "core/errors.h"
#include "core/runtime_platform.h"
#include "support/log_capture.h"
#include "support/test_env.h"

using namespace varnek;
namespace fs = std::filesystem;

namespace {

// The members every system gets, in the order the map must list them, since the key lists are
// compared as sequences. The port is not among them: an unsupported system has none.
const std::vector<std::string> BASE_KEYS = {"host",      "user",      "password",          "database",
                                            "autocommit", "charset",   "pool_name",         "pool_size",
                                            "pool_reset_session", "allow_local_infile"};

// Works on its own copy, so BASE_KEYS stays as it is. The extra names go to the end, where the map
// is expected to have them: with port and auth_plugin the ten names become twelve.
std::vector<std::string> with(std::vector<std::string> keys, std::initializer_list<const char*> extra) {
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

// Reads the password back from the option file. The text for a failed read differs from an empty
// password and holds characters the generator does not produce, so a missing file cannot pass for
// a match.
std::string stored_password() {
    auto a = db_embedded::read_option_file(db_embedded::default_option_file_path());
    return a ? a->password : "<none>";
}

}  // namespace

// Checks the base values once, under Linux. The order of the keys is compared in
// MembersBySystemAndMachine.
TEST(UnifiedDbConfig, BaseMembersInOrderOnEverySystem) {
    ScopedSystemNames names("Linux", "x86_64");
    Map cfg = config::get_unified_db_config();
    EXPECT_EQ(cfg["host"], Value("127.0.0.1"));
    EXPECT_EQ(cfg["user"], Value("root"));
    EXPECT_EQ(cfg["database"], Value("Varnk"));
    EXPECT_EQ(cfg["autocommit"], Value(false));
    EXPECT_EQ(cfg["charset"], Value("utf8mb4"));
    EXPECT_EQ(cfg["pool_name"], Value("varnek_pool"));
    EXPECT_EQ(cfg["pool_size"], Value(10));
    EXPECT_EQ(cfg["pool_reset_session"], Value(true));
    // Local files are never offered to a server.
    EXPECT_EQ(cfg["allow_local_infile"], Value(false));
    for (const auto& k : cfg.keys()) EXPECT_NE(k.front(), '_') << k;
}

// One row of expectations. A null Value for port or unix_socket means the map has no such member,
// and socket tells an argument of nothing apart from an empty string.
struct SystemCase {
    const char* system;
    const char* machine;
    std::optional<std::string> socket;
    std::vector<std::string> keys;
    Value port;
    bool empty_password;
    Value unix_socket;
    const char* warning;  // nullptr: none
};

// Windows and Linux ignore a socket that is passed in, and Windows adds auth_plugin. Darwin uses
// port 3306, warns when the socket is absent or empty, and has an empty password on Intel
// machines, where X86_64 counts as x86_64. FreeBSD gets the base members and a warning.
TEST(UnifiedDbConfig, MembersBySystemAndMachine) {
    const SystemCase cases[] = {
        {"Windows", "AMD64", std::nullopt, with(BASE_KEYS, {"port", "auth_plugin"}), 3308, false, Value(), nullptr},
        {"Windows", "AMD64", "/tmp/x.sock", with(BASE_KEYS, {"port", "auth_plugin"}), 3308, false, Value(), nullptr},
        {"Darwin", "arm64", "/tmp/mysql.sock", with(BASE_KEYS, {"port", "unix_socket"}), 3306, false,
         "/tmp/mysql.sock", nullptr},
        {"Darwin", "x86_64", std::nullopt, with(BASE_KEYS, {"port"}), 3306, true, Value(),
         "macOS ortaminda soket yolu (unix_socket) belirtilmedi!"},
        {"Darwin", "X86_64", "/tmp/mysql.sock", with(BASE_KEYS, {"port", "unix_socket"}), 3306, true,
         "/tmp/mysql.sock", nullptr},
        {"Darwin", "arm64", "", with(BASE_KEYS, {"port"}), 3306, false, Value(),
         "macOS ortaminda soket yolu (unix_socket) belirtilmedi!"},
        {"Linux", "x86_64", "/tmp/x.sock", with(BASE_KEYS, {"port"}), 3308, false, Value(), nullptr},
        {"FreeBSD", "amd64", std::nullopt, BASE_KEYS, Value(), false, Value(),
         "Desteklenmeyen isletim sistemi: FreeBSD. Varsayilan ayarlar kullaniliyor."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + "/" + c.machine + " socket=" + c.socket.value_or("<none>"));
        ScopedSystemNames names(c.system, c.machine);
        test::LogCapture log;
        Map cfg = config::get_unified_db_config(c.socket);
        // Compares names and order in one step, before members that may be absent are looked up.
        EXPECT_EQ(cfg.keys(), c.keys);
        EXPECT_EQ(cfg["port"], c.port);
        EXPECT_EQ(cfg["unix_socket"], c.unix_socket);
        // Read after the settings were built, because that call creates the option file if it is
        // not there yet.
        EXPECT_EQ(cfg["password"], Value(c.empty_password ? std::string() : stored_password()));
        if (std::string(c.system) == "Windows") {
            EXPECT_EQ(cfg["auth_plugin"], Value("mysql_native_password"));
        }
        // A row without a warning demands a completely empty log, not just the absence of one
        // message. The capture is made anew in each round, so records of an earlier row do not
        // count.
        if (c.warning) {
            EXPECT_TRUE(log.has("config.database", LogLevel::Warning, c.warning));
        } else {
            EXPECT_TRUE(log.records().empty());
        }
    }
}

// Changes and erases members of one result and expects the next call to show neither, so a caller
// may edit its map freely.
TEST(UnifiedDbConfig, EachCallReturnsAFreshMap) {
    ScopedSystemNames names("Windows", "AMD64");
    Map first = config::get_unified_db_config();
    first.set("database", "other");
    first.erase("port");
    Map second = config::get_unified_db_config();
    EXPECT_EQ(second["database"], Value("Varnk"));
    EXPECT_EQ(second["port"], Value(3308));
}

// Starts without an option file, so the first call has to generate the password and the second has
// to return the same one from then on.
TEST(UnifiedDbConfig, PasswordIsMadeOnceAndKeptPrivate) {
    ScopedSystemNames names("Linux", "x86_64");
    const std::string path = db_embedded::default_option_file_path();
    fs::remove(path);
    const std::string pw = config::get_unified_db_config()["password"].as_string();
    EXPECT_GE(pw.size(), 16u);
    EXPECT_EQ(config::get_unified_db_config()["password"].as_string(), pw);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. What remains must be read and write for the
    // owner and nothing for others, as the password is stored in plain text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string file = test::read_file(path);
    EXPECT_NE(file.find("[client]\nuser=root\npassword=" + pw + "\nhost=127.0.0.1\nport=3308\n"), std::string::npos);
}

// A number or numeric text in the port range is used. Zero, 70000 (above 65535), other text, a
// boolean and a null fall back to 3308; true in particular is not read as port 1.
TEST(UnifiedDbConfig, PortFollowsTheDbPortSetting) {
    ScopedSystemNames names("Linux", "x86_64");
    struct PortCase {
        Value setting;
        int expected;
    };
    const PortCase cases[] = {{Value(4406), 4406}, {Value("4407"), 4407}, {Value(0), 3308},
                              {Value(70000), 3308}, {Value("abc"), 3308}, {Value(true), 3308}, {Value(), 3308}};
    // Taken before the loop so that each port change can be compared with the same password.
    const std::string pw = config::get_unified_db_config()["password"].as_string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.to_text());
        config::set_global_setting("db_port", c.setting);
        EXPECT_EQ(config::get_unified_db_config()["port"], Value(c.expected));
        // The option file follows the port and keeps the password.
        auto account = db_embedded::read_option_file(db_embedded::default_option_file_path());
        ASSERT_TRUE(account);
        EXPECT_EQ(account->port, c.expected);
        EXPECT_EQ(account->password, pw);
    }
    // The setting is global, so it is put back for the tests that expect port 3308.
    config::set_global_setting("db_port", 3308);
}

// The settings still come back complete, with an empty password and the default port, and the
// failure shows up in the log instead of as an exception.
TEST(UnifiedDbConfig, NeverFailsWhenTheAccountFileCannotBeWritten) {
    ScopedSystemNames names("Linux", "x86_64");
    const std::string path = db_embedded::default_option_file_path();
    fs::remove(path);
    // A folder blocks the write even for root, whom permission bits would not stop.
    fs::create_directory(path);  // a folder where the file belongs
    test::LogCapture log;
    Map cfg = config::get_unified_db_config();
    EXPECT_EQ(cfg["password"], Value(""));
    EXPECT_EQ(cfg["port"], Value(3308));
    EXPECT_TRUE(log.any_contains("Veritabani hesap dosyasi hazirlanamadi: "));
    // Removes the empty folder, so that later tests can have the option file at this path again.
    fs::remove(path);
}

// A data folder initialised with the password of an account file that is
// gone gets no new password: the settings carry none and the file stays
// missing, so the server's start can say what is wrong.
TEST(UnifiedDbConfig, NoNewAccountFileForAnInitialisedDataFolder) {
    ScopedSystemNames names("Linux", "x86_64");
    const std::string path = db_embedded::default_option_file_path();
    const std::string schema = config::paths().app_data_dir + "/mariadb/data/mysql";
    fs::remove(path);
    // The mysql folder inside the data folder is what makes the data count as initialised here; no
    // server is needed.
    fs::create_directories(schema);
    test::LogCapture log;
    Map cfg = config::get_unified_db_config();
    EXPECT_EQ(cfg["password"], Value(""));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(log.has("config.database", LogLevel::Warning, "Veritabani hesap dosyasi bulunamadi: " + path));
    // Without the data folder the file is made as before.
    fs::remove_all(config::paths().app_data_dir + "/mariadb");
    EXPECT_NE(config::get_unified_db_config()["password"], Value(""));
    EXPECT_TRUE(fs::exists(path));
}

// The passwords and ports of the groups before and after [client] must not leak in. Spaces around
// the equals sign are dropped, and a # inside quotes belongs to the value instead of starting a
// comment.
TEST(OptionFile, ReadsQuotedValuesOfTheClientGroupOnly) {
    const std::string dir = test::make_temp_dir("cnf");
    const std::string path = dir + "/db.cnf";
    test::write_file(path, "[mysqld]\npassword=nope\n[client]\n# note\nuser = shop\npassword=\"a b#c\"\n"
                           "host=127.0.0.1\nport=4000\n[other]\nport=1\n");
    auto a = db_embedded::read_option_file(path);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->user, "shop");
    EXPECT_EQ(a->password, "a b#c");
    EXPECT_EQ(a->port, 4000);
    EXPECT_FALSE(db_embedded::read_option_file(dir + "/missing.cnf"));
    // A client group that names a user but nothing else is not accepted as an account.
    test::write_file(path, "[client]\nuser=root\n");
    EXPECT_FALSE(db_embedded::read_option_file(path));
}

TEST(OptionFile, GeneratedPasswordsDiffer) {
    const std::string a = db_embedded::generate_db_password(), b = db_embedded::generate_db_password();
    EXPECT_EQ(a.size(), 24u);
    EXPECT_NE(a, b);
    // Letters and digits need no quoting in the option file. The cast is required because isalnum
    // is undefined for negative char values.
    for (char c : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}

struct PlatformCase {
    const char* name;
    const char* expected;  // nullptr: fails
};

// Each name either maps to its word or fails with `prefix` + the name.
void check_names(const std::vector<PlatformCase>& cases, bool as_machine, std::string (*detect)(),
                 const std::string& prefix) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name under test goes in as the machine of a Darwin system or as the system itself,
        // with a valid value in the other place, so a failure can come only from the tested name.
        ScopedSystemNames names(as_machine ? "Darwin" : c.name, as_machine ? c.name : "x86_64");
        if (c.expected) {
            EXPECT_EQ(detect(), c.expected);
            continue;
        }
        // Caught by hand because the message is compared too. An error of another type leaves the
        // function and fails the test.
        try {
            detect();
            ADD_FAILURE() << "no error";
        } catch (const UnsupportedPlatformError& e) {
            EXPECT_EQ(std::string(e.what()), prefix + c.name);
        }
    }
}

// Names are matched with their case, so "windows" is refused although it is also the word returned
// for "Windows". An empty name fails with the bare prefix as message.
TEST(RuntimePlatform, SystemNames) {
    check_names({{"Windows", "windows"}, {"Darwin", "macos"}, {"Linux", "linux"}, {"windows", nullptr},
                 {"FreeBSD", nullptr}, {"", nullptr}},
                false, &detect_runtime_platform, "Unsupported platform: ");
}

// Stricter than the database settings, which accept X86_64: here that spelling is an error.
TEST(RuntimePlatform, MacArchitectures) {
    check_names({{"x86_64", "intel"}, {"arm64", "apple_silicon"}, {"X86_64", nullptr}, {"aarch64", nullptr}}, true,
                &detect_macos_architecture, "Unsupported macOS architecture: ");
}

// Each override has to bring back the names that were in force when it began. Leaving the inner
// one must therefore give Windows again and not the real system.
TEST(RuntimePlatform, RealNamesAndNestedOverridesRestore) {
    const SystemNames real = current_system_names();
    EXPECT_EQ(real.system, "Linux");
    EXPECT_EQ(detect_runtime_platform(), "linux");
    {
        ScopedSystemNames outer("Windows", "AMD64");
        {
            ScopedSystemNames inner("Darwin", "arm64");
            EXPECT_EQ(current_system_names().system, "Darwin");
        }
        EXPECT_EQ(current_system_names().system, "Windows");
    }
    EXPECT_EQ(current_system_names().system, real.system);
}
