/*
 * Links the names used by the money screens to the widgets of a page, so that code can ask for a
 * widget by text instead of holding the page. A screen stores its widget in a typed member, and a
 * lookup by name then reads that member through the field table. The table holds member pointers
 * and no widgets, so a single one serves all instances of the page. Until a member is filled, or
 * after its widget is destroyed, the QPointer is null and the asker has to cope with that.
 */
#include "ui/finance/finance_page.h"

namespace varnek::ui {

// Creates no tabs or widgets; the members start out null.
FinancePage::FinancePage(QWidget* parent) : QTabWidget(parent) {}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// A new widget needs both a member in the class and an entry here; the member alone does not make
// it known by name.
const PageFields<FinancePage>& FinancePage::fields() {
    // The compiler checks the member pointers but cannot compare the names with the callers'
    // strings. The names equal the member names, and the transfer slot asks for
    // "transfer_amount_entry" in just that spelling; a typo on either side shows up at run time as
    // a missing widget. The two self entries carry no member pointer, as they stand for the page
    // itself.
    static const PageFields<FinancePage> table = PageFields<FinancePage>()
        .self("finance_tab_widget")
        .self("cash_tab_widget")
        .member("cash_account_selector_combo", &FinancePage::cash_account_selector_combo)
        .member("card_account_selector_combo", &FinancePage::card_account_selector_combo)
        .member("daily_income_currency", &FinancePage::daily_income_currency)
        .member("daily_expense_currency", &FinancePage::daily_expense_currency)
        .member("daily_income_dest_account_combo", &FinancePage::daily_income_dest_account_combo)
        .member("daily_expense_source_account_combo", &FinancePage::daily_expense_source_account_combo)
        .member("st_target_account_combo", &FinancePage::st_target_account_combo)
        .member("st_person_combo", &FinancePage::st_person_combo)
        .member("exchange_source_account_combo", &FinancePage::exchange_source_account_combo)
        .member("exchange_dest_account_combo", &FinancePage::exchange_dest_account_combo)
        .member("transfer_source_combo", &FinancePage::transfer_source_combo)
        .member("transfer_dest_combo", &FinancePage::transfer_dest_combo)
        .member("transfer_currency_combo", &FinancePage::transfer_currency_combo)
        .member("exchange_sold_currency", &FinancePage::exchange_sold_currency)
        .member("exchange_bought_currency", &FinancePage::exchange_bought_currency)
        .member("quick_acc_account_combo", &FinancePage::quick_acc_account_combo)
        .member("edit_cash_account_btn", &FinancePage::edit_cash_account_btn)
        .member("delete_cash_account_btn", &FinancePage::delete_cash_account_btn)
        .member("edit_card_account_btn", &FinancePage::edit_card_account_btn)
        .member("delete_card_account_btn", &FinancePage::delete_card_account_btn)
        .member("cash_edit_btn", &FinancePage::cash_edit_btn)
        .member("cash_delete_btn", &FinancePage::cash_delete_btn)
        .member("card_edit_btn", &FinancePage::card_edit_btn)
        .member("card_delete_btn", &FinancePage::card_delete_btn)
        .member("st_edit_btn", &FinancePage::st_edit_btn)
        .member("st_delete_btn", &FinancePage::st_delete_btn)
        .member("st_complete_btn", &FinancePage::st_complete_btn)
        .member("cash_summary_widget", &FinancePage::cash_summary_widget)
        .member("card_summary_widget", &FinancePage::card_summary_widget)
        .member("cash_summary_box", &FinancePage::cash_summary_box)
        .member("card_summary_box", &FinancePage::card_summary_box)
        .member("cash_transaction_table", &FinancePage::cash_transaction_table)
        .member("card_transaction_table", &FinancePage::card_transaction_table)
        .member("rates_table", &FinancePage::rates_table)
        .member("scheduled_transactions_table", &FinancePage::scheduled_transactions_table)
        .member("daily_income_amount", &FinancePage::daily_income_amount)
        .member("daily_expense_amount", &FinancePage::daily_expense_amount)
        .member("daily_income_desc", &FinancePage::daily_income_desc)
        .member("daily_expense_desc", &FinancePage::daily_expense_desc)
        .member("transfer_amount_entry", &FinancePage::transfer_amount_entry)
        .member("transfer_desc_entry", &FinancePage::transfer_desc_entry)
        .member("exchange_sold_amount", &FinancePage::exchange_sold_amount)
        .member("exchange_bought_amount", &FinancePage::exchange_bought_amount)
        .member("rates_last_updated_label", &FinancePage::rates_last_updated_label)
        .member("st_due_date", &FinancePage::st_due_date)
        .member("st_type_combo", &FinancePage::st_type_combo)
        .member("st_amount_entry", &FinancePage::st_amount_entry)
        .member("st_currency_combo", &FinancePage::st_currency_combo)
        .member("st_description_entry", &FinancePage::st_description_entry);
    return table;
}

}  // namespace varnek::ui
