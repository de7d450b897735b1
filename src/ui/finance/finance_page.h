#pragma once
// The money category: cash and card accounts with their transaction lists, daily income and expense,
// transfers, currency exchange, the live rates and the scheduled transactions.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <QPointer>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class FinancePage : public QTabWidget {
    Q_OBJECT
public:
    explicit FinancePage(QWidget* parent = nullptr);

    static const PageFields<FinancePage>& fields();

    QPointer<QComboBox> cash_account_selector_combo;
    QPointer<QComboBox> card_account_selector_combo;
    QPointer<QComboBox> daily_income_currency;
    QPointer<QComboBox> daily_expense_currency;
    QPointer<QComboBox> daily_income_dest_account_combo;
    QPointer<QComboBox> daily_expense_source_account_combo;
    QPointer<QComboBox> st_target_account_combo;
    QPointer<QComboBox> st_person_combo;
    QPointer<QComboBox> exchange_source_account_combo;
    QPointer<QComboBox> exchange_dest_account_combo;
    QPointer<QComboBox> transfer_source_combo;
    QPointer<QComboBox> transfer_dest_combo;
    QPointer<QComboBox> transfer_currency_combo;
    QPointer<QComboBox> exchange_sold_currency;
    QPointer<QComboBox> exchange_bought_currency;
    QPointer<QComboBox> quick_acc_account_combo;
    QPointer<QWidget> edit_cash_account_btn;
    QPointer<QWidget> delete_cash_account_btn;
    QPointer<QWidget> edit_card_account_btn;
    QPointer<QWidget> delete_card_account_btn;
    // The movement buttons under each account's list.
    QPointer<QWidget> cash_edit_btn;
    QPointer<QWidget> cash_delete_btn;
    QPointer<QWidget> card_edit_btn;
    QPointer<QWidget> card_delete_btn;
    QPointer<QWidget> st_edit_btn;
    QPointer<QWidget> st_delete_btn;
    QPointer<QWidget> st_complete_btn;
    QPointer<QWidget> cash_summary_widget;
    QPointer<QWidget> card_summary_widget;
    QPointer<QWidget> cash_summary_box;
    QPointer<QWidget> card_summary_box;
    QPointer<QTableWidget> cash_transaction_table;
    QPointer<QTableWidget> card_transaction_table;
    QPointer<QTableWidget> rates_table;
    QPointer<QTableWidget> scheduled_transactions_table;
    QPointer<QLineEdit> daily_income_amount;
    QPointer<QLineEdit> daily_expense_amount;
    QPointer<QLineEdit> daily_income_desc;
    QPointer<QLineEdit> daily_expense_desc;
    QPointer<QLineEdit> transfer_amount_entry;
    QPointer<QLineEdit> transfer_desc_entry;
    QPointer<QLineEdit> exchange_sold_amount;
    QPointer<QLineEdit> exchange_bought_amount;
    QPointer<QLabel> rates_last_updated_label;
    // The scheduled transactions' entry form.
    QPointer<QDateEdit> st_due_date;
    QPointer<QComboBox> st_type_combo;
    QPointer<QLineEdit> st_amount_entry;
    QPointer<QComboBox> st_currency_combo;
    QPointer<QLineEdit> st_description_entry;
};

}  // namespace varnek::ui
