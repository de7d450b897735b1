// The sidebar's entries, its settings button, its theme colours and its
// clicks, through the window that places and wires it.

#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "main_window_fixture.h"
#include "ui/main_window/interface_builder.h"

namespace varnek::ui::test {
namespace {

// Checks the sidebar as the window builds it from the tab_position and theme_name settings. A test
// builds a window, writes a setting straight into the settings map and calls
// _apply_tab_position(), after which the helpers read the buttons from the layout. Two tests
// instead ask the interface builder for a separate sidebar and delete it themselves. The link
// between a button and its page is the tab_index property, which the tests compare with the main
// tab's index.
class SidebarTest : public MainWindowTest {
protected:
    // A token is simulated by a callback returning a fixed text, which is enough for the assistant
    // entry to appear. An empty user gives the admin view, and boss selects the all-branches view.
    VaridorAzazuZav& build(std::optional<Map> user = std::nullopt, bool token = false, bool boss = false) {
        MainWindowOptions options;
        if (token) options.api_token = [] { return std::string("tok"); };
        VaridorAzazuZav& w = make_window(std::move(user), std::move(options), boss);
        w._startup_phase = false;
        return w;
    }
    // Looked up anew at each call, so it follows whatever stands first in the layout. A sidebar
    // must already be there, because itemAt(0) is null for an empty layout.
    QScrollArea* sidebar() { return qobject_cast<QScrollArea*>(window->sidebar_layout->itemAt(0)->widget()); }
    std::vector<QPushButton*> buttons() {
        const auto found = sidebar()->widget()->findChildren<QPushButton*>();
        return {found.begin(), found.end()};
    }
    // Pairs each button's target with its text. A button without the property would read as 0 and
    // so look like a Dashboard entry.
    std::vector<std::pair<int, std::string>> entries() {
        std::vector<std::pair<int, std::string>> out;
        for (QPushButton* b : buttons()) out.emplace_back(b->property("tab_index").toInt(), b->text().toStdString());
        return out;
    }
};

TEST_F(SidebarTest, EntriesKeepTheirMainTabIndexesPerViewAndToken) {
    using E = std::vector<std::pair<int, std::string>>;
    // The settings entry is left out because its index varies: it is 7 without the assistant and 8
    // with it.
    const E all = {{0, "Dashboard"},         {1, "1. Alışveriş"},         {2, "2. Para İşlemleri"},
                   {3, "3. Stok İşlemleri"}, {4, "4. Müşteri İşlemleri"}, {5, "5. Hizmetler"},
                   {6, "6. Araçlar"}};
    // Takes both lists by value, so the shared base list stays unchanged for the next case.
    const auto plus = [](E e, E more) {
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    struct Case {
        const char* what;
        std::optional<Map> user;
        bool token, boss;
        E expected;
    } cases[] = {
        {"admin", std::nullopt, false, false, plus(all, {{7, "Ayarlar"}})},
        {"admin with token", std::nullopt, true, false, plus(all, {{7, "7. AI Asistan"}, {8, "Ayarlar"}})},
        {"staff", Map{{"role", "employee"}, {"permissions", "ALL"}}, true, false, plus(all, {{7, "7. AI Asistan"}})},
        {"all branches", std::nullopt, false, true,
         {{0, "Dashboard"}, {2, "2. Para İşlemleri"}, {3, "3. Stok İşlemleri"}, {6, "6. Araçlar"}, {7, "Ayarlar"}}},
        {"all branches with token", std::nullopt, true, true,
         {{0, "Dashboard"},
          {2, "2. Para İşlemleri"},
          {3, "3. Stok İşlemleri"},
          {6, "6. Araçlar"},
          {7, "7. AI Asistan"},
          {8, "Ayarlar"}}},
    };
    // In the all-branches view entries 1, 4 and 5 are gone, yet the others keep their numbers:
    // Stock is the third button but still points to tab 3. Numbering buttons by position would
    // open the wrong pages.
    for (const Case& c : cases) {
        build(c.user, c.token, c.boss);
        settings->settings.set("tab_position", "Sol");
        window->_apply_tab_position();
        EXPECT_EQ(entries(), c.expected) << c.what;
        for (QPushButton* b : buttons()) {
            EXPECT_TRUE(b->isCheckable());
            EXPECT_GE(b->minimumHeight(), 50);
        }
    }
}

TEST_F(SidebarTest, SettingsButtonFallsBackAfterTheLastEntryWhenSettingsIsNoMainTab) {
    for (bool token : {false, true}) {
        VaridorAzazuZav& w = build(std::nullopt, token);
        // removeTab() takes the page out of the tab widget without deleting it, so indexOf() can
        // no longer find settings and the builder has to choose another index.
        w.tabs->removeTab(w.tabs->indexOf(w.widget("settings_category_widget")));
        const auto config = w.ui_builder->get_main_tabs_config();
        QScrollArea* area = w.ui_builder->create_sidebar_widget(config);
        const auto found = area->widget()->findChildren<QPushButton*>();
        // The fallback is the index after the last remaining tab: tabs 0 to 6 give 7, and the
        // assistant at 7 gives 8.
        EXPECT_EQ(found.back()->property("tab_index").toInt(), token ? 8 : 7);
        delete area;
    }
}

TEST_F(SidebarTest, ColoursFollowTheStoredThemeWithFallbacks) {
    VaridorAzazuZav& w = build();
    // An empty configuration still yields one button, the settings button, so findChild has
    // something to return. The area is not put into a layout here, so the lambda deletes it once
    // the style texts are copied.
    const auto styles = [&] {
        QScrollArea* area = w.ui_builder->create_sidebar_widget({});
        const std::string out =
            area->styleSheet().toStdString() + "|" + area->widget()->findChild<QPushButton*>()->styleSheet().toStdString();
        delete area;
        return out;
    };
    config::Theme first{"AAA First", {{"primary", "#101010"}, {"secondary", "#202020"}}};
    config::Theme custom{"Mine", {{"primary", "#123456"}, {"secondary", "#654321"}, {"background", "#ABCDEF"},
                                  {"text_light", "#EEEEEE"}}};
    // The window's themes in their own order, this one first.
    ThemeMap themes;
    // Insertion order decides which theme is the fallback. Adding the custom theme last keeps it
    // apart from the first one, so the two cases below cannot be confused.
    themes.set(first);
    for (const config::Theme& t : w.all_themes) themes.set(t);
    themes.set(custom);
    w.all_themes = themes;

    settings->settings.set("theme_name", "Mine");
    std::string s = styles();
    EXPECT_NE(s.find("background-color: #123456; border-right: 1px solid #654321;"), std::string::npos) << s;
    // The checked button inverts the scheme: the theme's background colour lies behind text in the
    // primary colour, with text_light as the marker on the left.
    EXPECT_NE(s.find("QPushButton:checked { background-color: #ABCDEF; color: #123456; border-left: 4px solid #EEEEEE;"),
              std::string::npos)
        << s;

    // An unknown theme name takes the first theme; its missing keys their
    // defaults.
    settings->settings.set("theme_name", "Nope");
    s = styles();
    EXPECT_NE(s.find("background-color: #101010; border-right: 1px solid #202020;"), std::string::npos) << s;
    // The first theme defines just primary and secondary, so #F1F8E9 and #FFFFFF here are the
    // defaults for background and text_light.
    EXPECT_NE(s.find("QPushButton:checked { background-color: #F1F8E9; color: #101010; border-left: 4px solid #FFFFFF;"),
              std::string::npos)
        << s;

    // No themes on the window: the built-in table.
    w.all_themes = ThemeMap{};
    settings->settings.set("theme_name", "Green Harmony");
    const config::Theme* green = config::find_app_theme("Green Harmony");
    ASSERT_NE(green, nullptr);
    s = styles();
    EXPECT_NE(s.find("background-color: " + green->colour("primary") + "; border-right"), std::string::npos) << s;
}

TEST_F(SidebarTest, ClickSelectsItsTabAndOnlyItsButtonIsChecked) {
    build();
    // Padding and letter case in the stored position must not matter, so "  LEFT " has to work
    // like a plain left.
    for (const char* position : {"  LEFT ", "right"}) {
        settings->settings.set("tab_position", position);
        window->_apply_tab_position();
        // isHidden() reports an explicit hide, so it gives a useful answer even while the window
        // itself is not on screen.
        EXPECT_FALSE(window->sidebar_container->isHidden()) << position;
        EXPECT_TRUE(window->tabs->tabBar()->isHidden());
        // Tab 7 is Settings, as this window has no assistant. Jumping between distant tabs makes
        // each click a real change of page.
        for (int target : {4, 0, 7}) {
            for (QPushButton* b : buttons())
                if (b->property("tab_index").toInt() == target) b->click();
            EXPECT_EQ(window->tabs->currentIndex(), target);
            // Comparing both ways also catches a button that stays checked after the selection has
            // moved on.
            for (QPushButton* b : buttons())
                EXPECT_EQ(b->isChecked(), b->property("tab_index").toInt() == target) << b->text().toStdString();
        }
    }
    for (const char* position : {"BOTTOM", "", "diagonal"}) {
        settings->settings.set("tab_position", position);
        window->_apply_tab_position();
        EXPECT_TRUE(window->sidebar_container->isHidden()) << position;
        EXPECT_FALSE(window->tabs->tabBar()->isHidden());
        // An empty or unknown position falls back to tabs on top, the same as North; BOTTOM gives
        // South.
        EXPECT_EQ(window->tabs->tabPosition(), std::string(position) == "BOTTOM" ? QTabWidget::South : QTabWidget::North);
    }
}

}  // namespace
}  // namespace varnek::ui::test
