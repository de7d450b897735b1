// The tax profile dialogs: what they show for a new and an existing
// profile and what they give after OK.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "core/db/records.h"
#include "ui/tax_dialogs/tax_profile_dialogs.h"

namespace varnek::ui {
namespace {

// Checks the tax profile editor, which gives a name and a description, and the items dialog, which
// offers tax definitions as table rows and gives the ticked ones. The tests set the widgets
// directly, press a button and compare the returned data. Items the profile already holds are
// passed in keyed by tax id and set the starting state of their rows; get_items() reads the
// widgets at the moment of the call, before or after OK.
db::Record tax(const std::string& id, const std::string& name, double rate, const std::string& type,
               bool active = true) {
    return db::records::TaxDefinition().make(
        {{"id", id}, {"name", name}, {"rate", rate}, {"type", type}, {"active", active}});
}

// Looks the button box up by type. The click is handled at once, so no event loop or visible
// dialog is needed.
void press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

TEST(TaxProfileEditor, NewAndExistingProfiles) {
    TaxProfileEditorDialog fresh;
    EXPECT_EQ(fresh.windowTitle().toStdString(), "Tax Profile");
    // The outer spaces are typed to show that the name comes back trimmed.
    fresh.name_edit->setText("  Perakende  ");
    fresh.description_edit->setPlainText("Mağaza satışları");
    press(fresh, QDialogButtonBox::Ok);
    EXPECT_EQ(fresh.result(), QDialog::Accepted);
    EXPECT_EQ(fresh.get_data(), (Map{{"name", "Perakende"}, {"description", "Mağaza satışları"}}));

    const db::Record existing =
        db::records::TaxProfile().make({{"name", "Toptan"}, {"description", "Kuyumculara"}});
    // With an existing profile the title is looked up under edit_tax_profile.
    TaxProfileEditorDialog edit(existing, nullptr, config::SafeLangDict(Map{{"edit_tax_profile", "Profili Düzenle"}}));
    EXPECT_EQ(edit.windowTitle().toStdString(), "Profili Düzenle");
    EXPECT_EQ(edit.get_data(), (Map{{"name", "Toptan"}, {"description", "Kuyumculara"}}));
    press(edit, QDialogButtonBox::Cancel);
    EXPECT_EQ(edit.result(), QDialog::Rejected);
}

TEST(TaxProfileItems, RowsStartFromTheHeldItemsAndGiveTheTickedOnesInListOrder) {
    const db::Record profile = db::records::TaxProfile().make({{"name", "Perakende"}});
    // The key "b" ties this entry to the second definition, so row 1 starts ticked with priority 3
    // and its default box off. "a" and "c" have no entry and start unticked.
    const Map held{{"b", Map{{"priority", 3}, {"enabled_by_default", false}}}};
    TaxProfileItemsDialog dialog(profile,
                                 {tax("a", "KDV", 20, "percent"), tax("b", "Damga", 50, "fixed"),
                                  tax("c", "Eski", 1, "percent", false)},
                                 held);
    ASSERT_EQ(dialog.table->rowCount(), 3) << "inactive definitions are offered too";
    // Whole rates lose their decimals here: 20 gives "%20", and a fixed 50 gives "50 Sabit".
    EXPECT_EQ(dialog.table->item(0, 1)->text().toStdString(), "KDV (%20)");
    EXPECT_EQ(dialog.table->item(1, 1)->text().toStdString(), "Damga (50 Sabit)");
    // Columns 0, 2 and 3 hold real widgets while column 1 is a plain text item. The lambdas look
    // the widget up on each call, and a cast to the wrong type would give null.
    auto chosen = [&](int row) { return qobject_cast<QCheckBox*>(dialog.table->cellWidget(row, 0)); };
    auto priority = [&](int row) { return qobject_cast<QSpinBox*>(dialog.table->cellWidget(row, 2)); };
    auto by_default = [&](int row) { return qobject_cast<QCheckBox*>(dialog.table->cellWidget(row, 3)); };
    EXPECT_FALSE(chosen(0)->isChecked());
    EXPECT_TRUE(chosen(1)->isChecked());
    EXPECT_EQ(priority(1)->value(), 3);
    EXPECT_FALSE(by_default(1)->isChecked());
    EXPECT_TRUE(by_default(0)->isChecked()) << "a tax not held starts as applied by default";
    // Row 0 has its default box on yet is left out: the tick in column 0 alone decides whether a
    // tax is given.
    EXPECT_EQ(dialog.get_items(), (List{Map{{"tax_id", "b"}, {"priority", 3}, {"enabled_by_default", false}}}));

    // Row 0 now joins the result ahead of "b". Its default box was not touched, so its starting
    // value true is what comes back.
    chosen(0)->setChecked(true);
    priority(0)->setValue(1);
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_items(), (List{Map{{"tax_id", "a"}, {"priority", 1}, {"enabled_by_default", true}},
                                        Map{{"tax_id", "b"}, {"priority", 3}, {"enabled_by_default", false}}}));

    // The dialog is already accepted at this point, but the boxes are read again on the call, so
    // clearing them still changes the result.
    chosen(0)->setChecked(false);
    chosen(1)->setChecked(false);
    EXPECT_EQ(dialog.get_items(), List{}) << "nothing ticked is an empty selection, not a cancel";
}

}  // namespace
}  // namespace varnek::ui
