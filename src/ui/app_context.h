#pragma once
// What the screen controllers need of the main window (`main_app`): its
// managers, its widgets by attribute name, the language table, the signed-in
// user, its shared dialogs and input helpers, and its refresh methods.
//
// The main window implements this; tests implement it with a small fixture
// window that holds the widgets a controller touches. Widgets are looked up
// by the attribute names the screens use, and a missing widget is nullptr,
// so a controller can tell a page that was not built from one that was.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/value.h"

class QLineEdit;
class QTableWidget;

namespace varnek::cash {
class CurrencyManager;
class CashAccountManager;
class CardAccountManager;
class FinancialTransactionManager;
}  // namespace varnek::cash

namespace varnek::db {
class DataManager;
class Record;
class SettingsManager;
}

namespace varnek::stock {
class BarcodeHistoryManager;
}

namespace varnek::finance {
class FinanceManager;
}

namespace varnek::ui {

using TransactionManagers = std::map<std::string, std::shared_ptr<cash::FinancialTransactionManager>>;

class AppContext {
public:
    virtual ~AppContext() = default;

    // --- managers -------------------------------------------------------
    virtual db::DataManager& data_manager() = 0;
    virtual cash::CurrencyManager& currency_manager() = 0;
    virtual cash::CashAccountManager& cash_account_manager() = 0;
    virtual cash::CardAccountManager& card_account_manager() = 0;
    // Account id → that account's ledger; the account screens add and
    // remove entries.
    virtual TransactionManagers& cash_managers() = 0;
    virtual TransactionManagers& card_managers() = 0;
    // The money-screen controller, when the window has made it.
    virtual finance::FinanceManager* finance_manager() { return nullptr; }
    // The open profile's settings store and the barcode history, when the
    // window has them (dialogs opened over it read the barcode setting).
    virtual db::SettingsManager* profile_settings() { return nullptr; }
    virtual stock::BarcodeHistoryManager* barcode_history() { return nullptr; }

    // --- texts and the user ---------------------------------------------
    virtual const config::SafeLangDict& lang() const = 0;
    // The signed-in user: role, allowed_cash_accounts, allowed_card_accounts...
    virtual const Map& current_user() const = 0;
    // The currency the screens show amounts in.
    virtual std::string display_currency() const = 0;

    // --- widgets ----------------------------------------------------------
    // The widget held under an attribute name, or nullptr when the window
    // has none (or it was destroyed).
    virtual QWidget* widget(const std::string& name) const = 0;
    // Replaces what an attribute holds (the summary widgets are rebuilt).
    virtual void set_widget(const std::string& name, QWidget* w) = 0;
    template <typename W>
    W* widget_as(const std::string& name) const {
        return qobject_cast<W*>(widget(name));
    }
    // The parent of dialogs and message boxes.
    virtual QWidget* window() = 0;

    // --- shared dialogs (modal; through the process prompter, so tests
    // answer them) ---------------------------------------------------------
    virtual void show_warning(const std::string& title, const std::string& text);
    virtual void show_critical(const std::string& title, const std::string& text);
    // True only when the user chose Yes.
    virtual bool _show_confirm_dialog(const std::string& title, const std::string& message);
    // A one-line text input; none when cancelled.
    virtual std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                                const std::string& initial);
    // The transaction edit dialog: none when cancelled, else its data map
    // (transaction_date, transaction_type, original_amount as typed,
    // currency, description).
    virtual std::optional<Map> run_edit_transaction_dialog(const Map& transaction) = 0;
    virtual void _show_status_message(const std::string& message, int timeout_ms = 3000) = 0;

    // --- shared helpers (defaults in app_context.cpp) ---------------------
    // The number typed into a field, or none after telling the user why not.
    virtual std::optional<double> get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                                       bool allow_zero = true,
                                                       std::optional<int> precision = std::nullopt);
    // The accounts of each kind the signed-in user may use.
    virtual std::vector<db::Record> _get_accessible_cash_accounts();
    virtual std::vector<db::Record> _get_accessible_card_accounts();
    // Fills `count` rows of a table through `fill_row(row_index)`; the main
    // window fills long tables in batches on later turns of the event loop,
    // so `fill_row` must own what it reads.
    virtual void populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row);

    // --- refresh methods ----------------------------------------------------
    virtual void refresh_cash_table() = 0;
    virtual void refresh_current_account_table() = 0;
    virtual void refresh_dashboard_cards() = 0;
    virtual void refresh_account_balances() = 0;
    virtual void reload_related_combos() = 0;
    virtual void update_all_displays(bool show_loading = true) = 0;
};

// Whether the user may use the account of that kind ("cash" or "card"):
// admins every account, others those in their allowed list.
bool user_may_use_account(const Map& current_user, const std::string& kind, const std::string& account_id);

}  // namespace varnek::ui
