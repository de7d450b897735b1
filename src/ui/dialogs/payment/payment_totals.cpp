// The table of parts, the paid and remaining figures, the proposed next
// amount, the result handed to the caller and the closing checks.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "modules/cash/currency_manager.h"
#include "ui/dialogs/payment/amount_text.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/prompter.h"

namespace varnek::ui::payment {

namespace {

QTableWidgetItem* cell(const std::string& text) { return new QTableWidgetItem(QString::fromStdString(text)); }


}  // namespace

// Summed afresh from `payments` on every call, so there is no stored total to keep in step when
// parts are added or removed.
double PaymentDialog::paid_total() const {
    double paid = 0;
    for (const auto& part : payments) paid += _get_payment_applied_amount(part);
    return paid;
}

// Rebuilds every row, so that a row's number is also its part's index in `payments`. Call it after
// each change to that list.
void PaymentDialog::_update_payments_table() {
    payments_table->setRowCount(static_cast<int>(payments.size()));
    for (int row = 0; row < static_cast<int>(payments.size()); ++row) {
        const Map& part = payments[row].as_map();
        const bool product = part.get("method_type").to_text() == "product";
        const std::string detail = part.contains("display_detail") ? part.get("display_detail").to_text() : "-";
        // "amount" holds a quantity of goods for a product and money in the part's own currency
        // otherwise, hence three decimals or two. Column 3 shows the value in the display
        // currency.
        const double amount = part.get("amount").to_number().value_or(0.0);
        const std::string quantity = product ? grouped_text(amount, 3) + " "
                                             : grouped_text(amount, 2) + " " +
                                                   part.get("currency").to_text();
        // The table owns the items and the button given to it and deletes those they replace.
        payments_table->setItem(row, 0, cell(part.get("account_name").to_text()));
        payments_table->setItem(row, 1, cell(detail));
        payments_table->setItem(row, 2, cell(quantity));
        payments_table->setItem(row, 3,
                                cell(grouped_text(_get_payment_applied_amount(payments[row]), 2) + " " +
                                     display_currency));
        auto* remove = new QPushButton(QString::fromStdString(lang["delete"].to_text()));
        remove->setObjectName("dangerButton");
        // Push buttons in a dialog are auto-default in Qt, so without this the Enter key could
        // remove a part.
        remove->setAutoDefault(false);
        // The row is captured by value and holds only until the list changes: after row 1 of 0 to
        // 2 is removed, the old row 2 must get a button for 1.
        connect(remove, &QPushButton::clicked, this, [this, row] { _remove_payment_part(row); });
        payments_table->setCellWidget(row, 4, remove);
    }
}

void PaymentDialog::_remove_payment_part(int row) {
    if (row < 0 || row >= static_cast<int>(payments.size())) return;
    payments.erase(payments.begin() + row);
    _update_payments_table();
    _update_totals();
    _auto_fill_remaining();
}

void PaymentDialog::_update_totals() {
    const double paid = paid_total();
    double remaining = total_amount - paid;
    // Credit hides only a shortfall. An overpayment stays negative: 120 paid of 100 leaves -20.
    if (credit_checkbox->isChecked() && remaining > 0) remaining = 0;
    paid_amount_label->setText(QString::fromStdString(bold_amount(paid)));
    remaining_amount_label->setText(QString::fromStdString(bold_amount(remaining)));
}

// Unlike the figure on the label this is never negative, so an overpayment proposes no further
// amount.
double PaymentDialog::_calculate_remaining() const {
    const double remaining = std::max(0.0, total_amount - paid_total());
    return credit_checkbox->isChecked() ? 0.0 : remaining;
}

void PaymentDialog::_auto_fill_remaining() {
    const double remaining = _calculate_remaining();
    const std::string currency = _get_selected_cash_currency();
    // The remainder is in the display currency, but the entry expects the selected cash currency.
    const double converted = _convert_between_currencies(Value(remaining), Value(display_currency), Value(currency));
    // With nothing left to pay, the entry keeps its text and the focus does not move.
    if (converted <= 0) return;
    cash_amount_entry->setText(QString::fromStdString(fixed_text(converted, 2)));
    cash_amount_entry->setFocus();
    cash_amount_entry->selectAll();
}

// Works on a copy, so repeated calls do not pile up credit parts. With 60 paid of 100 and the box
// ticked, the copy gains a credit part of 40 in the display currency.
List PaymentDialog::get_payment_breakdown() const {
    List result = payments;
    if (credit_checkbox->isChecked()) {
        const double remaining = total_amount - paid_total();
        if (remaining > CREDIT_PART_THRESHOLD)
            result.push_back(Value(Map{{"method_type", Value("On Credit")}, {"amount_base", Value(remaining)}}));
    }
    return result;
}

// Overpayment is refused even with credit ticked. A shortfall is refused only without credit: 60
// of 100 closes the dialog when the box is ticked and keeps it open otherwise.
void PaymentDialog::accept() {
    const double paid = paid_total();
    const std::string title = lang["warning"].to_text();
    if (paid > total_amount + PAYMENT_TOTAL_TOLERANCE) {
        app_prompter().warning(this, title, lang["payment_exceeds_total"].to_text());
        return;
    }
    if (!credit_checkbox->isChecked() && tolerance::money_differs(paid, total_amount)) {
        app_prompter().warning(this, title,
                               "ödenen tutar toplamla eşleşmiyor. Lütfen 'Kalanı Veresiye Ekle' kutusunu "
                               "işaretleyin veya ödemeyi tamamlayın.");
        return;
    }
    QDialog::accept();
}

}  // namespace varnek::ui::payment
