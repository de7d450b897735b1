/*
 * Checks how JSON files in the language folder become text tables, a list of language codes and
 * translated texts with fallbacks. The fixture empties that folder and deletes the settings file
 * before each test, so a test body starts with no translations and no stored language and writes
 * just the files it needs. Look-ups build on one another: a text is sought in the table of the
 * active language, whose code comes from the global settings, with TR where none is set.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "core/config/app_config.h"
#include "core/config/language.h"
#include "support/test_env.h"

using namespace varnek;
namespace fs = std::filesystem;

class Language : public ::testing::Test {
protected:
    void SetUp() override {
        // The removals come after init_config, so whatever it may put in these places is gone too
        // when a test body starts.
        config::init_config();
        fs::remove_all(config::paths().lang_dir);
        fs::create_directories(config::paths().lang_dir);
        fs::remove(config::paths().settings_file);
    }
    static void lang_file(const std::string& name, const std::string& content) {
        test::write_file(config::paths().lang_dir + "/" + name, content);
    }
};

TEST_F(Language, MissingKeyYieldsKeyAndIsNotAdded) {
    lang_file("TR.json", R"({"a": "A"})");
    auto table = config::load_language("TR");
    // Unlike std::map, operator[] answers an absent key with the key itself and inserts nothing:
    // the size is still 1 after the misses.
    EXPECT_EQ(table["missing"], Value("missing"));
    EXPECT_EQ(table.get("missing", "def"), Value("def"));
    EXPECT_FALSE(table.contains("missing"));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table["a"], Value("A"));
}

TEST_F(Language, BrokenOrNonObjectFileGivesEmptyTable) {
    // The first text does not parse; the second parses, but is an array and so has no keys.
    for (const char* content : {"{broken", "[\"a\"]"}) {
        lang_file("TR.json", content);
        std::vector<std::string> errors;
        int id = logging::add_sink([&](const LogRecord& r) {
            if (r.level == LogLevel::Error) errors.push_back(r.message);
        });
        auto table = config::load_language("TR");
        // The sink writes to errors by reference, so it has to go before this pass of the loop
        // ends.
        logging::remove_sink(id);
        EXPECT_TRUE(table.empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].starts_with("Dil dosyası okunamadı veya bozuk (TR.json): ")) << errors[0];
    }
    EXPECT_TRUE(config::load_language("XX").empty());
}

TEST_F(Language, OnlyCodesOfLettersDigitsUnderscoreAndHyphenNameAFile) {
    for (const char* code : {"TR", "en-GB", "pt_BR", "x1"}) EXPECT_TRUE(config::is_valid_language_code(code)) << code;
    // "Tü" fails because just ASCII letters count, and "TR.json" because the dot is refused:
    // callers pass the bare code.
    for (const char* code : {"", "../TR", "a/b", "TR.json", "T R", "\\x", "Tü"})
        EXPECT_FALSE(config::is_valid_language_code(code)) << code;
    // A file beside the language folder stays out of reach.
    test::write_file(config::paths().app_data_dir + "/outside.json", R"({"a": "A"})");
    // The target exists and holds a key, so the empty table comes from refusing the code, not from
    // a missing file.
    EXPECT_TRUE(config::load_language("../outside").empty());
    fs::remove(config::paths().app_data_dir + "/outside.json");
}

TEST_F(Language, AvailableLanguagesSortedByCharacterCode) {
    EXPECT_EQ(config::get_available_languages(), std::vector<std::string>{"TR"});
    lang_file("TR.json", "{}");
    lang_file("EN.json", "{}");
    lang_file("de.json", "{}");
    lang_file("notes.txt", "x");
    fs::create_directories(config::paths().lang_dir + "/sub.json");
    // Capitals sort before small letters, hence "de" last; the text file and the folder named
    // sub.json are left out.
    EXPECT_EQ(config::get_available_languages(), (std::vector<std::string>{"EN", "TR", "de"}));
}

TEST_F(Language, ActiveLanguageCode) {
    const std::pair<Value, const char*> cases[] = {
        {Value("  EN "), "EN"}, {Value(""), "TR"}, {Value("   "), "TR"}, {Value(), "TR"}, {Value("de"), "de"}};
    EXPECT_EQ(config::get_active_language_code(), "TR");
    for (const auto& [setting, expected] : cases) {
        config::set_global_setting("language", setting);
        EXPECT_EQ(config::get_active_language_code(), expected) << setting.to_text();
    }
}

TEST_F(Language, TextLookUpRules) {
    lang_file("TR.json", R"({"blank": "   ", "padded": "  Kasa  ", "number": 12, "zero": 0, "none": null})");
    lang_file("EN.json", R"({"padded": "Till"})");
    // Blank, null and 0 count as no text, while 12 is turned into "12". The fallback is trimmed as
    // well, unless it is blank: " fb " gives "fb", but two spaces come back as they are.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"blank", "fb", "fb"},  {"padded", "fb", "Kasa"}, {"number", "fb", "12"},
        {"zero", "fb", "fb"},   {"none", "fb", "fb"},     {"absent", " fb ", "fb"}, {"absent", "  ", "  "},
    };
    for (const auto& [key, fallback, expected] : cases)
        EXPECT_EQ(config::get_language_text(key, fallback), expected) << key;
    EXPECT_EQ(config::get_language_text("padded", "fb", std::string("EN")), "Till");
    // An empty code means the active language, which is still TR at this point.
    EXPECT_EQ(config::get_language_text("padded", "fb", std::string("")), "Kasa");
    config::set_global_setting("language", "EN");
    EXPECT_EQ(config::get_language_text("padded", "fb"), "Till");
}

TEST_F(Language, DefaultNamesWithoutAnyFile) {
    EXPECT_EQ(config::get_default_depot_name(), "Merkez");
    EXPECT_EQ(config::get_default_cash_account_name(), "Ana Kasa");
}

TEST_F(Language, AliasesAcrossLanguages) {
    lang_file("EN.json", "{}");
    lang_file("TR.json", "{}");
    EXPECT_EQ(config::get_language_aliases("default_depot_name", "Merkez"), std::vector<std::string>{"Merkez"});
    lang_file("EN.json", R"({"default_depot_name": "Main"})");
    lang_file("TR.json", R"({"default_depot_name": "Merkez"})");
    // "Merkez" is both the TR text and the fallback, yet it is listed once.
    EXPECT_EQ(config::get_language_aliases("default_depot_name", "Merkez"),
              (std::vector<std::string>{"Main", "Merkez"}));
    EXPECT_EQ(config::get_language_aliases("absent", ""), std::vector<std::string>{});
}

TEST_F(Language, ShippedTranslationsAreInstalledWithoutOverwriting) {
    config::install_default_translations();
    auto table = config::load_language("TR");
    EXPECT_EQ(table["default_depot_name"], Value("Merkez"));
    lang_file("TR.json", R"({"default_depot_name": "Depo"})");
    config::install_default_translations();
    // An install that overwrote would bring "Merkez" back.
    EXPECT_EQ(config::get_default_depot_name(), "Depo");
}
