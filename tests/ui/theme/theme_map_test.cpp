// Which stored theme records may style the program, and the order of the
// window's theme map.

#include <gtest/gtest.h>

#include "core/config/constants.h"
#include "support/log_capture.h"
#include "ui/theme/theme_map.h"

namespace varnek::ui::test {
namespace {

// Sorts stored theme records into usable and unusable, first one at a time through
// usable_theme_colours and then as a whole map through build_all_themes. complete() gives a record
// with seven colours and changes one key for a case: a null value removes the key, another value
// replaces or adds it. The second test shows what follows for a rejected record: it is left out of
// the theme map and logged, and the stored map keeps it.
Map complete(const char* key = nullptr, Value value = Value()) {
    Map m{{"primary", "#111111"}, {"secondary", "#222222"}, {"background", "#333333"}, {"text_dark", "#444444"},
          {"text_light", "#555555"}, {"danger", "#666666"}, {"warning", "#777777"}};
    if (key) {
        // complete("danger") relies on the null default and leaves six colours; a record holding
        // an explicit null cannot be made this way.
        if (value.is_null())
            m.erase(key);
        else
            m.set(key, value);
    }
    return m;
}

// A single bad value rejects the whole record, even under an extra key, as the nested map under
// note shows. Leaving out warning is accepted, leaving out danger is not.
TEST(ThemeRecords, OnlySafeCompleteRecordsAreUsable) {
    const struct {
        const char* what;
        Value record;
        bool usable;
    } cases[] = {
        {"the seven colours", complete(), true},
        {"upper and lower case hex", complete("primary", "#AbCdEf"), true},
        {"short hex form", complete("primary", "#abc"), true},
        {"a colour name", complete("danger", "red"), true},
        {"an extra colour key", complete("tertiary", "#010203"), true},
        {"without warning, which the sheet does not read", complete("warning"), true},
        {"without danger", complete("danger"), false},
        {"without background", complete("background"), false},
        {"a rule spliced into a colour", complete("primary", "red; } QWidget { image: url(x) } x {"), false},
        {"a colour with a blank", complete("secondary", "#222222 "), false},
        {"hex digits out of range", complete("primary", "#12345G"), false},
        {"a lone hash", complete("primary", "#"), false},
        {"an unknown colour name", complete("primary", "notacolour"), false},
        {"a function form", complete("primary", "rgb(1,2,3)"), false},
        {"an empty colour", complete("primary", ""), false},
        {"a number", complete("primary", 7), false},
        {"a nested map in an extra key", complete("note", Map{{"a", "b"}}), false},
        {"not a map", Value("#111111"), false},
        {"a list", Value(List{Value("#111111")}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(usable_theme_colours(c.record).has_value(), c.usable);
    }
    const auto colours = usable_theme_colours(complete("primary", "#AbCdEf"));
    ASSERT_TRUE(colours);
    // The pairs keep the record's order and the spelling of the value: #AbCdEf is not turned into
    // lower case.
    EXPECT_EQ(colours->front(), (std::pair<std::string, std::string>{"primary", "#AbCdEf"}));
}

TEST(ThemeRecords, AllThemesListBuiltInsFirstAndLeaveUnusableRecordsOut) {
    // Has to exist before build_all_themes runs, as the warnings are written during that call.
    varnek::test::LogCapture logs;
    Map custom;
    custom.set("Gece", complete());
    custom.set("Ocean Blue", complete("primary", "#0A0B0C"));
    custom.set("Bozuk", complete("primary", "red; } QWidget { image: url(x) } x {"));
    custom.set("Royal Purple", complete("danger"));
    custom.set("Gündüz", complete("primary", "#FEFEFE"));
    const ThemeMap all = build_all_themes(custom);

    std::vector<std::string> expected;
    for (const config::Theme& t : config::APP_THEMES()) expected.push_back(t.name);
    // New names follow the built-ins in the order they were set; "Bozuk", set between these two,
    // leaves no gap.
    expected.push_back("Gece");
    expected.push_back("Gündüz");
    EXPECT_EQ(all.names(), expected);
    EXPECT_EQ(all.find("Ocean Blue")->colour("primary"), "#0A0B0C");  // replaced in its place
    EXPECT_EQ(all.find("Royal Purple")->colour("danger"), "#D32F2F");  // the unusable one is not taken
    EXPECT_TRUE(logs.has("core.config", LogLevel::Warning,
                         "Custom theme skipped (missing or unusable colours): Bozuk"));
    EXPECT_TRUE(logs.has("core.config", LogLevel::Warning,
                         "Custom theme skipped (missing or unusable colours): Royal Purple"));
    // Building the theme map leaves its input alone, so the rejected record is still there
    // unchanged.
    EXPECT_EQ(custom.get("Bozuk").as_map().get("primary").as_string(), "red; } QWidget { image: url(x) } x {");
}

}  // namespace
}  // namespace varnek::ui::test
