#pragma once
// The dialog that corrects one booked money movement of a cash or card
// account: its date, direction, amount with currency and description. It
// hands what stands in the fields back as texts and checks nothing; the
// opener reads the amount and stores the change.

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/value.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;

namespace varnek::ui {

class EditTransactionDialog : public QDialog {
    Q_OBJECT
public:
    // `transaction` is the movement's record (transaction_date,
    // transaction_type, original_amount, currency, description).
    EditTransactionDialog(const Map& transaction, const config::SafeLangDict& lang,
                          const std::vector<std::string>& supported_currencies, QWidget* parent = nullptr);

    // transaction_date, transaction_type ("Income" or "Expense"),
    // original_amount (as typed), currency, description (as typed), in
    // this order.
    Map get_data() const;

    config::SafeLangDict lang;
    QPointer<QFormLayout> layout;
    QPointer<QLineEdit> date_entry;
    QPointer<QComboBox> transaction_type_combo;
    QPointer<QLineEdit> amount_entry;
    QPointer<QComboBox> currency_combo;
    QPointer<QLineEdit> description_entry;
    QPointer<QDialogButtonBox> buttons;
};

// The date of a record as the screens show it: a date as "%d.%m.%Y", any
// other value as its text.
std::string display_date_text(const Value& value);
// An amount with two decimals, a point and no grouping ("12.50").
QString two_decimals(const Value& amount);
// OK and Cancel closing the dialog as accepted or rejected, OK the default
// button (Enter in a line edit accepts).
QDialogButtonBox* ok_cancel_buttons(QDialog& dialog);

}  // namespace varnek::ui
