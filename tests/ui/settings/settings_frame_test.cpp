// The settings page's frame on the fake host: the ten sub-tabs in their
// order, the Save button under them, the hooks wired only after building,
// the steps the buttons run, the texts read by key alone, and the
// keyboard focus chain of the main fields.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings_fixture.h"

namespace varnek::ui::test {
namespace {

using Frame = SettingsTest;

// Builds the whole page and checks what surrounds the single fields: tab order, Save button,
// hooks, button actions, texts and focus order. Steps are replaced by recorders or by a throwing
// function before build() where the build itself may run them, and the texts of a language table
// must be set before it too. Clicks and tab changes then run those steps synchronously, so the
// tests read the recorded steps or the prompter's boxes right afterwards.
TEST_F(Frame, TenSubTabsInOrderGeneralCurrentAndSaveUnderThem) {
    SettingsPage& p = build();
    // An ASSERT, because the loop below would otherwise ask for tabs that are not there.
    ASSERT_EQ(tabs().count(), 10);
    const std::vector<std::string> titles{"General Settings", "Taxes",      "Security",         "User",  "Device Management",
                                          "Backup",           "Data Transfer", "Personnel", "Shop Information", "About"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tabs().tabText(i).toStdString(), titles[std::size_t(i)]) << i;
    EXPECT_EQ(tabs().currentIndex(), 0);
    EXPECT_EQ(tabs().iconSize(), QSize(24, 24));
    // Ties the page's named tabs to their positions; the tab hook receives only the number, so
    // moving a tab changes what that number means.
    EXPECT_EQ(tabs().widget(2), p.security_settings_tab.data());
    EXPECT_EQ(tabs().widget(3), p.user_settings_tab.data());
    EXPECT_EQ(tabs().widget(7), p.staff_settings_tab.data());

    // The Save button sits in the page's own layout under the sub-tabs, so
    // switching sub-tabs never hides it.
    auto* layout = qobject_cast<QVBoxLayout*>(p.layout());
    ASSERT_TRUE(layout);
    // Exactly two items: the sub-tabs, then the button.
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), &tabs());
    QPushButton* save = p.save_settings_btn;
    ASSERT_TRUE(save);
    EXPECT_EQ(layout->itemAt(1)->widget(), save);
    EXPECT_EQ(save->objectName(), "primaryButton");
    EXPECT_TRUE(save->autoDefault());
    p.resize(900, 700);
    for (int i : {0, 4, 9}) {
        tabs().setCurrentIndex(i);
        // The page is never shown, so its layout is not computed by itself; activate() forces it,
        // or the geometries below would be stale.
        p.layout()->activate();
        // isVisibleTo asks whether the button would show if the page did. isVisible would be false
        // here for every tab.
        EXPECT_TRUE(save->isVisibleTo(&p)) << i;
        // QRect::bottom() is top + height - 1, so for tabs from 0 with a height of 650 it is 649,
        // and the button may start there or lower.
        EXPECT_GE(save->geometry().top(), tabs().geometry().bottom()) << i;
    }
    EXPECT_EQ(host->widget("settings_category_widget"), &p);
    EXPECT_EQ(host->widget("settings_tabs_widget"), &tabs());
}

TEST_F(Frame, HooksAreWiredOnlyAfterBuildingAndTheGuardRunsOnceWithoutItsBox) {
    // Recorded before build(), because the guard runs during it.
    record(Step::on_settings_tabs_changed);
    record(Step::apply_staff_creation_guard);
    build();
    // Filling the tab widget changes its current index from -1 to 0. The missing tab step shows
    // that the hook was not yet connected then. The False is the argument that keeps the guard
    // from showing its box.
    EXPECT_EQ(steps, std::vector<std::string>{"_apply_staff_creation_guard(False)"});
    // Leaves only what the tab change below causes.
    steps.clear();
    tabs().setCurrentIndex(7);
    EXPECT_EQ(steps, std::vector<std::string>{"_on_settings_tabs_changed(7)"});
}

TEST_F(Frame, WithoutTheHooksTheTabsStillSwitch) {
    build();
    tabs().setCurrentIndex(7);
    EXPECT_EQ(tabs().currentIndex(), 7);
    // A step nobody has provided is passed over silently, without an error box.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Frame, ButtonsRunTheAdministrationActions) {
    record(Step::save_and_apply_settings);
    record(Step::select_and_update_logo);
    record(Step::restore_backup_logo);
    SettingsPage& p = build();
    QWidget* general = tabs().widget(0);
    // Finds a button of the General tab by its caption, which is the English default because the
    // language table is empty.
    auto button = [&](const std::string& caption) {
        for (auto* b : general->findChildren<QPushButton*>())
            if (b->text().toStdString() == caption) return b;
        // The cast gives both returns the same type; a bare nullptr would stop the lambda's return
        // type from being deduced.
        return static_cast<QPushButton*>(nullptr);
    };
    // Checked before the clicks, since the lambda returns null when no caption matches.
    ASSERT_TRUE(button("Select Logo"));
    ASSERT_TRUE(button("Restore Default / Backup"));
    button("Select Logo")->click();
    button("Restore Default / Backup")->click();
    p.save_settings_btn->click();
    // The names carry no brackets, so the three steps were called without arguments.
    EXPECT_EQ(steps, (std::vector<std::string>{"admin_manager._select_and_update_logo",
                                               "admin_manager._restore_backup_logo",
                                               "admin_manager._save_and_apply_settings"}));
}

TEST_F(Frame, AFailingActionIsShownAndThePageStays) {
    // The step throws in place of recording. The page has to catch that itself and turn it into a
    // single critical box with the exception's text.
    host->page_set.provide(Step::save_and_apply_settings,
                           [](const List&) { throw std::runtime_error("yazılamadı"); });
    SettingsPage& p = build();
    p.save_settings_btn->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "yazılamadı");
}

TEST_F(Frame, TextsReadByKeyAloneShowTheKeyWithAnEmptyLanguageTable) {
    SettingsPage& p = build();
    // Collects the text of every label in a tab, nested ones included, so the checks do not depend
    // on the tab's layout.
    auto labels = [&](int tab) {
        std::vector<std::string> out;
        for (auto* l : tabs().widget(tab)->findChildren<QLabel*>()) out.push_back(l->text().toStdString());
        return out;
    };
    const auto general = labels(0);
    const auto about = labels(9);
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    // Key alone: the key itself.
    EXPECT_EQ(p.save_settings_btn->text(), "save_settings");
    EXPECT_EQ(p.edit_theme_btn->text(), "edit_theme");
    EXPECT_EQ(p.delete_theme_btn->text(), "delete_theme");
    // The colon is added by the page; the key is only "theme".
    EXPECT_TRUE(has(general, "theme:"));
    EXPECT_TRUE(has(general, "display_currency:"));
    // The entry for a new theme is the last one, after the themes themselves, with its key set
    // between dashes.
    EXPECT_EQ(p.theme_combo->itemText(p.theme_combo->count() - 1), "--- create_new_theme ---");
    EXPECT_TRUE(has(about, "app_title"));
    // With a default: the default.
    EXPECT_TRUE(has(general, "Dil:"));
    EXPECT_TRUE(has(general, "Tab Position:"));
    EXPECT_TRUE(has(about, "Varnek Kuyumcu Muhasebe Programı"));

}

TEST_F(Frame, ATranslationReplacesBothKindsOfText) {
    // Set before build(), as the texts are read while the widgets are made. "theme" is a text read
    // by key alone and "language" one with a default, "Dil", so both ways of reading are covered.
    host->lang_ = config::SafeLangDict(Map{{"save_settings", "Kaydet"}, {"theme", "Tema"}, {"language", "Lisan"},
                                           {"app_title", "Varnek"}, {"about", "Hakkında"}});
    SettingsPage& p = build();
    EXPECT_EQ(p.save_settings_btn->text(), "Kaydet");
    EXPECT_EQ(tabs().tabText(9), "Hakkında");
    auto has = [&](int tab, const std::string& s) {
        for (auto* l : tabs().widget(tab)->findChildren<QLabel*>())
            if (l->text().toStdString() == s) return true;
        return false;
    };
    EXPECT_TRUE(has(0, "Tema:"));
    EXPECT_TRUE(has(0, "Lisan:"));
    EXPECT_TRUE(has(9, "Varnek"));
}

TEST_F(Frame, AboutTitleIsBoldAndTheLabelsKeepTheirLines) {
    build();
    QLabel* title = nullptr;
    for (auto* l : tabs().widget(9)->findChildren<QLabel*>())
        if (l->text() == "app_title") title = l;
    ASSERT_TRUE(title);
    EXPECT_EQ(title->styleSheet(), "font-weight: bold; font-size: 12px;");
    EXPECT_FALSE(title->wordWrap());
}

// The chain's members in the order Tab reaches them, starting from the
// first member and keeping only members.
std::vector<QWidget*> walk(QWidget* first, const std::vector<QWidget*>& members) {
    std::vector<QWidget*> out;
    QWidget* w = first;
    // Qt's focus chain is a ring, so following it never reaches null. The walk ends once all
    // members are found or after 500 steps; in the second case the result is shorter than the
    // members and the comparison fails.
    for (int guard = 0; w && guard < 500 && out.size() < members.size(); ++guard, w = w->nextInFocusChain()) {
        // Widgets outside the list, such as the tab bar or other buttons, are passed over, and a
        // member met twice counts once. With members A and B, the ring A, x, B gives A, B.
        if (std::find(members.begin(), members.end(), w) != members.end() &&
            std::find(out.begin(), out.end(), w) == out.end())
            out.push_back(w);
    }
    return out;
}

TEST_F(Frame, FocusChainRunsFromTheShopNameToSave) {
    SettingsPage& p = build();
    // The chain crosses sub-tabs: shop and company fields, then the General tab's prefix and
    // selectors, then the Security tab's password, then Save.
    const std::vector<QWidget*> chain{p.shop_name_edit,       p.shop_phone_edit,    p.company_name_edit,
                                      p.company_address_edit, p.tax_office_edit,    p.tax_number_edit,
                                      p.company_phone_edit,   p.company_email_edit, p.document_prefix_edit,
                                      p.theme_combo,          p.language_combo,     p.display_currency_combo,
                                      p.password_edit,        p.save_settings_btn};
    // A null entry could never be met on the walk, so a missing widget is reported here first.
    for (QWidget* w : chain) ASSERT_TRUE(w);
    // Comparing whole lists catches a member that is missing as well as one that is reached too
    // early.
    EXPECT_EQ(walk(chain.front(), chain), chain);
    // The multi-line address keeps its own handling of the Tab key.
    EXPECT_FALSE(p.company_address_edit->tabChangesFocus());
}

}  // namespace
}  // namespace varnek::ui::test
