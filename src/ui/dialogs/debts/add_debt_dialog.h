#pragma once
// The form of a new open debt between the shop and one person: a
// receivable or a payable, in money (amount, currency and the cash or card
// account the money passes through) or in goods (product, quantity, depot
// and whether the goods move now). It writes nothing: its opener books the
// map get_data() returns.
//
// OK is refused with a message, and the form stays open with what was
// typed, while the amount or quantity is missing or not above 0, no
// account is offered in money mode, or no depot in goods mode.

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace varnek::ui {

class AddDebtDialog : public QDialog {
    Q_OBJECT
public:
    // `record_type` "Receivable" or "Payable"; the accounts are records
    // with id and name; `parent` is the main window, where the account
    // page's cash switch is read.
    AddDebtDialog(std::string record_type, const std::string& person_name, const config::SafeLangDict& lang,
                  const std::vector<std::string>& product_names, const std::vector<std::string>& depot_names,
                  const std::vector<db::Record>& cash_accounts, const std::vector<db::Record>& card_accounts,
                  QWidget* parent = nullptr);

    // transaction_date, due_date ("" without one), description, debt_type,
    // then for "Cash" amount, currency, source_type, source_id and
    // affect_cash, for "Product" quantity, product_type, depot_name and
    // affect_stock; none when the entries cannot be used (a missing depot
    // is told in a box).
    std::optional<Map> get_data();
    void _toggle_debt_type_widgets(bool is_cash);
    // Whether the main window's affect_cash_checkbox is ticked; true
    // without one.
    bool _get_main_affect_cash_value() const;

    void accept() override;

    std::string record_type;
    config::SafeLangDict lang;
    QWidget* main_app = nullptr;

    QPointer<QDateEdit> date_entry;
    QPointer<QCheckBox> due_date_checkbox;
    QPointer<QDateEdit> due_date_entry;
    QPointer<QLineEdit> description_entry;
    QPointer<QRadioButton> type_cash_radio;
    QPointer<QRadioButton> type_product_radio;
    QPointer<QWidget> cash_widgets;
    QPointer<QLabel> amount_label;
    QPointer<QLineEdit> cash_amount_entry;
    QPointer<QComboBox> cash_currency_combo;
    QPointer<QLabel> source_label;
    QPointer<QComboBox> source_combo;
    QPointer<QWidget> product_widgets;
    QPointer<QLabel> product_type_label;
    QPointer<QComboBox> product_combo;
    QPointer<QLabel> product_quantity_label;
    QPointer<QLineEdit> product_quantity_entry;
    QPointer<QLabel> product_depot_label;
    QPointer<QComboBox> product_depot_combo;
    QPointer<QCheckBox> affect_stock_checkbox;
    QPointer<QDialogButtonBox> buttons;

private:
    // What keeps the entries from being used, as a box text; "" when they
    // can be.
    std::string entry_problem() const;
    void warn(const std::string& text);
};

}  // namespace varnek::ui
