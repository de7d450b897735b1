/*
 * Provides the forms for a tax profile's own fields and for the taxes assigned to it. Each
 * constructor loads the given data into widgets, and the getter of the same dialog reads those
 * widgets back after the user is done. In the tax table, a row number links the cell widgets to
 * the id stored at the same position in tax_ids_, so rows must keep the order in which they were
 * built. Both dialogs share one OK and Cancel box that closes them without any checks.
 */
#include "ui/tax_dialogs/tax_profile_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/config/formats.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Column positions used both to fill the table and to read it back. They must agree with the order
// of the header labels and with the column count given to the table.
enum Column { CHOSEN, TAX, PRIORITY, BY_DEFAULT };

QDialogButtonBox* ok_cancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// "KDV (%20)" for a percent tax, "Damga (50 Sabit)" for a fixed one.
std::string tax_label(const db::Record& tax) {
    const std::string rate = config::format_number(tax.get("rate"));
    // Any type other than "percent" is labelled as a fixed amount.
    const bool percent = tax.text("type") == "percent";
    return tax.text("name") + " (" + (percent ? "%" + rate : rate + " Sabit") + ")";
}

}  // namespace

TaxProfileEditorDialog::TaxProfileEditorDialog(const std::optional<db::Record>& profile, QWidget* parent,
                                               config::SafeLangDict lang)
    : QDialog(parent) {
    auto t = [&](const char* key, const char* fallback) { return q(lang.text(key, fallback)); };
    setWindowTitle(profile ? t("edit_tax_profile", "Edit Tax Profile") : t("tax_profile", "Tax Profile"));
    setMinimumWidth(350);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    name_edit = new QLineEdit(this);
    // Set before the text, so a longer stored name is cut to 120 characters when loaded.
    name_edit->setMaxLength(120);
    description_edit = new QPlainTextEdit(this);
    if (profile) {
        name_edit->setText(q(profile->text("name")));
        description_edit->setPlainText(q(profile->text("description")));
    }
    form->addRow(t("profile_name", "Profile Name") + "*:", name_edit);
    form->addRow(t("description", "Description") + ":", description_edit);
    layout->addLayout(form);
    layout->addWidget(ok_cancel(this));
}

// Only the name is trimmed; the description keeps its blanks and line breaks.
Map TaxProfileEditorDialog::get_data() const {
    return Map{{"name", name_edit->text().trimmed().toStdString()},
               {"description", description_edit->toPlainText().toStdString()}};
}

TaxProfileItemsDialog::TaxProfileItemsDialog(const db::Record& profile, const std::vector<db::Record>& taxes,
                                             const Map& existing_items_by_tax_id, QWidget* parent,
                                             config::SafeLangDict lang)
    : QDialog(parent) {
    auto t = [&](const char* key, const char* fallback) { return q(lang.text(key, fallback)); };
    setWindowTitle(t("tax_profile_taxes", "Taxes of the Profile") + ": " + q(profile.text("name")));
    setMinimumSize(480, 320);
    auto* layout = new QVBoxLayout(this);
    table = new QTableWidget(int(taxes.size()), 4, this);
    table->setHorizontalHeaderLabels({t("select", "Select"), t("tax_name", "Tax Name"), t("priority", "Priority"),
                                      t("enabled_by_default", "Applied by Default")});
    // The tax name takes up the width that the other columns leave.
    table->horizontalHeader()->setSectionResizeMode(TAX, QHeaderView::Stretch);
    table->verticalHeader()->setVisible(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < int(taxes.size()); ++row) {
        const db::Record& tax = taxes[std::size_t(row)];
        const std::string id = tax.text("id");
        // Entry n belongs to table row n. Sorting the table or removing rows would pair the ticks
        // with the wrong ids.
        tax_ids_.push_back(id);
        const Value& existing = existing_items_by_tax_id.get(id);
        // Only a map counts as an assignment. Otherwise the row starts unticked, with priority 0
        // and "applied by default" ticked, ready for a tax being added.
        const bool held = existing.is_map();

        auto* chosen = new QCheckBox(table);
        chosen->setChecked(held);
        table->setCellWidget(row, CHOSEN, chosen);
        auto* name = new QTableWidgetItem(q(tax_label(tax)));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, TAX, name);
        auto* priority = new QSpinBox(table);
        // The range comes first because a QSpinBox stops at 99 by default and would cut a stored
        // 250. A value outside the range is moved to the nearest limit, so 1200 shows as 999.
        priority->setRange(0, 999);
        priority->setValue(held ? int(existing.as_map().get("priority").to_number().value_or(0)) : 0);
        table->setCellWidget(row, PRIORITY, priority);
        auto* by_default = new QCheckBox(table);
        // A tax the profile holds shows its stored flag; one it does not hold starts as true.
        by_default->setChecked(!held || existing.as_map().get("enabled_by_default").truthy());
        table->setCellWidget(row, BY_DEFAULT, by_default);
    }
    layout->addWidget(table);
    layout->addWidget(ok_cancel(this));
}

List TaxProfileItemsDialog::get_items() const {
    List items;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The casts rely on the constructor having put a check box or spin box in these cells of
        // each row. Priority and default flag of an unticked row are ignored, even if they were
        // changed.
        if (!qobject_cast<QCheckBox*>(table->cellWidget(row, CHOSEN))->isChecked()) continue;
        items.push_back(Map{{"tax_id", tax_ids_[std::size_t(row)]},
                            {"priority", qobject_cast<QSpinBox*>(table->cellWidget(row, PRIORITY))->value()},
                            {"enabled_by_default",
                             qobject_cast<QCheckBox*>(table->cellWidget(row, BY_DEFAULT))->isChecked()}});
    }
    return items;
}

}  // namespace varnek::ui
