// The process's one adapter, chosen by platform.
#include <gtest/gtest.h>

#include "core/db_adapters/mariadb_adapter.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_factory.h"
#include "core/logging.h"
#include "core/runtime_platform.h"
#include "support/test_env.h"

namespace varnek {
namespace {

// The tests check that the process hands out one shared adapter whose type follows the reported
// system name. Because that adapter outlives a single test, the fixture clears it before and after
// each one. It also collects the log lines that start with the factory's tag, which shows when a
// new choice was made. The faked system names, and on macOS the Homebrew search, must be in place
// before get_database_adapter is called, since that call makes the choice.
class AdapterFactory : public ::testing::Test {
protected:
    void SetUp() override {
        _reset_database_adapter_for_tests();
        sink_ = logging::add_sink([this](const LogRecord& r) {
            // Lines from other parts of the program are left out, so the tests can compare the
            // collected list exactly.
            if (r.message.rfind("[DB_FACTORY]", 0) == 0) lines_.push_back(r.message);
        });
    }
    void TearDown() override {
        // The sink's callback holds this fixture's pointer, so it must be removed before the
        // fixture is destroyed.
        logging::remove_sink(sink_);
        _set_homebrew_search_for_tests(std::nullopt);
        _reset_database_adapter_for_tests();
    }
    // A search that finds only the given socket file (or nothing).
    static HomebrewSearch search_for(const std::optional<std::string>& socket) {
        HomebrewSearch s;
        // The other places to look are emptied, so a Homebrew installation on the machine running
        // the tests cannot change the result.
        s.brew_programs = {};
        s.data_dirs = {};
        s.cellar_dirs = {};
        s.socket_files = socket ? std::vector<std::string>{*socket} : std::vector<std::string>{};
        return s;
    }
    int sink_ = 0;
    std::vector<std::string> lines_;
};

TEST_F(AdapterFactory, WindowsGetsTheAdapterWithItsOwnServer) {
    ScopedSystemNames names("Windows", "AMD64");
    db::BaseDBAdapter& a = get_database_adapter();
    // A pointer cast gives null on the wrong type instead of throwing, so the assertion can report
    // it.
    auto* maria = dynamic_cast<db::MariaDBAdapter*>(&a);
    ASSERT_NE(maria, nullptr);
    EXPECT_EQ(a.database_name(), "Varnk");
    EXPECT_EQ(a.db_config().get("port"), Value(3308));
    EXPECT_FALSE(a.is_connected());
    EXPECT_EQ(lines_, (std::vector<std::string>{"[DB_FACTORY] Platform: Windows - Gomulu MariaDB Adapter seciliyor."}));

    EXPECT_EQ(&get_database_adapter(), &a);  // the same object, no new line
    EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(AdapterFactory, LinuxRunsItsOwnServerToo) {
    ScopedSystemNames names("Linux", "x86_64");
    EXPECT_NE(dynamic_cast<db::MariaDBAdapter*>(&get_database_adapter()), nullptr);
}

TEST_F(AdapterFactory, ResetBuildsANewAdapterAndKeepsTheOldOneUsable) {
    ScopedSystemNames names("Windows", "AMD64");
    db::BaseDBAdapter& first = get_database_adapter();
    // The reference taken above is used again after this call, so a reset must not destroy the
    // adapter it replaces.
    _reset_database_adapter_for_tests();
    db::BaseDBAdapter& second = get_database_adapter();
    EXPECT_NE(&first, &second);
    EXPECT_FALSE(second.is_connected());
    EXPECT_NO_THROW(first.close());  // still a working object for its holder
}

TEST_F(AdapterFactory, MacosWithOnlyTheSocketFile) {
    const std::string socket = varnek::test::make_temp_dir("brew") + "/mysql.sock";
    // An empty ordinary file is enough: detection goes by the path, and no server has to listen on
    // it.
    varnek::test::write_file(socket, "");
    _set_homebrew_search_for_tests(search_for(socket));
    ScopedSystemNames names("Darwin", "arm64");
    db::BaseDBAdapter& a = get_database_adapter();
    ASSERT_NE(dynamic_cast<db::MySQLAdapter*>(&a), nullptr);
    EXPECT_EQ(a.database_name(), "Varnk");
    EXPECT_EQ(a.db_config().get("unix_socket"), Value(socket));
    EXPECT_EQ(lines_, (std::vector<std::string>{"[DB_FACTORY] Platform: macOS - Mimari: arm64",
                                                "[DB_FACTORY] Brew MySQL Soket Tespit Edildi: " + socket}));
}

TEST_F(AdapterFactory, MacosWithoutHomebrewFailsEveryTime) {
    _set_homebrew_search_for_tests(search_for(std::nullopt));
    ScopedSystemNames names("Darwin", "x86_64");
    // The second attempt shows that a failure is not remembered as a result: the platform is
    // examined again, which is why the log line appears twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            get_database_adapter();
            FAIL();
        } catch (const VarnekError& e) {
            EXPECT_STREQ(e.what(),
                         "Homebrew MySQL bu cihazda algilanamadi.\n"
                         "Lutfen terminal uzerinden kurun ve baslatin:\n"
                         "  brew install mysql\n"
                         "  brew services start mysql\n"
                         "Ardindan uygulamayi yeniden baslatin.");
        }
    }
    EXPECT_EQ(lines_, (std::vector<std::string>{"[DB_FACTORY] Platform: macOS - Mimari: x86_64",
                                                "[DB_FACTORY] Platform: macOS - Mimari: x86_64"}));
}

TEST_F(AdapterFactory, UnsupportedSystemFailsAndKeepsNothing) {
    ScopedSystemNames names("Plan9", "mips");
    EXPECT_THROW(get_database_adapter(), UnsupportedPlatformError);
    // An unknown system is refused before a platform line is logged.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(AdapterFactory, InjectedAdapterIsServed) {
    auto own = std::make_unique<db::MySQLAdapter>(Map{{"host", "127.0.0.1"}}, "t_injected");
    // The raw pointer is taken before the move, because own is null afterwards.
    db::BaseDBAdapter* raw = own.get();
    _inject_database_adapter_for_tests(std::move(own));
    EXPECT_EQ(&get_database_adapter(), raw);
    // An injected adapter is returned without a platform choice, so no line is logged.
    EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace varnek
