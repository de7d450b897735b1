/*
 * Checks the global settings file and the logging functions. The settings tests put text straight
 * into the JSON file or read it back whole, so indentation, member order and number format are
 * part of what they hold fixed. The logging tests change state that outlives a test, namely the
 * sinks and the log file chosen by configure(), so they remove their sinks and end by configuring
 * a path in a folder that does not exist, which turns file output off.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include <optional>

#include "core/config/app_config.h"
#include "core/errors.h"
#include "core/json.h"
#include "support/test_env.h"

using namespace varnek;
namespace fs = std::filesystem;

class GlobalSettings : public ::testing::Test {
protected:
    void SetUp() override {
        config::init_config();
        // fs::remove takes an empty folder too, so one left at this path by an aborted run does
        // not disturb the next test.
        fs::remove(file());
    }
    static std::string file() { return config::paths().settings_file; }
};

TEST_F(GlobalSettings, FoldersAreCreatedUnderDocuments) {
    const auto& p = config::paths();
    EXPECT_EQ(p.app_data_dir, test::temp_home() + "/Documents/Varnek");
    EXPECT_TRUE(fs::is_directory(p.lang_dir));
    EXPECT_TRUE(fs::is_directory(p.resources_dir));
    EXPECT_EQ(p.font_path, p.app_data_dir + "/DejaVuSans.ttf");
    EXPECT_EQ(p.logo_path, p.app_data_dir + "/varnek.png");
    EXPECT_TRUE(config::get_app_data_directory().ends_with("Varnek"));
    // The log folder is never created by the program.
    EXPECT_FALSE(fs::exists(test::temp_home() + "/Documents/VizizerAdoLogs"));
}

TEST_F(GlobalSettings, MissingFileYieldsDefaultAndFirstWriteCreatesIt) {
    EXPECT_EQ(config::get_global_setting("language", "TR"), Value("TR"));
    config::set_global_setting("language", "EN");
    EXPECT_EQ(test::read_file(file()), "{\n    \"language\": \"EN\"\n}");
}

TEST_F(GlobalSettings, WriteKeepsOtherMembersAndTheirOrder) {
    test::write_file(file(), R"({"language": "TR", "theme": {"a": [1, 2.0]}})");
    config::set_global_setting("language", "EN");
    config::set_global_setting("new_key", Value());
    // The rewritten member keeps its place, the new one goes last, and 2.0 does not shrink to 2.
    EXPECT_EQ(test::read_file(file()),
              "{\n    \"language\": \"EN\",\n    \"theme\": {\n        \"a\": [\n            1,\n"
              "            2.0\n        ]\n    },\n    \"new_key\": null\n}");
    // A stored null is a value of its own; the default stands in just for an absent member or an
    // unreadable file.
    EXPECT_TRUE(config::get_global_setting("new_key", "default").is_null());
}

TEST_F(GlobalSettings, BrokenFileReadsDefaultAndIsReplacedOnWrite) {
    test::write_file(file(), "{not json");
    EXPECT_EQ(config::get_global_setting("language", "TR"), Value("TR"));
    config::set_global_setting("language", "EN");
    // Text that does not parse is given up: the write starts again from an empty object.
    EXPECT_EQ(test::read_file(file()), "{\n    \"language\": \"EN\"\n}");
}

TEST_F(GlobalSettings, NonObjectFileReadsDefaultAndRefusesWrite) {
    test::write_file(file(), "[1, 2]");
    EXPECT_EQ(config::get_global_setting("language", "TR"), Value("TR"));
    // Valid JSON that is not an object is treated differently from broken text: the write raises
    // and the file keeps its content.
    EXPECT_THROW(config::set_global_setting("language", "EN"), InvalidValueError);
    EXPECT_EQ(test::read_file(file()), "[1, 2]");
}

TEST_F(GlobalSettings, TurkishLettersAreWrittenAsTheyAre) {
    config::set_global_setting("shop", "Şube Çarşı");
    EXPECT_EQ(test::read_file(file()), "{\n    \"shop\": \"Şube Çarşı\"\n}");
    EXPECT_EQ(config::get_global_setting("shop"), Value("Şube Çarşı"));
}

TEST_F(GlobalSettings, FailedWriteIsSilentAndLeavesNoTemporaryFile) {
    fs::create_directory(file());  // a folder in the way of the rename
    // The new text goes to a ".tmp" file that is then renamed over the settings file. The folder
    // makes that rename fail, which the caller is not told.
    EXPECT_NO_THROW(config::set_global_setting("language", "EN"));
    EXPECT_FALSE(fs::exists(file() + ".tmp"));
    fs::remove(file());
}

TEST(Logging, LineFormat) {
    LogRecord r{LogLevel::Warning, "core.config", "hello"};
    std::string line = logging::format_line(r);
    // "2025-03-07 14:05:09,123 - core.config - WARNING - hello"
    ASSERT_GE(line.size(), 24u);
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[10], ' ');
    EXPECT_EQ(line[19], ',');
    // The time stamp takes 19 characters, the comma one and the milliseconds three, so the rest
    // starts at 23.
    EXPECT_EQ(line.substr(23), " - core.config - WARNING - hello");
}

// The log holds business messages: a new file is its owner's alone, and a
// file left readable by others is closed up when it is opened again.
TEST(Logging, LogFileIsReadableByItsOwnerOnly) {
    const std::string dir = test::make_temp_dir("logs");
    struct Case {
        const char* name;
        std::optional<fs::perms> existing;  // none: no file yet
    };
    const Case cases[] = {{"new file", std::nullopt},
                          {"file left world-readable", fs::perms::owner_read | fs::perms::owner_write |
                                                           fs::perms::group_read | fs::perms::others_read}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/app.log";
        fs::remove(path);
        if (c.existing) {
            test::write_file(path, "earlier line\n");
            fs::permissions(path, *c.existing, fs::perm_options::replace);
        }
        logging::configure(path);
        get_logger("core.config").info("kept private");
        // Masking with perms::all keeps the permission bits and the special bits, so the file must
        // be exactly 0600.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_NE(test::read_file(path).find("kept private"), std::string::npos);
        if (c.existing) {
            // rfind with position 0 tests for a prefix: the existing file is appended to, not
            // emptied.
            EXPECT_EQ(test::read_file(path).rfind("earlier line\n", 0), 0u);
        }
    }
    // With no such folder, file output ends, so later tests do not write to this log.
    logging::configure(dir + "/missing/app.log");
}

TEST(Logging, DebugIsBelowThresholdAndFileAppearsWhenFolderExists) {
    std::vector<LogRecord> seen;
    int id = logging::add_sink([&](const LogRecord& r) { seen.push_back(r); });
    get_logger("x").debug("dropped");
    get_logger("x").info("kept");
    logging::remove_sink(id);
    // The debug record is dropped before it reaches a sink, not just kept out of the file.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "kept");

    const std::string dir = test::temp_home() + "/Documents/VizizerAdoLogs";
    // configure() does not create the folder, so the test has to.
    fs::create_directories(dir);
    logging::configure(dir + "/app.log");
    get_logger("core.config").info("to the file");
    EXPECT_NE(test::read_file(dir + "/app.log").find(" - core.config - INFO - to the file\n"),
              std::string::npos);
    // Besides setting up the last check, this restores what FoldersAreCreatedUnderDocuments
    // expects, whichever test runs first.
    fs::remove_all(dir);
    logging::configure(dir + "/app.log");
    EXPECT_FALSE(logging::has_file_output());
}
