#pragma once
// The controller of the screens that deal with persons (customers and
// suppliers) and their accounts: the contacts form and list, adding,
// editing and renaming a person, deleting one, every person pick-list,
// the statement's person navigation and the refreshes after a posting,
// and copying customers to another profile.
//
// It holds no data of its own: references to the window and to the
// window's per-profile managers, copied once at construction. Everything
// runs on the GUI thread. Its implementation is split by screen over the
// crm_*.cpp files.

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "core/db/record.h"
#include "core/value.h"
#include "modules/crm/history_view.h"
#include "ui/host/screen_host.h"

class QLabel;
class QTableWidget;

namespace varnek::ui {
class DebtsPage;
}

namespace varnek::crm {

class PostingService;

class CRMManager {
public:
    explicit CRMManager(ui::ScreenHost& host);

    // Tolerant readers of the numbers and texts of ledger lines, debt
    // records and dialog results.
    // Numbers as given (true/false as 1/0); texts with "," or "." as the
    // decimal mark, whichever comes last, the other one a thousands mark;
    // `default_value` for anything that does not read as a number.
    static double _safe_to_float(const Value& value, double default_value = 0.0);
    // "" for null, empty, zero or false; otherwise the plain text form,
    // unchanged.
    static std::string _normalize_text(const Value& value);

    // Contacts form: add (update false) or save the selected person, with
    // the new full name carried through the ledgers in the same
    // transaction.
    void _add_update_person(bool update = false);

    // Contacts list and deletion.
    void update_person_list_display();
    void _filter_person_list(const std::string& text);
    void _person_selected();
    void _update_person_button_states();
    void _clear_person_form();
    void _delete_person();
    // The older history view of one person's account (crm_history*.cpp),
    // on the acc_tab_* widgets, which no page of the window builds: the
    // refresh does nothing without acc_tab_person_combo.
    void _update_new_accounts_tab_view();
    void _display_summary_labels(const std::string& person_name, const BalanceMap& balances);
    void _fill_acc_history_row(int row, const db::Record& event, const BalanceMap& balance_at_event);
    static void _process_event_balance(const db::Record& event, BalanceMap& running_balances);
    void _acc_tab_update_manage_buttons();
    void _acc_tab_set_buttons_enabled(bool enabled);
    void _acc_tab_clear_view();
    void _connect_accounts_tab_actions();
    void _acc_tab_edit_record();
    void _acc_tab_delete_record();
    void _acc_tab_print_pdf();
    void _acc_tab_print_excel();
    // Debt records and settlements from the history view
    // (crm_history_debts.cpp).
    void _acc_tab_show_add_debt_dialog(const std::string& record_type);
    void _add_debt_record_from_data(const std::string& record_type, const std::string& person_full_name,
                                    const Map& data);
    void _acc_tab_tahsilat_yap();
    void _acc_tab_odeme_yap();
    void _acc_tab_handle_generic_payment(const std::string& record_type);
    // `account_data`: the account's kind ("cash" or "card") and id.
    bool _process_generic_payment(const std::string& record_type, const std::string& person_name, double amount,
                                  const std::string& currency, const std::string& description,
                                  const std::pair<std::string, std::string>& account_data);
    void _process_advanced_payment(const std::string& record_type, const std::string& person_name,
                                   const List& breakdown, double total_planned_amount);
    void _update_account_summary_label(QLabel* label, const std::string& title, const std::vector<db::Record>& records);
    // The add-debt dialog for the person: its entry when accepted with a
    // valid entry, else none (the real dialog by default).
    std::function<std::optional<Map>(const std::string& record_type, const std::string& person)> add_debt_dialog;
    // The split-payment dialog for a planned total: its parts when
    // accepted, else none (the real dialog by default).
    std::function<std::optional<List>(const std::string& record_type, const std::string& person, double total)>
        payment_dialog;

    // Settling the debt selected in the receivables ("Receivable") or the
    // payables table: through the payment dialog or by its goods
    // (_handle_debt_payment), or by moving the goods themselves
    // (_handle_product_payment). The tables are those of `debts_page`; with
    // no page showing them nothing is selected, so nothing happens.
    void _handle_debt_payment(const std::string& record_type);
    void _handle_product_payment(const std::string& record_type);
    // The page that shows the two debt tables, set by whoever builds one.
    QPointer<ui::DebtsPage> debts_page;

    // Person pick-lists and the statement's navigation.
    void update_person_comboboxes(bool force = false);
    void _select_previous_person();
    void _select_next_person();
    std::optional<std::string> _get_current_person();
    void _refresh_cari_views_after_transaction(bool refresh_cash = true);

    // The account statement (crm_statement.cpp): the person's labels, the
    // lines newest first and the balances per currency and gold kind.
    void _update_excel_account_view();
    void _acc_excel_update_buttons();
    void _fill_excel_table_row(int i, const db::Record& e);
    std::string _get_display_event_type(const db::Record& e) const;
    std::string _build_bedelli_desc(const db::Record& e) const;
    static std::string _format_main_product_label(const Value& product, const Value& mode);
    static bool _is_hidden_excel_cash_event(const std::string& event_type);
    void _open_bedel_dialog(const std::string& description);
    // The state of the tab's cash switch; on when the tab has none.
    bool affect_cash() const;

    // The statement's export (crm_export.cpp): the table and labels as
    // shown, to the window's report writers.
    void _export_account_pdf();
    void _export_account_excel();

    // Books one accepted posting window result (crm_postings.cpp) in one
    // transaction; a refusal or failure is shown and nothing stays.
    void _process_excel_data(const std::string& mode, const std::string& person_name, const Map& data);
    // A deal paid at once: its taxes, the payment dialog (money only), then
    // the booking of the goods, the money rows and the line.
    void _handle_pos_payment_flow(const std::string& mode, const std::string& person_name, const Map& data);
    // The posting service over the window's managers, for the signed-in
    // user's scopes.
    PostingService posting_service();

    // Opens the posting window for the current person in `mode` and books
    // what it returns: a pay-now deal, or the posting.
    void _open_excel_dialog(const std::string& mode);
    // Openers of one fixed mode without a chooser, for entry points that
    // want that mode directly (no button of the page calls them).
    void _excel_action_cash_in() { _open_excel_dialog("CashIn"); }
    void _excel_action_cash_out() { _open_excel_dialog("CashOut"); }
    void _excel_action_cash_paid_in() { _open_excel_dialog("CashPaidIn"); }
    void _excel_action_cash_paid_out() { _open_excel_dialog("CashPaidOut"); }
    void _excel_action_prod_in() { _open_excel_dialog("ProductIn"); }
    void _excel_action_prod_out() { _open_excel_dialog("ProductOut"); }
    // The posting window: the result map of an accepted window (its
    // action_type "save" or "payment"), none when cancelled. None until
    // the window is installed.
    std::function<std::optional<Map>(const std::string& mode, const std::string& person)> posting_window;

    // The tab's quick actions, and the edit and reversal of a line.
    void _open_cash_transactions_dialog();
    void _open_product_transactions_dialog();
    void _open_ziynet_transactions_dialog();
    void _open_scrap_transactions_dialog();
    void _excel_action_exchange();
    void _excel_action_virman();
    void _acc_excel_edit_transaction();
    void _acc_excel_delete_transaction();

    // Copies the open profile's persons into another live profile (an
    // admin action, behind the target's profile password when it has one).
    void _transfer_customers_to_another_profile();

    ui::ScreenHost& host;
    // The shell of the window the screens are in.
    ui::Shell& main_app;
    PersonManager& person_manager;
    DebtManager& debt_manager;
    cash::CurrencyManager& currency_manager;
    CustomerHistoryManager& customer_history_manager;
    stock::StockManager& stock_manager;
    stock::ProductDefinitionManager& product_manager;
    stock::DepotManager& depot_manager;
    cash::CashAccountManager& cash_account_manager;
    cash::CardAccountManager& card_account_manager;

private:
    // The id in column 0 of the row of the first selected item, or none.
    std::optional<std::string> selected_person_id() const;
    // The statement line of the row of the first selected item, or none.
    std::optional<db::Record> selected_statement_line();
    // The form's four fields, each trimmed.
    Map read_person_form() const;
    // Saves the selected person; false when the save was refused or failed
    // (already shown).
    bool save_existing_person(const std::string& id, const Map& values);
    void show_no_person_selected();
    void export_account(bool pdf);
    void print_history(bool pdf);
};

// The text an error gives after "Kişi eklenemedi: " or "Kişi
// güncellenemedi: ": a too-long value reads as the name rule.
std::string person_save_reason(const std::string& error_text);

}  // namespace varnek::crm
