// The Security, Personnel and User sub-tabs inside the settings page on the
// fake host: the widgets the window reads by name, the staff list filled
// once after the page holds it, the buttons running the window's steps,
// and the account record read through the session factory.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "settings_fixture.h"

namespace varnek::ui::test {
namespace {

using AccountTabsInPage = SettingsTest;

// The stored record has a user name and an email but no phone, so one build covers both shown
// values and the "-" that stands for a missing one.
TEST_F(AccountTabsInPage, TheWindowFindsEveryWidgetByItsNameOnItsSubTab) {
    account_record = Map{{"customer_username", "altinevi"}, {"customer_email", "info@altinevi.test"}};
    SettingsPage& p = build();
    struct Named {
        const char* name;
        QWidget* widget;
        int tab;
    };
    // Each row pairs a name with the page's own pointer and the index of the sub-tab that must
    // contain it: 2 for Security, 3 for User, 7 for Personnel. The staff list is there twice
    // because it must be found under both "emp_list" and "staff_list".
    const Named named[] = {
        {"profile_name_display", p.profile_name_display, 2}, {"password_edit", p.password_edit, 2},
        {"current_username_display", p.current_username_display, 3},
        {"current_email_display", p.current_email_display, 3},
        {"current_phone_display", p.current_phone_display, 3}, {"logout_user_btn", p.logout_user_btn, 3},
        {"staff_group", p.staff_group, 7},  {"emp_list", p.emp_list, 7},
        {"staff_list", p.emp_list, 7},      {"add_staff_btn", p.add_staff_btn, 7},
        {"edit_staff_btn", p.edit_staff_btn, 7}, {"del_staff_btn", p.del_staff_btn, 7},
    };
    for (const Named& n : named) {
        // Stops at a null pointer first, since two nulls would pass as equal in the next check.
        ASSERT_TRUE(n.widget) << n.name;
        EXPECT_EQ(host->widget(n.name), n.widget) << n.name;
        EXPECT_TRUE(tabs().widget(n.tab)->isAncestorOf(n.widget)) << n.name;
    }
    EXPECT_EQ(p.profile_name_display->text().toStdString(), profile_name_);
    EXPECT_EQ(p.current_username_display->text(), "altinevi");
    EXPECT_EQ(p.current_email_display->text(), "info@altinevi.test");
    EXPECT_EQ(p.current_phone_display->text(), "-");
}

TEST_F(AccountTabsInPage, TheStaffListIsFilledOnceWhileThePageHoldsIt) {
    std::vector<QWidget*> list_at_refresh;
    // Set before build(), because the step runs while the page is being built. It looks the list
    // up by name at that moment, so the recorded pointer tells whether the list was already
    // registered.
    host->page_set.provide(Step::refresh_employee_list, [&](const List&) {
        list_at_refresh.push_back(host->widget("emp_list"));
        if (auto* list = qobject_cast<QListWidget*>(host->widget("emp_list"))) list->addItem("Yönetici (Yönetici)");
    });
    SettingsPage& p = build();
    ASSERT_EQ(list_at_refresh.size(), 1u);
    EXPECT_EQ(list_at_refresh[0], p.emp_list.data());
    EXPECT_EQ(p.emp_list->count(), 1);
}

TEST_F(AccountTabsInPage, TheButtonsRunTheWindowsStepsAndAFailureIsShown) {
    for (Step s : {Step::change_profile_name, Step::export_current_profile, Step::add_employee, Step::edit_employee,
                   Step::delete_employee, Step::logout_current_user})
        record(s);
    SettingsPage& p = build();
    QWidget* security = tabs().widget(2);
    // Finds a button by its caption within one sub-tab and gives null when none matches, which is
    // why both lookups are asserted before the clicks.
    auto button = [&](QWidget* tab, const QString& caption) -> QPushButton* {
        for (auto* b : tab->findChildren<QPushButton*>())
            if (b->text() == caption) return b;
        return nullptr;
    };
    ASSERT_TRUE(button(security, "Change Profile Name"));
    ASSERT_TRUE(button(security, "Export Profile"));
    button(security, "Change Profile Name")->click();
    button(security, "Export Profile")->click();
    p.add_staff_btn->click();
    p.edit_staff_btn->click();
    p.del_staff_btn->click();
    p.logout_user_btn->click();
    // The names stand in click order, one for each click.
    EXPECT_EQ(steps, (std::vector<std::string>{"_change_profile_name", "admin_manager._export_current_profile",
                                               "admin_manager._add_employee", "admin_manager._edit_employee",
                                               "admin_manager._delete_employee", "_logout_current_user"}));
    // No box for steps that return normally, so the single box counted further down can only come
    // from the failing step.
    EXPECT_TRUE(prompter.shown.empty());

    // Replaces the step after the page is built, and the same button then runs the new one: the
    // step is looked up at the click, not bound at build time. The exception's text becomes the
    // text of the box.
    host->page_set.provide(Step::logout_current_user, [](const List&) { throw std::runtime_error("bağlantı yok"); });
    p.logout_user_btn->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "bağlantı yok");
}

}  // namespace
}  // namespace varnek::ui::test
