// The tax definition editor and the tax selection dialog, driven offscreen
// through their own buttons and check boxes.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "core/db/records.h"
#include "ui/tax_dialogs/tax_definition_editor_dialog.h"
#include "ui/tax_dialogs/tax_selection_dialog.h"

namespace varnek::ui {
namespace {

// Drives the tax definition editor and the tax selection dialog through their own widgets and
// checks what they show and what they give back. Test records are built from the TaxDefinition
// record type, handed to a dialog, and the dialog is closed by a button press, either directly or
// from a timer that fires inside exec(). The editor's data can be read before or after closing,
// while the selection dialog gives its result from the OK press on.
db::Record tax(const std::string& id, const std::string& name, double rate, const std::string& type,
               bool active = true, Value country = Value()) {
    return db::records::TaxDefinition().make(
        {{"id", id}, {"name", name}, {"rate", rate}, {"type", type}, {"active", active}, {"country", country}});
}

// Needs a dialog with a button box that holds the wanted button. click() runs the connected slots
// before it returns, so result() can be checked on the next line, even for a dialog that was not
// shown.
void press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Reads the label column from top to bottom. The form must have a QLabel in that column for each
// row, since neither the item nor the cast is checked.
std::vector<std::string> form_labels(QDialog& dialog) {
    std::vector<std::string> labels;
    auto* form = dialog.findChild<QFormLayout*>();
    for (int row = 0; row < form->rowCount(); ++row)
        labels.push_back(
            qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text().toStdString());
    return labels;
}

TEST(TaxDefinitionEditor, NewDefinitionWithDefaultTexts) {
    TaxDefinitionEditorDialog dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Tax Definition");
    EXPECT_EQ(form_labels(dialog), (std::vector<std::string>{"Tax Name*:", "Type:", "Value (Rate/Amount):"}));
    EXPECT_EQ(dialog.type_combo->itemText(0).toStdString(), "Percent (%)");
    EXPECT_EQ(dialog.type_combo->itemText(1).toStdString(), "Fixed Amount");
    EXPECT_GE(dialog.minimumWidth(), 350);

    // exec() blocks in its own event loop, so the press is queued beforehand and the zero timer
    // fires once that loop runs. Without it the test would wait for ever.
    QTimer::singleShot(0, &dialog, [&] { press(dialog, QDialogButtonBox::Ok); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // An empty name is accepted here. With no record given, the country starts as TR and the
    // active flag as true.
    EXPECT_EQ(dialog.get_data(), (Map{{"name", ""}, {"type", "percent"}, {"rate", 0.0},
                                      {"country", "TR"}, {"active", true}}));
}

TEST(TaxDefinitionEditor, TextsFromTheLanguageTable) {
    config::SafeLangDict lang(Map{{"edit_tax_def", "Vergi Düzenle"}, {"tax_name", "Vergi Adı"},
                                  {"tax_type_fixed", "Sabit Tutar"}});
    TaxDefinitionEditorDialog dialog(tax("t1", "Harç", 5, "fixed"), nullptr, lang);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Vergi Düzenle");
    // The star and the colon are added by the dialog: "Vergi Adı" in the table becomes "Vergi
    // Adı*:".
    EXPECT_EQ(form_labels(dialog).front(), "Vergi Adı*:");
    EXPECT_EQ(dialog.type_combo->currentText().toStdString(), "Sabit Tutar");
}

TEST(TaxDefinitionEditor, EditingKeepsActiveFlagAndCountry) {
    // The form has no row for country or active flag, so both must pass from the record to
    // get_data() unseen. The rate goes through a spin box with two decimals: 1.2345 is shown as
    // 1.23 and also comes back as 1.23, so the finer digits are lost on editing.
    TaxDefinitionEditorDialog dialog(tax("t1", "  Damga  ", 1.2345, "fixed", false, "DE"));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Edit Tax Definition");
    EXPECT_EQ(dialog.name_edit->text().toStdString(), "Damga");
    EXPECT_EQ(dialog.type_combo->currentIndex(), 1);
    EXPECT_EQ(dialog.rate_spin->text().toStdString(), "1.23");
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_data(), (Map{{"name", "Damga"}, {"type", "fixed"}, {"rate", 1.23},
                                      {"country", "DE"}, {"active", false}}));
}

TEST(TaxDefinitionEditor, UnknownTypeAndNegativeRate) {
    // A type the combo does not know falls back to the first entry, percent, and a rate below zero
    // is raised to the lower limit: -4 becomes 0.0.
    TaxDefinitionEditorDialog dialog(tax("t1", "X", -4, "other"));
    EXPECT_EQ(dialog.type_combo->currentIndex(), 0);
    const Map data = dialog.get_data();
    EXPECT_EQ(data.get("type").as_string(), "percent");
    EXPECT_EQ(data.get("rate").as_double(), 0.0);
    press(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Turns a list row into its text plus a tick mark, so one comparison covers order, wording and
// check states.
std::vector<std::string> rows(const TaxSelectionDialog& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.list_widget->count(); ++i)
        out.push_back(d.list_widget->item(i)->text().toStdString() +
                      (d.list_widget->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]"));
    return out;
}

TEST(TaxSelection, ListsActiveDefinitionsAndTicksThePreselected) {
    std::vector<db::Record> taxes = {tax("a", "KDV", 20, "percent"), tax("b", "ÖTV", 18, "percent"),
                                     tax("c", "Harç", 12.5, "fixed"), tax("d", "Eski", 1, "percent", false)};
    // Of the four preselected ids, "d" is inactive and "nope" matches no definition, so neither
    // adds a row or an error. The order of the ids has no effect on the rows.
    TaxSelectionDialog dialog(taxes, {"c", "b", "d", "nope"});
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Uygulanacak Vergileri Seç");
    EXPECT_EQ(dialog.findChild<QLabel*>()->text().toStdString(), "Listeden uygulanacak vergileri işaretleyiniz:");
    // Percent rates get a leading sign and one decimal, 20 giving "%20.0"; a fixed amount is
    // marked "(Sabit)" instead.
    EXPECT_EQ(rows(dialog), (std::vector<std::string>{"KDV (%20.0) [ ]", "ÖTV (%18.0) [x]", "Harç (12.5 (Sabit)) [x]"}));

    // Unticks "Harç", which was preselected, so the result must follow the current ticks: "b"
    // alone is left.
    dialog.list_widget->item(2)->setCheckState(Qt::Unchecked);
    QTimer::singleShot(0, &dialog, [&] { press(dialog, QDialogButtonBox::Ok); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // A chosen tax is given with four keys; the active flag and the country are not passed on.
    EXPECT_EQ(dialog.get_selected_taxes(),
              (List{Map{{"id", "b"}, {"name", "ÖTV"}, {"rate", 18.0}, {"type", "percent"}}}));
}

TEST(TaxSelection, ResultInListOrderNotSelectionOrder) {
    // The ids are given as b, a while the definitions stand as a, b; the first tax in the result
    // must be "a".
    TaxSelectionDialog dialog({tax("a", "A", 1, "percent"), tax("b", "B", 2, "fixed")}, {"b", "a"});
    press(dialog, QDialogButtonBox::Ok);
    ASSERT_EQ(dialog.get_selected_taxes().size(), 2u);
    EXPECT_EQ(dialog.get_selected_taxes()[0].as_map().get("id").as_string(), "a");
}

TEST(TaxSelection, OnlyInactiveOrCancelGivesNothing) {
    // Preselecting an inactive tax does not bring it back: the list is empty, and OK still accepts
    // with an empty result.
    TaxSelectionDialog inactive({tax("a", "A", 1, "percent", false)}, {"a"});
    EXPECT_EQ(inactive.list_widget->count(), 0);
    press(inactive, QDialogButtonBox::Ok);
    EXPECT_EQ(inactive.result(), QDialog::Accepted);
    EXPECT_TRUE(inactive.get_selected_taxes().empty());

    TaxSelectionDialog cancelled({tax("a", "A", 1, "percent")});
    // The box is ticked before Cancel, so the empty result shows that ticks count once OK has been
    // pressed and not before.
    cancelled.list_widget->item(0)->setCheckState(Qt::Checked);
    press(cancelled, QDialogButtonBox::Cancel);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_TRUE(cancelled.get_selected_taxes().empty());
}

}  // namespace
}  // namespace varnek::ui
