/*
 * Builds the form for correcting one money movement and turns its fields back into a record. The
 * constructor fills each widget from the record by key, and get_data reads the same widgets, so
 * the five keys that go in also come out, with date and amount now as text. The free helpers at
 * the top turn values into text and build the button box the constructor uses.
 */
#include "ui/dialogs/transactions/edit_transaction_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/number_text.h"

namespace varnek::ui {

namespace {

QString key_text(const config::SafeLangDict& lang, const std::string& key) {
    return QString::fromStdString(lang[key].to_text());
}

}  // namespace

std::string display_date_text(const Value& value) {
    // Dates and date-times both come out as day.month.year, so a time of day is dropped here. A
    // date held as text is passed on unchanged.
    if (value.is_date()) return value.as_date().format("%d.%m.%Y");
    if (value.is_datetime()) return value.as_datetime().format("%d.%m.%Y");
    return value.to_text();
}

QString two_decimals(const Value& amount) {
    // An amount that gives no number falls back to 0.0 and shows as "0.00"; 12.5 shows as "12.50".
    return QString::fromStdString(number::fixed(amount.to_number().value_or(0.0), 2));
}

QDialogButtonBox* ok_cancel_buttons(QDialog& dialog) {
    // The box is made without a parent. It gets one when the caller adds it to the dialog's
    // layout, so a caller must do that for Qt to delete it with the dialog.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    return box;
}

EditTransactionDialog::EditTransactionDialog(const Map& transaction, const config::SafeLangDict& texts,
                                             const std::vector<std::string>& supported_currencies, QWidget* parent)
    : QDialog(parent), lang(texts) {
    setWindowTitle(key_text(lang, "edit_transaction"));
    // Passing the dialog installs the layout on it, so the widgets made below without a parent
    // become its children once their rows are added.
    layout = new QFormLayout(this);

    date_entry = new QLineEdit(QString::fromStdString(display_date_text(transaction.get("transaction_date"))));
    transaction_type_combo = new QComboBox;
    transaction_type_combo->addItem(key_text(lang, "income"));
    transaction_type_combo->addItem(key_text(lang, "expense"));
    // The index relies on the order of the two addItem calls above. Any type other than exactly
    // "Income" selects the expense entry.
    transaction_type_combo->setCurrentIndex(transaction.get("transaction_type").to_text() == "Income" ? 0 : 1);
    amount_entry = new QLineEdit(two_decimals(transaction.get("original_amount")));
    currency_combo = new QComboBox;
    for (const std::string& code : supported_currencies) currency_combo->addItem(QString::fromStdString(code));
    // The match is whole and case-sensitive, so "usd" does not find "USD". Without a match the
    // combo keeps the item it shows after filling.
    const int found = currency_combo->findText(QString::fromStdString(transaction.get("currency").to_text()),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) currency_combo->setCurrentIndex(found);
    description_entry = new QLineEdit(QString::fromStdString(transaction.get("description").to_text()));
    buttons = ok_cancel_buttons(*this);

    layout->addRow(key_text(lang, "date") + " (DD.MM.YYYY):", date_entry);
    layout->addRow(key_text(lang, "transaction_type"), transaction_type_combo);
    auto* amount_row = new QHBoxLayout;
    amount_row->addWidget(amount_entry);
    amount_row->addWidget(currency_combo);
    layout->addRow(key_text(lang, "amount") + ":", amount_row);
    layout->addRow(key_text(lang, "description"), description_entry);
    layout->addRow(buttons);
}

Map EditTransactionDialog::get_data() const {
    // The direction is recognised by its shown word, so it must be compared with the same language
    // texts that filled the combo. The record gets the fixed English word whatever the language.
    const bool income = transaction_type_combo->currentText() == key_text(lang, "income");
    return Map{{"transaction_date", date_entry->text().toStdString()},
               {"transaction_type", income ? "Income" : "Expense"},
               {"original_amount", amount_entry->text().toStdString()},
               {"currency", currency_combo->currentText().toStdString()},
               {"description", description_entry->text().toStdString()}};
}

}  // namespace varnek::ui
