#pragma once
// The controller of the money screens: account administration and
// pick-lists, transaction lists and totals, editing and deleting
// transactions, daily income and expense, transfers and currency exchanges
// between accounts, the live-rates panel, and the money and stock legs of a
// customer's exchange.
//
// It runs on the GUI thread; every slot catches what it raises and shows it,
// so no exception reaches the event loop. Its implementation is split by
// screen over the finance_*.cpp files.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/db/record.h"
#include "core/value.h"
#include "modules/cash/money_posting_service.h"
#include "ui/host/screen_host.h"

class QTableWidget;

namespace varnek::db {
class Cursor;
}

namespace varnek::stock {
class ExchangeStockLegs;
}

namespace varnek::finance {

struct AccountKind;

class FinanceManager {
public:
    // Copies the manager references it needs from the host's services.
    // `stock_legs` books the stock side of a customer's exchange; without
    // it such a leg is refused.
    explicit FinanceManager(ui::ScreenHost& host, std::shared_ptr<stock::ExchangeStockLegs> stock_legs = nullptr);

    // Live rates of the currency-exchange page.
    void _update_exchange_rates_display();

    // Account administration.
    void _add_cash_account();
    void _edit_cash_account();
    void _delete_cash_account();
    void _update_cash_account_button_states();
    void _add_card_account();
    void _edit_card_account();
    void _delete_card_account();
    void _update_card_account_button_states();
    void update_all_account_combos();

    // Transaction lists and per-currency totals.
    void update_cash_transaction_display();
    void update_card_transaction_display();
    void _edit_cash_transaction();
    void _delete_cash_transaction();
    void _edit_card_transaction();
    void _delete_card_transaction();

    // Editing and deleting the transactions of one account's list.
    void _edit_transaction(cash::FinancialTransactionManager& manager, const std::string& table_attr_name);
    void _delete_transaction(cash::FinancialTransactionManager& manager, const std::string& table_attr_name);

    // Postings.
    void _add_daily_transaction(const std::string& trans_type);
    void _execute_account_transfer();
    void _execute_exchange_transaction();

    // Both legs of a customer's exchange, on the caller's cursor (no scope
    // of its own). Raises on invalid input and on every leg that cannot be
    // booked, so the caller's scope rolls back whole.
    void _execute_exchange_transaction_from_crm(const Map& data, db::Cursor* cursor = nullptr);

    ui::ScreenHost& host;
    // The shell of the window the screens are in.
    ui::Shell& main_app;
    cash::CashAccountManager& cash_account_manager;
    cash::CardAccountManager& card_account_manager;
    cash::CurrencyManager& currency_manager;
    db::DataManager& data_manager;

private:
    // One resolved account of a pick-list: its ledger and its record.
    struct ResolvedAccount {
        std::string kind;
        std::string id;
        std::shared_ptr<cash::FinancialTransactionManager> manager;
        std::optional<db::Record> record;
        std::string name() const { return record ? record->text("name") : std::string(); }
    };

    void add_account(const AccountKind& kind);
    void edit_account(const AccountKind& kind);
    void delete_account(const AccountKind& kind);
    void update_account_button_states(const AccountKind& kind);
    void update_transaction_display(const AccountKind& kind);
    void with_selected_ledger(const AccountKind& kind,
                              void (FinanceManager::*op)(cash::FinancialTransactionManager&, const std::string&));

    cash::AccountLedgers& managers_of(const std::string& kind);
    std::optional<db::Record> find_account_record(const std::string& id);
    // The (kind, id) item data of a mixed pick-list, or none.
    std::optional<std::pair<std::string, std::string>> picked_account(const std::string& combo_name) const;
    ResolvedAccount resolve(const std::pair<std::string, std::string>& picked);

    // Runs a posting: a business rule error (InvalidValueError) becomes a
    // warning box, anything else is logged and shown as "Hata"; true when
    // the block returned normally.
    bool run_posting(const std::string& log_prefix, const std::string& message_prefix,
                     const std::function<void()>& block);
    // Shows a write that reported false instead of claiming success.
    void show_write_failed();

    // One side of a customer's exchange: a cash or card account with its
    // ledger, or a depot by name.
    struct ExchangeEndpoint {
        std::optional<db::Record> account;
        std::string depot_name;
        std::shared_ptr<cash::FinancialTransactionManager> manager;
        std::string role;
    };
    ExchangeEndpoint resolve_account_and_manager(const Value& account_data);

    // Books every posting of these screens.
    cash::MoneyPostingService posting_;
    // True while a rate fetch runs (it lets pending events through).
    bool rates_fetch_running_ = false;
};

// Fills a transaction list from an account's ledger: newest date first,
// within a date the later creation first; a check box in column 0 and the
// transaction id as user data of column 1.
void update_transaction_list_display(ui::ScreenHost& host, QTableWidget* table,
                                     cash::FinancialTransactionManager& manager);

// An account id from a posting that lies outside the user's account scope.
using cash::ACCOUNT_NOT_PERMITTED;

// Today as "%d.%m.%Y", the date of every money movement posted here.
std::string today_text();

// Runs a slot body; an exception is logged and shown, never passed on to
// the event loop.
void guarded(ui::Shell& main_app, const std::string& what, const std::function<void()>& body);

}  // namespace varnek::finance
