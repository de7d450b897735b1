// The Security, Personnel and User sub-tabs as built: what each field
// shows for the stored values, the buttons and what they run.

#include <gtest/gtest.h>

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "settings_fixture.h"
#include "support/fake_host.h"
#include "support/profile_db.h"
#include "ui/app/cloud_session.h"
#include "ui/settings/account_tabs.h"

namespace varnek::ui {
namespace {

using test::StoredAccount;

// Calls the tab builders directly, without a settings page around them. Each builder gets the
// host, its data source and plain callbacks, and returns a struct whose members are the widgets to
// check.
class AccountTabsTest : public varnek::test::ProfileDbTest {
protected:
    // The base comes first because the host is built over its *data_.
    void SetUp() override {
        ProfileDbTest::SetUp();
        host = std::make_unique<varnek::test::FakeHost>(*data_);
    }
    // The pages are Qt children of the host and are deleted with it, so the raw pointers are
    // dropped first. The base goes last, as the host was built on its data.
    void TearDown() override {
        pages.clear();
        host.reset();
        ProfileDbTest::TearDown();
    }
    // Keeps a built page alive for the test, parented to the host.
    template <typename T>
    T keep(T tab) {
        // From here the host owns the page, and the test deletes nothing itself.
        tab.page->setParent(host.get());
        pages.push_back(tab.page);
        return tab;
    }
    std::unique_ptr<varnek::test::FakeHost> host;
    std::vector<QWidget*> pages;
};

TEST_F(AccountTabsTest, TheSecurityTabMarksASetPasswordAndShowsTheNameReadOnly) {
    // The flag may be stored as a boolean or as text. The text "0" must count as not set, although
    // it is not an empty string; the stars are a fixed mark, not the password.
    const std::pair<Value, QString> cases[] = {
        {Value(true), "******"}, {Value(false), ""}, {Value("0"), ""}, {Value("1"), "******"}};
    for (const auto& [stored, shown] : cases) {
        // The field gets its text when the tab is built, so every stored value needs a new tab.
        host->managers.settings.settings.set("password_enabled", stored);
        const SecurityTab tab = keep(build_security_tab(*host, host->managers.settings, [] {}, [] {}));
        EXPECT_EQ(tab.password_edit->text(), shown) << stored.to_text();
        EXPECT_EQ(tab.password_edit->echoMode(), QLineEdit::Password);
    }
    int renames = 0, exports = 0;
    const SecurityTab tab =
        keep(build_security_tab(*host, host->managers.settings, [&] { ++renames; }, [&] { ++exports; }));
    EXPECT_EQ(tab.profile_name_display->text().toStdString(), profile_name_);
    EXPECT_TRUE(tab.profile_name_display->isReadOnly());
    EXPECT_EQ(tab.password_edit->placeholderText(),
              QString::fromUtf8("\xC5\x9E" "ifre belirlemek i\xC3\xA7in yaz\xC4\xB1n (Kald\xC4\xB1rmak i\xC3\xA7in silin)"));
    EXPECT_EQ(tab.export_profile_btn->text(), "Export Profile");
    // A widget placed in a layout becomes a child of the widget that carries the layout, so the
    // parent of the field is the group box.
    auto* group = qobject_cast<QGroupBox*>(tab.password_edit->parentWidget());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), "password_settings");  // read by key alone

    // The export button is alone on the second row, spanning the form.
    auto* form = qobject_cast<QFormLayout*>(tab.export_profile_btn->parentWidget()->layout());
    ASSERT_TRUE(form);
    ASSERT_EQ(form->rowCount(), 2);
    EXPECT_EQ(form->itemAt(1, QFormLayout::SpanningRole)->widget(), tab.export_profile_btn);
    // One click on each button and a count of one for each show that the two callbacks are neither
    // swapped nor connected twice.
    tab.change_profile_name_btn->click();
    tab.export_profile_btn->click();
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(exports, 1);
}

TEST_F(AccountTabsTest, ThePersonnelTabFillsItsListOnceAndWiresItsButtons) {
    std::vector<std::string> calls;
    StaffActions actions;
    // Refresh is handed the list itself to fill, while the other three actions take nothing.
    actions.refresh = [&](QListWidget& list) {
        calls.push_back("refresh");
        list.addItem("Manager (Admin)");
    };
    actions.add = [&] { calls.push_back("add"); };
    actions.edit = [&] { calls.push_back("edit"); };
    actions.remove = [&] { calls.push_back("delete"); };
    const PersonnelTab tab = keep(build_personnel_tab(*host, actions));
    // The row is there before any click, so the builder itself ran refresh.
    EXPECT_EQ(tab.emp_list->count(), 1);
    EXPECT_EQ(tab.staff_group->title(), "Staff Management (Personnel)");
    EXPECT_EQ(tab.add_staff_btn->text(), "Add Staff");
    EXPECT_EQ(tab.edit_staff_btn->text(), "Edit");
    EXPECT_EQ(tab.del_staff_btn->text(), "Delete");
    EXPECT_EQ(tab.del_staff_btn->objectName(), "dangerButton");
    // With this attribute Qt shows the tooltip even while the window is inactive.
    EXPECT_TRUE(tab.add_staff_btn->testAttribute(Qt::WA_AlwaysShowToolTips));
    tab.add_staff_btn->click();
    tab.edit_staff_btn->click();
    tab.del_staff_btn->click();
    // Refresh stands first and only once: the clicks do not refill the list, so an action that
    // changes the staff has to see to that itself.
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "add", "edit", "delete"}));
    EXPECT_EQ(host->icons_asked,
              (std::vector<std::string>{"SP_FileDialogNewFolder", "SP_FileDialogDetailedView", "SP_TrashIcon"}));
}

TEST_F(AccountTabsTest, TheUserTabShowsTheAccountWithItsFallbacks) {
    struct Case {
        const char* name;
        Map record;
        Map user;
        std::string username, email, phone;
    };
    // The user name is taken from customer_username, then from the signed-in user's username, then
    // "-". An empty customer_username counts as missing, so the third case shows "admin" and not a
    // blank. Email and phone fall straight back to "-", and a phone stored as a number is shown by
    // its digits.
    const Case cases[] = {
        {"no record", {}, Map{{"username", "kasa1"}}, "kasa1", "-", "-"},
        {"no record, no user name", {}, Map{{"role", "admin"}}, "-", "-", "-"},
        {"empty customer_username", Map{{"customer_username", ""}, {"customer_email", "a@b.test"}},
         Map{{"username", "admin"}}, "admin", "a@b.test", "-"},
        {"phone as a number", Map{{"customer_username", "altinevi"}, {"customer_phone", int64_t(5551234567)}},
         Map{{"username", "admin"}}, "altinevi", "-", "5551234567"},
    };
    for (const Case& c : cases) {
        // User and session are set before the build, which reads both.
        host->user_ = c.user;
        StoredAccount session(c.record);
        const UserTab tab = keep(build_user_tab(*host, session, [] {}));
        EXPECT_EQ(tab.current_username_display->text().toStdString(), c.username) << c.name;
        EXPECT_EQ(tab.current_email_display->text().toStdString(), c.email) << c.name;
        EXPECT_EQ(tab.current_phone_display->text().toStdString(), c.phone) << c.name;
        EXPECT_TRUE(tab.current_phone_display->isReadOnly());
    }
}

TEST_F(AccountTabsTest, LogOutKeepsItsTurkishTooltipInAnyLanguage) {
    // The literal is broken before the "c" because a hex escape takes in every hex digit that
    // follows, and "\xB1c" would be read as one escape.
    const QString tooltip = QString::fromUtf8(
        "Mevcut kullan\xC4\xB1" "c\xC4\xB1 oturumunu kapat\xC4\xB1r ve giri\xC5\x9F ekran\xC4\xB1na d\xC3\xB6ner.");
    int logouts = 0;
    // The first round has no translations and the second translates the caption. The caption
    // changes from "Log Out" to "Sign out", while the tooltip must stay the same in both.
    for (const Map& table : {Map{}, Map{{"log_out", "Sign out"}, {"active_session", "Session"}}}) {
        host->lang_ = config::SafeLangDict(table);
        StoredAccount session({});
        const UserTab tab = keep(build_user_tab(*host, session, [&] { ++logouts; }));
        EXPECT_EQ(tab.logout_user_btn->toolTip(), tooltip);
        EXPECT_EQ(tab.logout_user_btn->objectName(), "dangerButton");
        EXPECT_EQ(tab.logout_user_btn->text(), table.empty() ? "Log Out" : "Sign out");
        tab.logout_user_btn->click();
    }
    // The counter lives outside the loop: one click on each of the two tabs.
    EXPECT_EQ(logouts, 2);
}

}  // namespace
}  // namespace varnek::ui
