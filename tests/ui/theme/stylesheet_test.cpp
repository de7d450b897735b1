// The application style sheet: the text for every built-in theme against
// a stored copy, the derived colours at their boundaries and the fallback.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config/constants.h"
#include "core/text.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/theme_map.h"

namespace varnek::ui::test {
namespace {

namespace fs = std::filesystem;

// Checks the text that stylesheet_for_theme makes from a colour list and a tick path. One test
// compares whole sheets with files in the golden folder; others use rule() to cut out a single
// rule, with with() changing a colour of the Green Harmony record that green() returns. The last
// test follows a theme setting through build_all_themes and select_theme_colours. kTick is part of
// the stored texts, so changing it means writing those files anew.
constexpr const char* kTick = "/home/kasa/Documents/Varnek/Resources/check.png";

fs::path golden_dir() { return fs::path(VARNEK_TEST_SOURCE_DIR) / "golden"; }

// "Ocean Blue" becomes "ocean_blue.qss"; two themes whose names differ only in ASCII case would
// share one file.
std::string golden_name(const std::string& theme) { return text::replace_all(text::lower_ascii(theme), " ", "_") + ".qss"; }

// Binary mode keeps the bytes as they are on disk, so line ends count in the comparison. A file
// that cannot be opened reads as an empty string, which is why the caller first asserts that it
// exists.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The body of the first rule with exactly this selector.
std::string rule(const std::string& sheet, const std::string& selector) {
    std::size_t at = 0;
    while ((at = sheet.find(selector + " {", at)) != std::string::npos) {
        // A hit counts only at the start of a line; the search for "QToolButton {" could otherwise
        // stop inside "QCalendarWidget QToolButton {".
        if (at == 0 || sheet[at - 1] == '\n') {
            const std::size_t open = at + selector.size() + 2;
            return sheet.substr(open, sheet.find('}', open) - open);
        }
        // Moves past the rejected hit, or find would return the same one for ever.
        ++at;
    }
    return "<no rule " + selector + ">";
}

// Works on its own copy and leaves the caller's list as it was. A key already present keeps its
// place; a new one goes to the end.
config::ColourMap with(config::ColourMap colours, const std::string& key, const std::string& value) {
    for (auto& [k, v] : colours)
        if (k == key) {
            v = value;
            return colours;
        }
    colours.emplace_back(key, value);
    return colours;
}

const config::ColourMap& green() { return config::find_app_theme("Green Harmony")->colours; }

// Set VARNEK_WRITE_GOLDEN=1 to write the stored texts afresh; they are then
// checked by hand before they are kept.
TEST(StyleSheet, EachBuiltInThemeGivesItsStoredText) {
    const bool write = std::getenv("VARNEK_WRITE_GOLDEN") != nullptr;
    for (const config::Theme& theme : config::APP_THEMES()) {
        SCOPED_TRACE(theme.name);
        const std::string sheet = stylesheet_for_theme(theme.colours, kTick);
        const fs::path file = golden_dir() / golden_name(theme.name);
        // The temporary stream closes at the end of this statement, so the checks below read a
        // finished file.
        if (write) std::ofstream(file, std::ios::binary) << sheet;
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(sheet, read(file));
    }
}

TEST(StyleSheet, HoldsTheRulesInOrderWithTheCalendarComment) {
    const std::string sheet = stylesheet_for_theme(green(), kTick);
    ASSERT_EQ(sheet.front(), '\n');
    const std::vector<std::string> selectors = {
        "QMainWindow, QDialog, QWidget", "QGroupBox", "QGroupBox::title", "QLabel",
        "QLineEdit, QTextEdit, QComboBox, QDateEdit, QSpinBox",
        "QLineEdit:focus, QTextEdit:focus, QComboBox:focus, QDateEdit:focus", "QPushButton", "QPushButton:hover",
        "QPushButton:pressed", "QPushButton:disabled", "QPushButton#dangerButton", "QPushButton#dangerButton:hover",
        "QPushButton#primaryButton", "QPushButton#primaryButton:hover", "QToolBar", "QTabWidget::pane",
        "QTabBar::tab", "QTabBar::tab:hover", "QTabBar::tab:selected", "QTableWidget, QListWidget",
        "QHeaderView::section", "QTableWidget::item, QListWidget::item",
        "QTableWidget::item:selected, QListWidget::item:selected", "QStatusBar", "QComboBox QAbstractItemView",
        "QCheckBox::indicator", "QCheckBox::indicator:unchecked", "QCheckBox::indicator:checked",
        "QRadioButton::indicator", "QRadioButton::indicator:checked", "QToolButton", "QToolButton:hover",
        "QToolButton:pressed", "/* Calendar Widget Styling */", "QCalendarWidget QWidget#qt_calendar_navigationbar",
        "QCalendarWidget QToolButton", "QCalendarWidget QToolButton:hover", "QCalendarWidget QMenu",
        "QCalendarWidget QTableView", "QCalendarWidget QTableView::item:selected",
        "QCalendarWidget #qt_calendar_weekday-cell",
        "QCalendarWidget #qt_calendar_monthbutton, QCalendarWidget #qt_calendar_yearbutton"};
    std::vector<std::string> found;
    // Declarations and closing braces hold no " {" and add nothing. The calendar comment holds
    // none either, so it is matched as a whole line.
    for (const std::string& line : text::split(sheet, '\n'))
        if (line == "/* Calendar Widget Styling */")
            found.push_back(line);
        else if (const auto brace = line.find(" {"); brace != std::string::npos)
            found.push_back(line.substr(0, brace));
    // Order is part of the result: where rules of equal weight match, the later one wins, as
    // QPushButton:pressed does over QPushButton:hover for a button held under the mouse.
    EXPECT_EQ(found, selectors);
    EXPECT_EQ(found.size(), 42u);  // 41 rules and the comment
    EXPECT_NE(rule(sheet, "QPushButton").find("\n    font-weight: bold; border: none;\n"), std::string::npos);
    EXPECT_EQ(rule(sheet, "QCheckBox::indicator:checked"),
              "\n    background-color: #5F8D4E;\n    image: url(" + std::string(kTick) + ");\n");
}

struct DerivedCase {
    const char* what;
    config::ColourMap colours;
    const char* selector;
    const char* expected;  // the rule's body
};

// The greys let the rounding be followed. Background 229 is lightened to 229 * 1.03, about 236 or
// #ec, while 230 is darkened to 230 / 1.03, about 223 or #df. The border is reckoned from the
// background and not from background_alt: 229 * 1.11 is about 254, #fe, and 230 * 1.11 passes 255
// and stops at #ff. Danger #80 is 128, and 128 * 1.2 is about 154, #9a.
TEST(StyleSheet, DerivedColoursAndTheContrastText) {
    const DerivedCase cases[] = {
        // background_alt: lighter(103) below a lightness of 230, darker(103) from 230.
        {"background of lightness 229", with(green(), "background", "#E5E5E5"), "QToolBar",
         "\n    background-color: #ececec;\n    border-bottom: 1px solid #fefefe;\n"},
        {"background of lightness 230", with(green(), "background", "#E6E6E6"), "QToolBar",
         "\n    background-color: #dfdfdf;\n    border-bottom: 1px solid #ffffff;\n"},
        // The derived border is darker(90), which Qt turns into lighter(111).
        {"dark background", with(green(), "background", "#303030"), "QToolBar",
         "\n    background-color: #313131;\n    border-bottom: 1px solid #353535;\n"},
        // The contrast text follows the tertiary colour: white up to 128, black above.
        {"tertiary of lightness 128", with(green(), "tertiary", "#808080"), "QPushButton:hover",
         "\n    background-color: #808080;\n    color: #FFFFFF;\n"},
        {"tertiary of lightness 129", with(green(), "tertiary", "#818181"), "QPushButton:hover",
         "\n    background-color: #818181;\n    color: #000000;\n"},
        {"contrast on selected rows too", with(green(), "tertiary", "#818181"),
         "QTableWidget::item:selected, QListWidget::item:selected",
         "\n    background-color: #818181;\n    color: #000000;\n"},
        // A theme's own derived keys are written as stored; the others are derived.
        {"own background_alt, derived border", with(green(), "background_alt", "#ABCDEF"), "QToolBar",
         "\n    background-color: #ABCDEF;\n    border-bottom: 1px solid #ffffff;\n"},
        {"own tertiary and border", with(with(green(), "tertiary", "#AaBbCc"), "border", "#123ABC"),
         "QTabBar::tab:hover", "\n    background: #AaBbCc;\n    color: #000000;\n"},
        // The danger hover is lighter(120) of danger even beside an own tertiary.
        {"danger hover", with(with(green(), "tertiary", "#6E6E6E"), "danger", "#800000"),
         "QPushButton#dangerButton:hover", "\n    background-color: #9a0000;\n"},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rule(stylesheet_for_theme(c.colours, kTick), c.selector), c.expected);
    }
}

// Equal sheets for two different warning colours show that no rule reads that key, which is why a
// theme record may come without it.
TEST(StyleSheet, TheWarningColourChangesNothing) {
    EXPECT_EQ(stylesheet_for_theme(green(), kTick), stylesheet_for_theme(with(green(), "warning", "#123456"), kTick));
}

// A backslash starts an escape in a style sheet, so a Windows path would not survive inside url().
// The second check expects the change on whatever system the test runs.
TEST(StyleSheet, TickPathUsesForwardSlashes) {
    EXPECT_EQ(tick_image_path("/home/kasa/Documents/Varnek/Resources"), kTick);
    EXPECT_EQ(tick_image_path("C:\\Users\\Kasa\\Documents\\Varnek\\Resources"),
              "C:/Users/Kasa/Documents/Varnek/Resources/check.png");
}

TEST(StyleSheet, TheSettingFallsBackToTheBuiltInGreenHarmony) {
    // A custom record takes the name of the fallback theme here, so the rows can tell the two
    // apart: an unknown or empty setting gives the built-in colours, while the setting "Green
    // Harmony" gives the custom ones.
    Map custom;
    custom.set("Green Harmony", Map{{"primary", "#111111"}, {"secondary", "#222222"}, {"background", "#333333"},
                                    {"text_dark", "#444444"}, {"text_light", "#555555"}, {"danger", "#666666"}});
    custom.set("Gece", Map{{"primary", "#000001"}, {"secondary", "#000002"}, {"background", "#000003"},
                           {"text_dark", "#000004"}, {"text_light", "#000005"}, {"danger", "#000006"}});
    const ThemeMap all = build_all_themes(custom);
    const struct {
        const char* setting;
        config::ColourMap expected;
    } cases[] = {
        {"Bilinmeyen Tema", green()},
        {"", green()},
        {"Ocean Blue", config::find_app_theme("Ocean Blue")->colours},
        {"Gece", all.find("Gece")->colours},
        {"Green Harmony", all.find("Green Harmony")->colours},  // a custom theme may replace it by name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(select_theme_colours(c.setting, all), c.expected);
    }
    // Without this the table could pass with the custom record dropped, since both sides of its
    // last row come from the same map.
    EXPECT_EQ(all.find("Green Harmony")->colour("primary"), "#111111");
}

}  // namespace
}  // namespace varnek::ui::test
