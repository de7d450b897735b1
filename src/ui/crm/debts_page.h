#pragma once
// The debts page: a person filter, the receivables and payables tables
// with their open-balance summaries, the settlement, correction and
// deletion of the selected debt of each table, and the quick payment that
// spreads one collection or payment over the chosen person's open money
// debts.
//
// A selected money debt is settled through the payment dialog in cash and
// card parts; a goods debt either by a money equivalent the same way or by
// moving the goods (pieces through the gold entry dialog). Each settlement
// is one service call in one transaction; the page asks the questions
// first and then refreshes the money, account and dashboard views.
//
// The page keeps its widgets under the names the debt operations and the
// window's debt button rules read (receivables_table, payables_table, the
// quick_acc_* fields, ...); each table row carries its record id as the
// user data of column 0. It holds no SQL: it reads its fields, calls the
// debt services and shows the answer.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db/record.h"
#include "core/value.h"
#include "modules/crm/debt_settlement.h"
#include "ui/dialogs/payment/payment_dialog.h"

namespace varnek::ui {

class ScreenHost;

class DebtsPage : public QWidget {
public:
    explicit DebtsPage(ScreenHost& host, QWidget* parent = nullptr);

    // Both tables and both summaries from the database, for the person in
    // accounts_person_combo (or everyone for the show_all entry).
    void update_accounts_tab_display();
    // The person lists (an all-persons entry first in the filter, an empty
    // one first in the quick payment) and the user's cash then card
    // accounts, keeping the current choices.
    void reload_lists();
    // Books the quick payment of the fields ("Receivable" collects,
    // "Payable" pays); a refusal is shown and nothing is written.
    void _handle_quick_payment(const std::string& record_type);

    // Fills a table newest first: paid rows grey, overdue rows red.
    void _populate_debt_table(QTableWidget* table, const std::vector<db::Record>& records);

    // The process button of a table needs a selected open debt, its edit
    // and delete buttons any selected debt.
    void _update_accounts_button_states();
    // Settles the debt selected in the table of that record type: a money
    // debt through the payment dialog, a goods debt by a money equivalent
    // or by moving the goods, as the user chooses.
    void _handle_debt_payment(const std::string& record_type);
    void _open_payment_dialog_for_cash_debt(const db::Record& debt_record);
    void _open_payment_dialog_for_cash_equivalent(const db::Record& debt_record, double amount);
    // Closes the selected goods debt by taking the goods back ("Receivable")
    // or handing them over.
    void _handle_product_payment(const std::string& record_type);
    // Corrects the selected debt in the edit dialog and stores the change.
    void _edit_selected_debt(const std::string& record_type);
    // Deletes the selected debt after the delete rule and a confirmation.
    void _delete_selected_debt(const std::string& record_type);

    // The payment dialog run modally: its parts once accepted, else none.
    std::function<std::optional<List>(payment::PaymentDialogArgs)> payment_opener;
    // The money-equivalent question (title, label): the amount, none when
    // cancelled.
    std::function<std::optional<double>(const std::string&, const std::string&)> ask_amount;

    QPointer<QComboBox> accounts_person_combo;
    QPointer<QTableWidget> receivables_table;
    QPointer<QTableWidget> payables_table;
    QPointer<QLabel> receivables_summary_label;
    QPointer<QLabel> payables_summary_label;

    QPointer<QComboBox> quick_acc_person_combo;
    QPointer<QLineEdit> quick_acc_payment_amount;
    QPointer<QComboBox> quick_acc_payment_currency;
    QPointer<QLineEdit> quick_acc_payment_desc;
    QPointer<QComboBox> quick_acc_account_combo;
    QPointer<QPushButton> quick_collect_btn;
    QPointer<QPushButton> quick_pay_btn;

    QPointer<QPushButton> process_receivable_btn;
    QPointer<QPushButton> edit_receivable_btn;
    QPointer<QPushButton> delete_receivable_btn;
    QPointer<QPushButton> process_payable_btn;
    QPointer<QPushButton> edit_payable_btn;
    QPointer<QPushButton> delete_payable_btn;

private:
    // The record selected in the table of that record type (the row of the
    // first selected item), or none.
    std::optional<db::Record> selected_debt(const std::string& record_type);
    // Whether money moves on the accounts too: the account page's switch,
    // on when there is none.
    bool affect_cash() const;
    crm::SettlementBooks settlement_books();
    payment::PaymentDialogArgs payment_args(double total, const std::string& currency, const db::Record& debt);
    // Runs the payment dialog for `total` in `currency` and settles the
    // debt by its parts: a money debt, or a goods debt (`goods`) closed in
    // full by its money equivalent.
    void settle_in_money(const db::Record& debt, double total, const std::string& currency, bool goods);
    // The views a settlement changed, then the status line.
    void after_settlement(const std::string& status);
    std::vector<db::Record> debts_of(const std::string& record_type, const std::string& filter, bool all);

    ScreenHost& host_;
};

}  // namespace varnek::ui
