#pragma once
// The form that corrects one debt record: its dates, its description and,
// for a money debt, its amount and currency. Once anything was paid of it
// the form says so in red and locks the amount and currency. It writes
// nothing: the opener stores the map get_data() returns.

#include <QDialog>
#include <QPointer>
#include <optional>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace varnek::ui {

class EditDebtDialog : public QDialog {
    Q_OBJECT
public:
    EditDebtDialog(const db::Record& debt_record, const config::SafeLangDict& lang, QWidget* parent = nullptr);

    // transaction_date, due_date ("" without one) and description, then
    // original_amount and currency for a money debt whose amount is not
    // locked; none after a warning when the amount does not read.
    std::optional<Map> get_data();

    // Whether anything was paid of the record.
    bool has_payments() const;

    config::SafeLangDict lang;
    db::Record debt_record;

    QPointer<QDateEdit> date_entry;
    QPointer<QCheckBox> due_date_checkbox;
    QPointer<QDateEdit> due_date_entry;
    QPointer<QLineEdit> description_entry;
    QPointer<QLineEdit> amount_entry;
    QPointer<QComboBox> currency_combo;
    QPointer<QHBoxLayout> amount_layout;
    QPointer<QLabel> warning_label;
    QPointer<QDialogButtonBox> buttons;
};

}  // namespace varnek::ui
