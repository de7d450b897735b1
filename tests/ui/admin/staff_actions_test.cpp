// Adding, editing and deleting staff against the real server: the rows of
// users, user_permissions and user_access_scopes, the derived user names,
// the guard of a profile without an admin password, and the boxes.

#include <QRegularExpression>
#include <QTreeWidget>

#include "admin_fixture.h"

namespace varnek::ui::test {
namespace {

// Each test calls the admin screen's add, edit or delete handler directly, then reads the outcome
// back from the database, from the boxes the prompter recorded and from the calls the window
// recorded. Replies are queued before the handler runs, because it asks for them while it is
// working. Tests that add staff call lock() first: without a profile password the add handler
// stops at a box and opens no editor. Edit and delete work on the row that staff_list() selected.
class StaffActionsTest : public AdminTest {
protected:
    void lock() { repo().set_profile_password("patron"); }

    // Adds a staff member through the editor; returns the new user row.
    std::optional<Row> add(const std::string& name, const std::string& password = "s1",
                           std::function<void(EmployeeEditorDialog&)> more = nullptr) {
        // The lambda takes copies, so it does not depend on this call's parameters. `more` runs
        // after the name and password are filled in and can still change them; the default nullptr
        // makes an empty function, which is skipped.
        answer_editor([=](EmployeeEditorDialog& e) {
            e.name_edit->setText(QString::fromStdString(name));
            e.pass_edit->setText(QString::fromStdString(password));
            if (more) more(e);
        });
        // The editor is itself recorded as a shown box, so a good add leaves two new entries, the
        // editor and the success text. Comparing with the count from before keeps an earlier add's
        // success box from being taken for this one.
        const std::size_t before = prompter.shown.size();
        admin->_add_employee();
        if (prompter.shown.size() <= before || prompter.shown.back().text != "Calisan eklendi.") return std::nullopt;
        const Rows users = db().fetch_all(
            "SELECT * FROM users WHERE profile_id = %s AND role = 'employee' ORDER BY created_at DESC, username DESC",
            {profile_});
        // The name is compared as well because other staff share the table, and is_deleted because
        // a deleted namesake keeps its row. With several live namesakes any one of them may come
        // back, so callers that need them all use usernames_of().
        for (const Row& u : users)
            if (u.get("full_name").to_text() == name && u.get("is_deleted").to_text() == "0") return u;
        return std::nullopt;
    }
    // Deleted rows are included and the order is left open, so callers sort or swap the result
    // before they index it.
    std::vector<std::string> usernames_of(const std::string& full_name) {
        std::vector<std::string> out;
        for (const Row& r : db().fetch_all("SELECT username FROM users WHERE profile_id = %s AND full_name = %s",
                                           {profile_, full_name}))
            out.push_back(r.get("username").to_text());
        return out;
    }
    // Gives an empty string when the profile has no admin row.
    std::string admin_id() {
        for (const Row& u : repo().get_all_users())
            if (u.get("role").to_text() == "admin") return u.get("id").to_text();
        return {};
    }
    // The table name is joined into the SQL because a placeholder can stand only for a value;
    // callers pass literals. COUNT yields a row even when nothing matches, and a count that is not
    // a number turns into -1, which fails a comparison with 0.
    int rows_of(const char* table, const std::string& user_id) {
        return int(db().fetch_one(std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE user_id = %s", {user_id})
                       ->get("n")
                       .to_number()
                       .value_or(-1));
    }
};

TEST_F(StaffActionsTest, WithoutAdminPasswordAddShowsTheBlockedBoxAndItsButtonOpensSecurity) {
    // -1 is the index of neither button, so the box closes without an action and the window
    // records no call. The 0 queued further down is the index of the first button.
    prompter.clicks.push_back(-1);
    admin->_add_employee();
    ASSERT_EQ(prompter.shown.size(), 1u);  // no editor
    EXPECT_EQ(prompter.shown[0].kind, "choice");
    EXPECT_EQ(prompter.shown[0].title, "Blocked");
    EXPECT_EQ(prompter.shown[0].text,
              "This profile has no admin password set.\nYou must set a profile password before adding staff.");
    ASSERT_EQ(prompter.button_sets.back().size(), 2u);
    EXPECT_EQ(prompter.button_sets.back()[0].text, "Open Profile Security Settings");
    EXPECT_EQ(prompter.button_sets.back()[1].text, "OK");
    EXPECT_TRUE(window.calls.empty());

    prompter.clicks.push_back(0);
    admin->_add_employee();
    EXPECT_EQ(window.calls, std::vector<std::string>{"_open_profile_security_settings"});
    // Opening the settings sets no password by itself; the check turns true only once lock() has
    // stored one.
    EXPECT_FALSE(admin->has_admin_password());
    lock();
    EXPECT_TRUE(admin->has_admin_password());
}

TEST_F(StaffActionsTest, AddWritesTheUserWithItsPermissionsAndScopes) {
    lock();
    add_depot("Vitrin");
    add_depot("Kasa Arkasi");
    const auto user = add("Ali Veli", "s1", [](EmployeeEditorDialog& e) {
        // Ticking the category grants both keys below it. Dashboard comes on top even with nothing
        // ticked, as the edit test shows, so the count below is 2 + 1 = 3.
        e.tree->topLevelItem(3)->setCheckState(0, Qt::Checked);  // cat_crm: both keys
        // Setting each box from the comparison also unticks the other depot, so the result does
        // not depend on how the editor first shows them.
        for (auto& [id, box] : e.depot_checks) box->setChecked(box->text() == "Vitrin");
    });
    ASSERT_TRUE(user);
    EXPECT_EQ(user->get("username").to_text(), "aliveli");
    EXPECT_EQ(user->get("role").to_text(), "employee");
    const std::string id = user->get("id").to_text();
    EXPECT_TRUE(repo().verify_credentials(id, "s1"));
    EXPECT_EQ(repo().get_user_permissions(id).size(), 3u);  // the two crm keys and dashboard
    const auto depots = repo().get_access_scopes(id, auth::kScopeDepot);
    ASSERT_EQ(depots.size(), 1u);
    // The scope row holds the depot's id, so the name has to be looked up to prove that the right
    // box was stored.
    EXPECT_EQ(host->managers.depots.find_by_id(depots[0])->text("name"), "Vitrin");
    EXPECT_EQ(window.calls, std::vector<std::string>{"refresh_staff_list"});
    EXPECT_GT(queued("users"), 0);
}

TEST_F(StaffActionsTest, DerivedUserNamesTakeAFreshSuffixAndReuseADeletedOne) {
    lock();
    ASSERT_TRUE(add("Ali Veli"));
    ASSERT_TRUE(add("Ali Veli"));
    ASSERT_TRUE(add("Ali Veli"));
    auto names = usernames_of("Ali Veli");
    ASSERT_EQ(names.size(), 3u);
    // A string sorts before any longer one that starts with it, so the bare name comes first and
    // the two suffixed ones follow.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names[0], "aliveli");
    // The four hex digits differ from run to run, so only their shape is checked; the anchors rule
    // out anything before or after.
    const QRegularExpression suffixed("^aliveli_[0-9a-f]{4}$");
    EXPECT_TRUE(suffixed.match(QString::fromStdString(names[1])).hasMatch()) << names[1];
    EXPECT_TRUE(suffixed.match(QString::fromStdString(names[2])).hasMatch()) << names[2];

    // A name with capitals and blanks; a deleted user's name is free again.
    const auto ayse = add("Ay\xC5\x9F" "e  Demir");
    ASSERT_TRUE(ayse);
    // Both blanks are dropped and the capitals lowered. The literal is split because a hex escape
    // swallows every hex digit after it, and the `e` would count as one.
    EXPECT_EQ(ayse->get("username").to_text(), "ay\xC5\x9F" "edemir");
    repo().delete_user(ayse->get("id").to_text());
    const auto again = add("Ay\xC5\x9F" "e  Demir");
    ASSERT_TRUE(again);
    // The second add gets the bare name without a suffix, and add() skips deleted rows, so this is
    // a new user and not the old one.
    EXPECT_EQ(again->get("username").to_text(), "ay\xC5\x9F" "edemir");
}

TEST_F(StaffActionsTest, ALongNameIsCutToTheColumnWithItsSuffix) {
    lock();
    // Sixty characters are ten more than the user name holds, so the first add is cut to 50. The
    // second must also fit its suffix: 45 characters, the underscore and four digits make 50
    // again.
    const std::string long_name(60, 'x');
    ASSERT_TRUE(add(long_name));
    ASSERT_TRUE(add(long_name));
    auto names = usernames_of(long_name);
    ASSERT_EQ(names.size(), 2u);
    // The query gives no order, so the name with the underscore is moved to the second place
    // before the checks.
    if (names[0].find('_') != std::string::npos) std::swap(names[0], names[1]);
    EXPECT_EQ(names[0], std::string(50, 'x'));
    EXPECT_EQ(names[1].size(), 50u);
    // The first 46 characters are the 45 kept ones and the underscore; the last four are the
    // changing suffix and are left out.
    EXPECT_EQ(names[1].substr(0, 46), std::string(45, 'x') + "_");
}

TEST_F(StaffActionsTest, AddRefusesAMissingNameOrPasswordAndACancelChangesNothing) {
    lock();
    // Three blanks count as a missing name, so the name is judged after trimming.
    const std::pair<const char*, const char*> cases[] = {{"Ali", ""}, {"   ", "s1"}, {"", ""}};
    for (const auto& [name, password] : cases) {
        // Emptied for each case, so that entry 0 is this case's editor and entry 1 its warning.
        prompter.shown.clear();
        answer_editor([=](EmployeeEditorDialog& e) {
            e.name_edit->setText(name);
            e.pass_edit->setText(password);
        });
        admin->_add_employee();
        ASSERT_EQ(prompter.shown.size(), 2u) << name;
        EXPECT_EQ(prompter.shown[1].kind, "warning");
        EXPECT_EQ(prompter.shown[1].title, "Hata");
        EXPECT_EQ(prompter.shown[1].text, "Isim ve Sifre zorunludur.");
    }
    prompter.shown.clear();
    answer_editor(nullptr, /*accept=*/false);
    admin->_add_employee();
    EXPECT_EQ(prompter.shown.size(), 1u);  // the editor only
    // The one user left is the profile's admin: neither the three refusals nor the cancel wrote a
    // row.
    EXPECT_EQ(repo().get_all_users(false).size(), 1u);
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(StaffActionsTest, EditChangesTheNameAndRightsAndKeepsAnUntypedPassword) {
    lock();
    const auto user = add("Ali Veli", "s1", [](EmployeeEditorDialog& e) {
        // Gives the user rights beyond dashboard, so that the edit below has something to take
        // away.
        e.tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    });
    ASSERT_TRUE(user);
    const std::string id = user->get("id").to_text();
    // Selects the user for the edit handler. The boxes and calls left by the add are then cleared,
    // so the later checks see the edit alone.
    staff_list(id);
    prompter.shown.clear();
    window.calls.clear();
    // These checks run while the handler has the editor open, which is the only time its prefilled
    // fields can be seen. The password field is left empty on purpose: that must keep the old
    // password.
    answer_editor([](EmployeeEditorDialog& e) {
        EXPECT_TRUE(e.edit_mode());
        EXPECT_EQ(e.name_edit->text(), "Ali Veli");
        EXPECT_EQ(e.pass_edit->placeholderText(), "Type to change");
        EXPECT_EQ(e.tree->topLevelItem(0)->checkState(0), Qt::Checked);
        e.name_edit->setText("Ali Can");
        for (int i = 0; i < e.tree->topLevelItemCount(); ++i) e.tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    });
    admin->_edit_employee();
    EXPECT_EQ(prompter.shown.back().text, "Calisan guncellendi.");
    const auto after = repo().get_user_by_id(id);
    EXPECT_EQ(after->get("full_name").to_text(), "Ali Can");
    // The user name is derived when the user is added and does not follow a later change of the
    // full name.
    EXPECT_EQ(after->get("username").to_text(), "aliveli");
    EXPECT_EQ(repo().get_user_permissions(id), std::vector<std::string>{"dashboard"});
    EXPECT_TRUE(repo().verify_credentials(id, "s1"));
    EXPECT_EQ(window.calls, std::vector<std::string>{"refresh_staff_list"});

    // A typed password replaces the old one.
    answer_editor([](EmployeeEditorDialog& e) { e.pass_edit->setText("yeni"); });
    admin->_edit_employee();
    EXPECT_TRUE(repo().verify_credentials(id, "yeni"));
    EXPECT_FALSE(repo().verify_credentials(id, "s1"));
}

TEST_F(StaffActionsTest, AnAdminsNewPasswordBecomesTheProfilePasswordSoTheAdminCanStillLogIn) {
    lock();
    const std::string id = admin_id();
    staff_list(id);
    answer_editor([](EmployeeEditorDialog& e) { e.pass_edit->setText("yenipatron"); });
    admin->_edit_employee();
    EXPECT_EQ(prompter.shown.back().text, "Calisan guncellendi.");
    auto r = repo();
    EXPECT_TRUE(r.verify_credentials(id, "yenipatron"));
    EXPECT_TRUE(r.verify_profile_password("yenipatron"));
    EXPECT_FALSE(r.verify_profile_password("patron"));
    // The new password has to arrive in three places: the admin's own credentials, the profile
    // password and this setting, which must hold the same hash as the profile.
    EXPECT_EQ(host->managers.settings.get_setting("password_hash").to_text(), r.get_profile_password_state().hash);
}

TEST_F(StaffActionsTest, DeleteRefusesTheAdminAfterTheQuestionAndSoftDeletesStaff) {
    lock();
    const auto user = add("Ali Veli", "s1", [](EmployeeEditorDialog& e) {
        // Creates permission rows, so that finding none after the delete means they were removed.
        e.tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    });
    ASSERT_TRUE(user);
    const std::string id = user->get("id").to_text();

    staff_list(admin_id());
    prompter.shown.clear();
    // The question is answered Yes and the admin is still refused, so the refusal comes from the
    // role and not from the answer.
    prompter.answers.push_back(true);
    admin->_delete_employee();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].kind, "question");
    EXPECT_EQ(prompter.shown[0].title, "Sil");
    EXPECT_EQ(prompter.shown[0].text, "Calisani silmek istediginize emin misiniz?");
    EXPECT_EQ(prompter.shown[1].text, "Admin hesabi silinemez.");
    EXPECT_TRUE(repo().get_user_by_id(admin_id()));

    staff_list(id);
    prompter.shown.clear();
    prompter.answers.push_back(false);  // No keeps the user
    admin->_delete_employee();
    EXPECT_TRUE(repo().get_user_by_id(id));

    prompter.answers.push_back(true);
    window.calls.clear();
    admin->_delete_employee();
    EXPECT_EQ(prompter.shown.back().text, "Calisan silindi.");
    EXPECT_FALSE(repo().get_user_by_id(id));
    // The repository no longer returns the user, so the row is read directly: it stays in the
    // table, marked deleted and inactive, while its permission rows are gone.
    const auto row = db().fetch_one("SELECT is_deleted, is_active FROM users WHERE id = %s", {id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("is_deleted").to_text(), "1");
    EXPECT_EQ(row->get("is_active").to_text(), "0");
    EXPECT_EQ(rows_of("user_permissions", id), 0);
    EXPECT_EQ(rows_of("user_access_scopes", id), 0);
    EXPECT_EQ(window.calls, std::vector<std::string>{"refresh_staff_list"});
}

TEST_F(StaffActionsTest, EditAndDeleteWithoutASelectionDoNothing) {
    lock();
    // Called without an id, so no row is selected. No answer is queued either, since both handlers
    // must return before they ask anything.
    staff_list();
    admin->_edit_employee();
    admin->_delete_employee();
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(StaffActionsTest, AStaffUserIsRefusedEveryAction) {
    lock();
    // The profile is locked and a row is selected, so only the role of the signed-in user can
    // cause the refusals. Three calls must give exactly three boxes, with no editor or question
    // among them.
    host->user_ = Map{{"username", "ali"}, {"role", "employee"}};
    staff_list(admin_id());
    admin->_add_employee();
    admin->_edit_employee();
    admin->_delete_employee();
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (const auto& box : prompter.shown) {
        EXPECT_EQ(box.kind, "critical");
        EXPECT_EQ(box.title, "Yetki Hatas\xC4\xB1");
        EXPECT_EQ(box.text, "Bu i\xC5\x9Flem i\xC3\xA7in y\xC3\xB6netici yetkisi gerekir.");
    }
    EXPECT_EQ(repo().get_all_users(false).size(), 1u);
}

}  // namespace
}  // namespace varnek::ui::test
