#pragma once
// The debts page: a person filter, the receivables and payables tables
// with their open-balance summaries, and the quick payment that spreads
// one collection or payment over the chosen person's open money debts.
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
#include <string>
#include <vector>

#include "core/db/record.h"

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

private:
    std::vector<db::Record> debts_of(const std::string& record_type, const std::string& filter, bool all);

    ScreenHost& host_;
};

}  // namespace varnek::ui
