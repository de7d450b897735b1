/*
 * Fills a form from one debt record and collects the corrected values into a map. The constructor
 * works on its own copy of the record and decides what can be edited: a debt that is not "Cash"
 * has its amount fields hidden, and a cash debt with payments has them disabled. get_data depends
 * on that state and leaves a hidden or locked amount out of the map.
 */
#include "ui/dialogs/debts/edit_debt_dialog.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "modules/crm/ledger_description.h"
#include "ui/dialogs/debts/debt_dialog_fields.h"
#include "ui/dialogs/transactions/edit_transaction_dialog.h"
#include "ui/finance/lang_text.h"
#include "ui/prompter.h"

namespace varnek::ui {

using debts::key_text;

namespace {

// Sets the field to a day.month.year text; one that does not read leaves
// the field as it is.
bool set_date(QDateEdit* field, const std::string& text) {
    const QDate date = QDate::fromString(QString::fromStdString(text), "dd.MM.yyyy");
    // An empty text also gives an invalid date, so it ends here and the field keeps its day.
    if (!date.isValid()) return false;
    field->setDate(date);
    return true;
}

}  // namespace

EditDebtDialog::EditDebtDialog(const db::Record& record, const config::SafeLangDict& texts, QWidget* parent)
    : QDialog(parent), lang(texts), debt_record(record) {
    setWindowTitle(key_text(lang, "edit_debt_record"));
    setMinimumWidth(420);
    auto* layout = new QFormLayout(this);
    const bool cash = debt_record.text("debt_type") == "Cash";

    date_entry = debts::date_field(this);
    set_date(date_entry, debt_record.text("transaction_date"));
    layout->addRow(key_text(lang, "date") + ":", date_entry);

    // Ticking the box of a record without a due date offers the same
    // default as a new record, never a day long past.
    layout->addRow(debts::due_date_row(due_date_checkbox, due_date_entry, lang, this));
    if (!debt_record.text("due_date").empty()) {
        set_date(due_date_entry, debt_record.text("due_date"));
        // The tick fires the toggle connected in due_date_row, which enables the field.
        due_date_checkbox->setChecked(true);
    }

    description_entry = new QLineEdit(QString::fromStdString(debt_record.text("description")), this);
    layout->addRow(key_text(lang, "description") + ":", description_entry);

    amount_entry = debts::number_field(2, this);
    // Shown with two decimals to match the field's validator, so 12.5 appears as 12.50.
    amount_entry->setText(QString::fromStdString(
        number::fixed(crm::safe_to_float(debt_record.get("original_amount"), 0.0), 2)));
    currency_combo = new QComboBox(this);
    for (const auto& code : config::SUPPORTED_CURRENCIES()) currency_combo->addItem(QString::fromStdString(code));
    // findText returns -1 for a currency outside the list. max turns that into 0, so the first
    // currency is selected instead of none.
    currency_combo->setCurrentIndex(std::max(0, currency_combo->findText(QString::fromStdString(debt_record.text("currency")))));
    amount_layout = new QHBoxLayout;
    amount_layout->addWidget(amount_entry, 1);
    amount_layout->addWidget(currency_combo);
    if (cash) {
        layout->addRow(key_text(lang, "amount"), amount_layout);
    } else {
        // A goods debt keeps the fields, out of sight.
        auto* holder = new QWidget(this);
        // Setting the layout makes the holder the parent of both fields, so hiding it hides them
        // while amount_entry and currency_combo stay valid.
        holder->setLayout(amount_layout);
        holder->hide();
    }

    if (has_payments()) {
        warning_label = new QLabel(key_text(lang, "edit_record_warning"), this);
        warning_label->setStyleSheet("color: red;");
        warning_label->setWordWrap(true);
        layout->addRow(warning_label);
        // The warning appears for goods debts too, but there is a visible amount to lock only for
        // money.
        if (cash) {
            // The disabled state is more than appearance: get_data reads it as the lock, so
            // enabling this field again would put the amount back into the map.
            amount_entry->setEnabled(false);
            currency_combo->setEnabled(false);
        }
    }

    buttons = ok_cancel_buttons(*this);
    buttons->setParent(this);
    layout->addRow(buttons);

    // setTabOrder needs both widgets in one window, so the chain is built after everything is
    // placed. Each call puts its second widget behind its first, so the pairs run from front to
    // back. A goods debt leaves out the hidden amount fields.
    setTabOrder(date_entry, due_date_checkbox);
    setTabOrder(due_date_checkbox, due_date_entry);
    setTabOrder(due_date_entry, description_entry);
    if (cash) {
        setTabOrder(description_entry, amount_entry);
        setTabOrder(amount_entry, currency_combo);
        setTabOrder(currency_combo, buttons);
    } else {
        setTabOrder(description_entry, buttons);
    }
}

bool EditDebtDialog::has_payments() const {
    // Either figure above 0 is enough, whatever the kind of debt.
    return crm::safe_to_float(debt_record.get("paid_amount_base"), 0.0) > 0 ||
           crm::safe_to_float(debt_record.get("paid_quantity"), 0.0) > 0;
}

std::optional<Map> EditDebtDialog::get_data() {
    Map data{{"transaction_date", debts::date_text(date_entry)},
             {"due_date", debts::due_date_text(due_date_checkbox, due_date_entry)},
             {"description", description_entry->text().trimmed().toStdString()}};
    // isEnabled is also false while a parent is disabled, so calling this on a disabled dialog
    // would drop the amount.
    if (debt_record.text("debt_type") == "Cash" && amount_entry->isEnabled()) {
        const auto amount = debts::typed_number(amount_entry->text());
        if (!amount) {
            app_prompter().warning(this, finance::tr(lang, "warning"), finance::tr(lang, "invalid_amount"));
            return std::nullopt;
        }
        data.set("original_amount", *amount);
        data.set("currency", currency_combo->currentText().toStdString());
    }
    return data;
}

}  // namespace varnek::ui
