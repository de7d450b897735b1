// The shop's theme store and its file custom_themes.json.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/log_capture.h"
#include "support/test_env.h"
#include "ui/theme/custom_theme_manager.h"

namespace varnek::ui::test {
namespace {

namespace fs = std::filesystem;
using varnek::test::read_file;
using varnek::test::write_file;

// Checks the theme store against its JSON file: the exact text written, reading it back, damaged
// content and a folder that refuses new files. A store reads the file when it is built and writes
// it after a change, so a second store on the same path plays the part of a restart. The colours
// helper gives the map to save and block() the JSON text expected for it, so the two must keep the
// same keys, order and values. Problems with the file are looked for in the captured log, since
// the store carries on without throwing.
Map colours(const char* primary) {
    return Map{{"primary", primary},      {"secondary", "#5f8d4e"}, {"background", "#f1f8e9"},
               {"text_dark", "#000000"},  {"text_light", "#ffffff"}, {"danger", "#d32f2f"},
               {"warning", "#ffc107"}};
}

// name_json must bring its own quotes and escapes. The text ends at the closing brace without
// comma or line break, so the caller joins blocks with ",\n" and adds the outer braces.
std::string block(const std::string& name_json, const char* primary) {
    return "    " + name_json + ": {\n        \"primary\": \"" + primary +
           "\",\n        \"secondary\": \"#5f8d4e\",\n        \"background\": \"#f1f8e9\",\n"
           "        \"text_dark\": \"#000000\",\n        \"text_light\": \"#ffffff\",\n"
           "        \"danger\": \"#d32f2f\",\n        \"warning\": \"#ffc107\"\n    }";
}

class ThemeStore : public ::testing::Test {
protected:
    std::string dir = varnek::test::make_temp_dir("themes");
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string file = dir + "/custom_themes.json";
    varnek::test::LogCapture logs;

    // rfind with position 0 compares the start of the message alone, so the detail after the colon
    // may differ.
    bool load_error_logged() const {
        for (const LogRecord& r : logs.records())
            if (r.level == LogLevel::Error && r.message.rfind("Failed to load custom themes file: ", 0) == 0)
                return true;
        return false;
    }
};

TEST_F(ThemeStore, WritesTheFileInOrderWithEscapesAndNoFinalLineBreak) {
    // Letters outside ASCII are written as escapes, and a sign beyond the first plane as two of
    // them: U+1F48E less 0x10000 is 0xF48E, whose upper ten bits 0x3D give d83d and lower ten bits
    // 0x08E give dc8e.
    const struct {
        const char* what;
        std::function<void(CustomThemeManager&)> steps;
        std::string text;
    } cases[] = {
        {"one theme", [](CustomThemeManager& s) { s.save_theme("Gece", colours("#111111")); },
         "{\n" + block("\"Gece\"", "#111111") + "\n}"},
        {"Turkish letters and a sign beyond the first plane",
         [](CustomThemeManager& s) { s.save_theme("Gül Şık 💎", colours("#111111")); },
         "{\n" + block("\"G\\u00fcl \\u015e\\u0131k \\ud83d\\udc8e\"", "#111111") + "\n}"},
        {"a name saved again keeps its place, a new one goes last",
         [](CustomThemeManager& s) {
             s.save_theme("Bir", colours("#111111"));
             s.save_theme("Iki", colours("#222222"));
             // Saving "Bir" again replaces its colours but not its place, so the file holds Bir
             // with #333333, then Iki, then Uc.
             s.save_theme("Bir", colours("#333333"));
             s.save_theme("Uc", colours("#444444"));
         },
         "{\n" + block("\"Bir\"", "#333333") + ",\n" + block("\"Iki\"", "#222222") + ",\n" +
             block("\"Uc\"", "#444444") + "\n}"},
        {"the last theme deleted",
         [](CustomThemeManager& s) {
             s.save_theme("Gece", colours("#111111"));
             // The file stays after the last theme goes and holds an empty object.
             s.delete_theme("Gece");
         },
         "{}"},
        {"a record of other keys is written as given",
         [](CustomThemeManager& s) { s.save_theme("Az", Map{{"zemin", "#010101"}, {"primary", "#abcdef"}}); },
         "{\n    \"Az\": {\n        \"zemin\": \"#010101\",\n        \"primary\": \"#abcdef\"\n    }\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the store is built, or the store would load the themes of the previous
        // case. On the first pass there is no file, which remove() accepts.
        fs::remove(file);
        CustomThemeManager store(file);
        c.steps(store);
        EXPECT_EQ(read_file(file), c.text);
        // Read back by a new store, the file gives the same map.
        EXPECT_EQ(CustomThemeManager(file).get_themes(), store.get_themes());
    }
    EXPECT_FALSE(load_error_logged());
}

TEST_F(ThemeStore, TurkishNameComesBackAfterARestart) {
    // This store is a temporary and is gone at the end of the statement, so the next one can know
    // the theme from the file alone.
    CustomThemeManager(file).save_theme("Çiçek Bahçesi", colours("#123456"));
    CustomThemeManager again(file);
    ASSERT_TRUE(again.get_themes().contains("Çiçek Bahçesi"));
    EXPECT_EQ(again.get_themes().get("Çiçek Bahçesi"), Value(colours("#123456")));
}

TEST_F(ThemeStore, WithoutAFileItStartsEmptyAndMakesNothingUntilAChange) {
    CustomThemeManager store(file);
    EXPECT_TRUE(store.get_themes().empty());
    store.delete_theme("Yok");
    EXPECT_FALSE(fs::exists(file));
    // A missing file is a normal start and leaves no log line, unlike a damaged one.
    EXPECT_TRUE(logs.records().empty());
    Map& live = store.get_themes();
    store.save_theme("Yeni", colours("#101010"));
    EXPECT_TRUE(live.contains("Yeni"));  // the store's own map, not a copy
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(ThemeStore, DeletingAnUnknownNameLeavesTheFileUntouched) {
    CustomThemeManager store(file);
    store.save_theme("Gece", colours("#111111"));
    // Both time and text are compared, because rewriting the same content would change the time
    // and leave the text equal.
    const auto before = fs::last_write_time(file);
    const std::string text = read_file(file);
    store.delete_theme("Gündüz");
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_EQ(read_file(file), text);
}

TEST_F(ThemeStore, ADamagedOrNonObjectFileGivesTheLogLineAndAnEmptyStore) {
    // Covers text that does not parse, valid JSON whose top level is not an object, and bytes that
    // are not UTF-8: 0xFC cannot occur in UTF-8.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"cut off", "{\n    \"Gece\": {\n        \"primary\": \"#11"},
        {"a list", "[{\"primary\": \"#111111\"}]"},
        {"a number", "42"},
        {"a text", "\"Gece\""},
        {"not UTF-8", "{\"G\xfc\xfc\": {}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture for this case alone, so an error logged by an earlier case cannot satisfy the
        // check.
        varnek::test::LogCapture local;
        write_file(file, c.content);
        CustomThemeManager store(file);
        EXPECT_TRUE(store.get_themes().empty());
        bool logged = false;
        // The size check asks for some detail after the prefix, so a bare "Failed to load" line
        // would not pass.
        for (const LogRecord& r : local.records())
            logged = logged || (r.level == LogLevel::Error && r.logger == "core.config" &&
                                r.message.rfind("Failed to load custom themes file: ", 0) == 0 &&
                                r.message.size() > std::string("Failed to load custom themes file: ").size());
        EXPECT_TRUE(logged);
        EXPECT_EQ(read_file(file), c.content);  // left as it was until the next save
    }
}

TEST_F(ThemeStore, ARecordThatIsNoThemeIsKeptAsFound) {
    // The top level is an object, so loading succeeds. The entries themselves are not checked: a
    // list and a number as a colour both stay, in file order.
    write_file(file, "{\"Liste\": [1, 2], \"Gece\": {\"primary\": 5}}");
    CustomThemeManager store(file);
    EXPECT_EQ(store.get_themes().keys(), (std::vector<std::string>{"Liste", "Gece"}));
    EXPECT_FALSE(load_error_logged());
}

// Makes a folder refuse new files, also for root (through the immutable
// flag); undone when it goes.
class ReadOnlyFolder {
public:
    // Permission bits do not hold root back, so root sets the immutable flag and other users drop
    // the write bits. A step that fails here is not reported, so the caller has to ask effective()
    // before relying on the guard.
    explicit ReadOnlyFolder(const std::string& dir) : dir_(dir) {
        if (geteuid() == 0) {
            fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                // Added to the flags just read, so the folder's other flags are kept.
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
            }
        } else {
            chmod(dir.c_str(), 0555);
        }
    }
    // The flag has to come off first, while the descriptor is open, because an immutable folder
    // refuses chmod and removal of its entries.
    ~ReadOnlyFolder() {
        if (immutable_) {
            int flags = 0;
            ioctl(fd_, FS_IOC_GETFLAGS, &flags);
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) close(fd_);
        chmod(dir_.c_str(), 0755);
    }
    // Whether a new file really cannot be made there.
    bool effective() const {
        // Tries a real file instead of trusting the calls above, as some file systems ignore the
        // flag. If the file can be made, it is deleted again so the folder is left as found.
        const std::string probe = dir_ + "/probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) return true;
        close(fd);
        unlink(probe.c_str());
        return false;
    }

private:
    std::string dir_;
    // Kept open from constructor to destructor so the flag can be cleared through it; -1 when not
    // root or when opening failed.
    int fd_ = -1;
    bool immutable_ = false;
};

TEST_F(ThemeStore, AFailedSaveLeavesThePreviousFileWholeAndKeepsTheChangeInMemory) {
    CustomThemeManager store(file);
    store.save_theme("Gece", colours("#111111"));
    const std::string before = read_file(file);
    {
        ReadOnlyFolder guard(dir);
        // The skip returns from the test body, and the guard's destructor still runs on the way
        // out.
        if (!guard.effective()) GTEST_SKIP() << "this file system lets the folder be written";
        store.save_theme("Gündüz", colours("#eeeeee"));
        store.delete_theme("Gece");
        // A locked folder stops new, renamed and deleted entries, not writing into a file already
        // there. Unchanged content therefore shows that a save does not write over the old file
        // directly.
        EXPECT_EQ(read_file(file), before);
    }
    // Memory has both changes, "Gündüz" added and "Gece" deleted, while the file still holds
    // "Gece" alone.
    EXPECT_EQ(store.get_themes().keys(), std::vector<std::string>{"Gündüz"});
    int failures = 0;
    for (const LogRecord& r : logs.records())
        if (r.level == LogLevel::Error && r.message.rfind("Failed to save custom themes: ", 0) == 0) ++failures;
    // One line for the failed save and one for the failed delete, since both try to write the
    // file.
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(read_file(file), before);
    // Has to follow the guard's scope, as the locked folder would not let its files be removed.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace varnek::ui::test
