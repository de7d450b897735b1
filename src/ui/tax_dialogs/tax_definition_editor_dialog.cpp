/*
 * Builds a small form for one tax definition and turns its state back into a map. The constructor
 * fills the fields from the given record or leaves them at the defaults for a new one, and
 * get_data() reads them whenever it is called. Values without a field of their own, country and
 * active, travel through private members from the record to the result. OK and Cancel only close
 * the dialog.
 */
#include "ui/tax_dialogs/tax_definition_editor_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TaxDefinitionEditorDialog::TaxDefinitionEditorDialog(const std::optional<db::Record>& tax, QWidget* parent,
                                                     config::SafeLangDict lang_table)
    : QDialog(parent), lang(std::move(lang_table)) {
    // Reads the member `lang`, because the parameter has already been moved into it.
    auto t = [this](const char* key, const char* fallback) { return q(lang.text(key, fallback)); };
    setWindowTitle(tax ? t("edit_tax_def", "Edit Tax Definition") : t("tax_definition", "Tax Definition"));
    setMinimumWidth(350);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();

    name_edit = new QLineEdit(this);
    type_combo = new QComboBox(this);
    type_combo->addItem(t("tax_type_percent", "Percent (%)"));
    type_combo->addItem(t("tax_type_fixed", "Fixed Amount"));
    rate_spin = new QDoubleSpinBox(this);
    // The range must be set before the value: a QDoubleSpinBox stops at 99.99 by default and would
    // cut a fixed amount of 250.
    rate_spin->setRange(0, 999999999);
    rate_spin->setDecimals(2);

    if (tax) {
        name_edit->setText(q(tax->text("name")).trimmed());
        // Any other stored type is shown as percent, and get_data() then returns "percent" for it.
        if (tax->text("type") == "fixed") type_combo->setCurrentIndex(1);
        rate_spin->setValue(tax->real("rate"));
        // An edit changes name, type and rate only.
        country_ = tax->get("country");
        active_ = tax->get("active");
    } else {
        rate_spin->setValue(0.0);
    }

    form->addRow(t("tax_name", "Tax Name") + "*:", name_edit);
    form->addRow(t("type", "Type") + ":", type_combo);
    form->addRow(t("tax_value", "Value (Rate/Amount)") + ":", rate_spin);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

Map TaxDefinitionEditorDialog::get_data() const {
    return Map{{"name", name_edit->text().trimmed().toStdString()},
               {"type", type_combo->currentIndex() == 1 ? "fixed" : "percent"},
               {"rate", rate_spin->value()},
               {"country", country_},
               {"active", active_}};
}

}  // namespace varnek::ui
