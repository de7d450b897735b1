#pragma once
// The dialog that corrects one scheduled transaction still to be carried
// out: due date, direction, amount with currency, description and the
// account it will be booked on. It writes nothing; its data is none when
// the amount does not read or no account is chosen.

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/value.h"

class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLineEdit;

namespace varnek::ui {

// One account the dialog offers: its label ("<kind text> - <name>"), its
// kind ("cash" or "card") and its id.
struct ScheduledAccountChoice {
    std::string label;
    std::string kind;
    std::string id;
};

class EditScheduledTransactionDialog : public QDialog {
    Q_OBJECT
public:
    // `transaction` is the plan's record (due_date, transaction_type,
    // amount, currency, description, target).
    EditScheduledTransactionDialog(const Map& transaction, const config::SafeLangDict& lang,
                                   const std::vector<ScheduledAccountChoice>& accounts, QWidget* parent = nullptr);

    // due_date ("dd.MM.yyyy"), transaction_type, amount (a number),
    // currency, description (trimmed), target (the account id), in this
    // order; none for an amount that does not read or no account.
    std::optional<Map> get_data() const;

    config::SafeLangDict lang;
    QPointer<QDateEdit> st_due_date;
    QPointer<QComboBox> st_type_combo;
    QPointer<QLineEdit> st_amount_entry;
    QPointer<QComboBox> st_currency_combo;
    QPointer<QLineEdit> st_description_entry;
    QPointer<QComboBox> st_target_account_combo;
    QPointer<QDialogButtonBox> buttons;
};

}  // namespace varnek::ui
