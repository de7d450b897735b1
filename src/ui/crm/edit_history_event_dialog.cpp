/*
 * Turns one stored account line into an editable form and reads the corrected values back from it.
 * The constructor fills the widgets from the record and keeps a copy in event_, because the date
 * widget holds only a day and get_data() needs the stored time again. Both take that moment from
 * base_moment(). Nothing is stored here: the caller runs the dialog and fetches the result with
 * get_data().
 */
#include "ui/crm/edit_history_event_dialog.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <algorithm>

#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/number_text.h"
#include "modules/crm/ledger_description.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The amount as the field shows it: "." as the decimal mark, no thousands
// separator, a whole amount without decimals when two are shown.
std::string field_amount(double amount, int decimals) {
    std::string text = config::format_number(amount, decimals);
    // Only commas go, so a grouped text such as 1,234.50 becomes 1234.50, which the validator's
    // number format can take.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

}  // namespace

EditHistoryEventDialog::EditHistoryEventDialog(const db::Record& event, const config::SafeLangDict& lang,
                                               QWidget* parent)
    : QDialog(parent), event_(event) {
    setWindowTitle(q(lang.text("edit_transaction", "İşlemi Düzenle")));
    setMinimumWidth(400);
    auto* form = new QFormLayout(this);

    const DateTime base = base_moment();
    date_entry = new QDateEdit(QDate(base.date.year, base.date.month, base.date.day), this);
    date_entry->setCalendarPopup(true);
    date_entry->setDisplayFormat("dd.MM.yyyy");
    form->addRow(q(lang.text("date", "Tarih") + ":"), date_entry);

    description_entry = new QLineEdit(q(event.text("description")), this);
    form->addRow(q(lang.text("description", "Açıklama") + ":"), description_entry);

    // A line in a currency the list does not hold keeps it unless another
    // is chosen; its amounts may be quantities, so they take 3 decimals.
    const std::string currency = crm::normalize_text(event.get("currency"));
    const auto& supported = config::SUPPORTED_CURRENCIES();
    // An empty currency does not count as the line's own: it gets 2 decimals and, further down,
    // the first supported code.
    const bool own_currency =
        !currency.empty() && std::find(supported.begin(), supported.end(), currency) == supported.end();
    const int decimals = own_currency ? 3 : 2;

    auto* amount_row = new QHBoxLayout();
    amount_entry = new QLineEdit(this);
    auto* validator = new QDoubleValidator(0, 999999999, decimals, amount_entry);
    // The fixed locale keeps "." as the decimal mark on every system; under a Turkish locale the
    // prefilled 1234.50 would not validate.
    validator->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    amount_entry->setValidator(validator);
    const double debt = crm::safe_to_float(event.get("debt_original"), 0.0);
    const double credit = crm::safe_to_float(event.get("credit_original"), 0.0);
    // The first positive side wins: debt 0 and credit 250 show 250, and 0 is shown when neither is
    // positive. The side itself is not part of the result.
    const double amount = debt > 0 ? debt : credit > 0 ? credit : 0.0;
    amount_entry->setText(q(field_amount(amount, decimals)));
    currency_combo = new QComboBox(this);
    if (own_currency) currency_combo->addItem(q(currency));
    for (const std::string& code : supported) currency_combo->addItem(q(code));
    // findText() gives -1 for a currency not in the list, here an empty one, and index 0 then
    // stands in.
    const int current = currency_combo->findText(q(currency));
    currency_combo->setCurrentIndex(current >= 0 ? current : 0);
    amount_row->addWidget(amount_entry, 2);
    amount_row->addWidget(currency_combo, 1);
    form->addRow(q(lang.text("amount", "Tutar") + ":"), amount_row);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(description_entry, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(amount_entry, &QLineEdit::returnPressed, this, &QDialog::accept);
    form->addRow(buttons);
}

DateTime EditHistoryEventDialog::base_moment() const {
    const auto stored = config::parse_date_from_display(event_.get("event_date"));
    // With an unreadable date each call returns a new "now"; get_data() replaces its day, so only
    // the time of day comes from the later call.
    return stored ? *stored : DateTime::now();
}

crm::HistoryLineEdit EditHistoryEventDialog::get_data() const {
    DateTime moment = base_moment();
    const QDate picked = date_entry->date();
    // A line of the 3rd at 14:35 moved to the 5th becomes the 5th at 14:35. The dereference relies
    // on QDateEdit always holding a valid date.
    moment.date = *Date::from_ymd(picked.year(), picked.month(), picked.day());
    crm::HistoryLineEdit out;
    out.event_date = moment;
    out.description = description_entry->text().trimmed().toStdString();
    out.amount = number::cell_number(amount_entry->text().toStdString()).value_or(0.0);
    out.currency = currency_combo->currentText().toStdString();
    return out;
}

}  // namespace varnek::ui
