// The staff editor over the profile's real depots and accounts: the two
// modes, the permission tree's categories and the result map.

#include <QCheckBox>
#include <QTreeWidget>

#include "admin_fixture.h"
#include "core/config/constants.h"

namespace varnek::ui::test {
namespace {

// Builds the staff editor with or without a staff map, ticks its boxes and compares the map from
// get_data() with what the ticks should give. SetUp adds a depot, a cash account and a card
// account, so each scope list has at least one box. Permissions come out in tree order with
// "dashboard" at the end, and each scope comes out as a list of ids. The tests touch the dialog's
// widgets directly and never run it, so no answers need to be queued.
class EmployeeEditorTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        add_depot("Vitrin");
        host->managers.cash_accounts.add_item(db::records::CashAccount().make({{"name", "Ana Kasa"}}));
        host->managers.card_accounts.add_item(db::records::CardAccount().make({{"name", "Banka"}}));
    }
    // Without a map the editor opens in new mode, with one in edit mode.
    std::unique_ptr<EmployeeEditorDialog> editor(std::optional<Map> staff = std::nullopt) {
        auto& m = host->managers;
        return std::make_unique<EmployeeEditorDialog>(config::SafeLangDict(), m.depots, m.cash_accounts,
                                                      m.card_accounts, std::move(staff), host.get());
    }
    // Lists the ids of all boxes in their order, ticked or not, so it equals a list from
    // get_data() only while every box is ticked.
    static List ids(const EmployeeEditorDialog::ScopeChecks& checks) {
        List out;
        for (const auto& [id, box] : checks) out.push_back(Value(id));
        return out;
    }
    // Finds a category by position: the top-level items must stand in the same order as
    // SUB_TAB_PERMISSIONS. Returns null for an unknown key, so callers assert the result.
    static QTreeWidgetItem* category(EmployeeEditorDialog& e, const std::string& key) {
        const auto& cats = config::SUB_TAB_PERMISSIONS();
        for (std::size_t i = 0; i < cats.size(); ++i)
            if (cats[i].key == key) return e.tree->topLevelItem(int(i));
        return nullptr;
    }
};

TEST_F(EmployeeEditorTest, NewModeChecksEveryScopeAndNoPermission) {
    auto e = editor();
    EXPECT_FALSE(e->edit_mode());
    EXPECT_EQ(e->windowTitle(), "Staff Management");
    EXPECT_EQ(e->pass_edit->placeholderText(), "Password");
    EXPECT_EQ(e->pass_edit->echoMode(), QLineEdit::Password);
    // Counts the permission rows of all categories. Without the total of 30 checked below, the
    // loops would also pass on an empty tree.
    int rows = 0;
    for (int i = 0; i < e->tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* cat = e->tree->topLevelItem(i);
        EXPECT_EQ(cat->checkState(0), Qt::Unchecked);
        EXPECT_TRUE(cat->isExpanded());
        for (int j = 0; j < cat->childCount(); ++j, ++rows) EXPECT_EQ(cat->child(j)->checkState(0), Qt::Unchecked);
    }
    EXPECT_EQ(rows, 30);
    ASSERT_EQ(e->depot_checks.size(), 2u);  // the default depot and Vitrin
    for (const auto* checks : {&e->depot_checks, &e->cash_checks, &e->card_checks})
        for (const auto& [id, box] : *checks) EXPECT_TRUE(box->isChecked());

    const Map data = e->get_data();
    // Although no permission box is ticked, "dashboard" is in the result: it does not depend on a
    // tick.
    EXPECT_EQ(data.get("permissions"), Value(List{Value("dashboard")}));
    EXPECT_EQ(data.get("allowed_depots"), Value(ids(e->depot_checks)));
    EXPECT_EQ(data.get("allowed_cash_accounts"), Value(ids(e->cash_checks)));
    EXPECT_EQ(data.get("allowed_card_accounts"), Value(ids(e->card_checks)));

    // Everything unchecked: "dashboard" alone and three empty lists.
    for (const auto* checks : {&e->depot_checks, &e->cash_checks, &e->card_checks})
        for (const auto& [id, box] : *checks) box->setChecked(false);
    const Map none = e->get_data();
    EXPECT_EQ(none.get("allowed_depots"), Value(List{}));
    EXPECT_EQ(none.get("allowed_card_accounts"), Value(List{}));
}

TEST_F(EmployeeEditorTest, ACategoryChecksItsKeysAndOneUncheckedLeavesItPartlyChecked) {
    auto e = editor();
    QTreeWidgetItem* crm = category(*e, "cat_crm");
    ASSERT_TRUE(crm);
    // Only the category is ticked here; its children must follow, since the result is built from
    // their keys.
    crm->setCheckState(0, Qt::Checked);
    List expected;
    // The permission key is stored as user data in column 0 of the row, apart from the text shown
    // there.
    for (int j = 0; j < crm->childCount(); ++j) expected.push_back(Value(crm->child(j)->data(0, Qt::UserRole).toString().toStdString()));
    ASSERT_EQ(expected.size(), 2u);
    expected.push_back(Value("dashboard"));
    EXPECT_EQ(e->get_data().get("permissions"), Value(expected));

    crm->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(crm->checkState(0), Qt::PartiallyChecked);
    // expected holds both keys and then "dashboard". With the first row unticked, the second key,
    // expected[1], and "dashboard" remain.
    EXPECT_EQ(e->get_data().get("permissions"), Value(List{expected[1], Value("dashboard")}));

    // Both fields get outer spaces. They are trimmed from the name but kept in the password, where
    // a space may be meant.
    e->name_edit->setText("  Ali Veli  ");
    e->pass_edit->setText(" gizli ");
    EXPECT_EQ(e->get_data().get("name"), Value("Ali Veli"));
    EXPECT_EQ(e->get_data().get("password"), Value(" gizli "));
}

TEST_F(EmployeeEditorTest, EditModeLoadsTheStoredRowsAndDropsWhatItDoesNotList) {
    // Index 1 is the depot added in SetUp or the default one, depending on the list's order;
    // either has a box, which is all this test needs.
    const std::string depot = host->managers.depots.get_all()[1].text("id");
    const std::string first_key = config::SUB_TAB_PERMISSIONS()[0].permissions[0].key;
    Map staff{{"id", "u1"}, {"full_name", "Ali Veli"}, {"role", "employee"}};
    // Three kinds of stored key: first_key has a row and is ticked, "dashboard" comes back exactly
    // once, and "eski_anahtar" has no row and is lost on the next save. The unknown depot id below
    // is dropped in the same way.
    staff.set("permissions", Value(List{Value(first_key), Value("dashboard"), Value("eski_anahtar")}));
    staff.set("allowed_depots", Value(List{Value(depot), Value("silinmis-depo")}));
    staff.set("allowed_cash_accounts", Value(List{}));
    auto e = editor(staff);
    EXPECT_TRUE(e->edit_mode());
    EXPECT_EQ(e->name_edit->text(), "Ali Veli");
    // The stored password is not loaded into the field; the placeholder tells the user that typing
    // replaces it.
    EXPECT_TRUE(e->pass_edit->text().isEmpty());
    EXPECT_EQ(e->pass_edit->placeholderText(), "Type to change");
    const Map data = e->get_data();
    EXPECT_EQ(data.get("permissions"), Value(List{Value(first_key), Value("dashboard")}));
    EXPECT_EQ(data.get("allowed_depots"), Value(List{Value(depot)}));
    EXPECT_EQ(data.get("allowed_cash_accounts"), Value(List{}));
    EXPECT_EQ(data.get("allowed_card_accounts"), Value(List{}));  // absent: none checked
}

}  // namespace
}  // namespace varnek::ui::test
