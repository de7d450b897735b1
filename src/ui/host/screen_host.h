#pragma once
// The one host every screen of an open profile sees, in two parts:
//
// - ProfileServices: the profile's managers, by reference. The main window
//   points them at its service container's managers; tests at their own.
// - Shell: what the window around the screens offers: the language table,
//   the signed-in user, the display currency, the prompter-backed dialogs,
//   the status line, the typed pages and the refresh entry points.
//
// Controllers and dialogs take a ScreenHost (or find it through the shell
// of their parent window), never the main window class.

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"
#include "modules/cash/account_ledgers.h"
#include "modules/stock/stock_kind.h"

class QLineEdit;
class QRegularExpressionValidator;
class QTableWidget;

namespace varnek::cash {
class CurrencyManager;
class CashAccountManager;
class CardAccountManager;
}  // namespace varnek::cash
namespace varnek::db {
class DataManager;
class SettingsManager;
}  // namespace varnek::db
namespace varnek::crm {
class PersonManager;
class DebtManager;
class CustomerHistoryManager;
class CRMManager;
}  // namespace varnek::crm
namespace varnek::stock {
class StockManager;
class ProductDefinitionManager;
class DepotManager;
class BarcodeHistoryManager;
class StockMovementManager;
}  // namespace varnek::stock
namespace varnek::repair {
class RepairManager;
}
namespace varnek::services {
class ServiceManager;
}
namespace varnek::utils {
class CalendarManager;
}
namespace varnek::container {
class ServiceContainer;
}
namespace varnek::finance {
class FinanceManager;
}
namespace varnek::tax {
class TaxEngine;
class TaxApplicationManager;
}  // namespace varnek::tax
namespace varnek::reports {
class ReportGenerator;
}

namespace varnek::ui {

class PageSet;
class ScreenHost;
class ShortcutManager;

// Raised by a refresh step whose widget went away under it (a page rebuilt
// in the middle of a refresh); the refresh wrapper ignores it silently.
class StaleWidgetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The managers of one open profile.
struct ProfileServices {
    db::DataManager& data_manager;
    db::SettingsManager& settings_manager;
    cash::CurrencyManager& currency_manager;
    cash::CashAccountManager& cash_account_manager;
    cash::CardAccountManager& card_account_manager;
    cash::AccountLedgers& cash_managers;
    cash::AccountLedgers& card_managers;
    crm::PersonManager& person_manager;
    crm::DebtManager& debt_manager;
    crm::CustomerHistoryManager& customer_history_manager;
    stock::ProductDefinitionManager& product_manager;
    stock::ProductDefinitionManager& scrap_manager;
    stock::ProductDefinitionManager& ziynet_manager;
    stock::StockManager& stock_manager;
    stock::StockManager& scrap_stock_manager;
    stock::StockManager& ziynet_stock_manager;
    stock::DepotManager& depot_manager;
    stock::BarcodeHistoryManager& barcode_history_manager;
    repair::RepairManager& repair_manager;
    services::ServiceManager& service_manager;
    // The agenda notes store; none before the profile's managers exist.
    utils::CalendarManager* calendar_manager = nullptr;
    // The stock movement log; none where a host has no such log.
    stock::StockMovementManager* stock_movement_manager = nullptr;
    // The taxes of deals; none in a host without them.
    tax::TaxEngine* tax_engine = nullptr;
    tax::TaxApplicationManager* tax_application_manager = nullptr;

    // The container's managers, with the container's own per-account maps.
    static ProfileServices of(container::ServiceContainer& c);

    // The stock and definition managers of a stock kind ("Product" and
    // "Altın" the gold, "Ziynet" the coins, anything else the scrap).
    stock::StockManager& stock_manager_of(const stock::StockKind& kind) const;
    stock::ProductDefinitionManager& definition_manager_of(const stock::StockKind& kind) const;
};

// Stock kind → transaction direction → widget name → widget, for the
// counter-sale pages.
using StockWidgets = std::map<std::string, std::map<std::string, std::map<std::string, QPointer<QWidget>>>>;

class Shell {
public:
    virtual ~Shell() = default;

    // The host the window serves its screens with (dialogs opened over the
    // window find the services through it).
    virtual ScreenHost& host() = 0;

    // --- texts, the user, the view -----------------------------------------
    virtual const config::SafeLangDict& lang() const = 0;
    // The signed-in user: role, permissions, allowed_cash_accounts, ...
    virtual const Map& current_user() const = 0;
    // The currency the screens show amounts in.
    virtual std::string display_currency() const = 0;
    // True for admins, for the permissions "ALL" and for a permission list
    // that holds the key.
    virtual bool has_permission(const std::string& perm_id) const;
    // The read-only all-branches view, whose money category keeps only the
    // cash and card account pages.
    virtual bool is_boss_mode() const { return false; }
    // The display name of the open store profile.
    virtual std::string profile_name() const = 0;
    // Whether pages start their own timers (the first rate refresh); a
    // window built for tests without its runtime starts none.
    virtual bool starts_page_timers() const { return true; }
    // The index of the main page showing, or none when the window has no
    // page widget (0 the dashboard, 1 to 5 the categories, 6 and up the
    // tools, the assistant and the settings).
    virtual std::optional<int> current_page_index() const { return std::nullopt; }

    // --- pages ---------------------------------------------------------------
    virtual PageSet& pages() = 0;
    const PageSet& pages() const { return const_cast<Shell*>(this)->pages(); }
    // The widget a page holds under a name the screens look up, or nullptr
    // when that page has not built it. A name no page provides is logged
    // once and answers nullptr.
    QWidget* widget(const std::string& name) const;
    template <typename W>
    W* widget_as(const std::string& name) const {
        return qobject_cast<W*>(widget(name));
    }
    // Replaces what a page holds under that name (the summary widgets are
    // rebuilt).
    void set_widget(const std::string& name, QWidget* w);
    // The counter-sale pages' widgets, or none before they are built.
    const StockWidgets* stock_widgets() const;
    // The parent of dialogs and message boxes.
    virtual QWidget* window() = 0;

    // --- controllers the window made -----------------------------------------
    virtual finance::FinanceManager* finance_manager() { return nullptr; }
    virtual crm::CRMManager* crm_manager() { return nullptr; }
    // The window's PDF and spreadsheet report writers, which every list
    // export hands its table to; none in a shell without them.
    virtual reports::ReportGenerator* pdf_report_writer() { return nullptr; }
    virtual reports::ReportGenerator* excel_report_writer() { return nullptr; }

    // --- dialogs (modal; through the process prompter, so tests answer them)
    virtual void show_warning(const std::string& title, const std::string& text);
    virtual void show_critical(const std::string& title, const std::string& text);
    virtual void show_information(const std::string& title, const std::string& text);
    // True only when the user chose Yes.
    virtual bool _show_confirm_dialog(const std::string& title, const std::string& message);
    // A one-line text input; none when cancelled.
    virtual std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                                const std::string& initial);
    // A modal choice from a fixed list (not editable), preselecting the
    // first item; none when cancelled.
    virtual std::optional<std::string> choose_item(const std::string& title, const std::string& label,
                                                   const std::vector<std::string>& items);
    // The transaction edit dialog: none when cancelled, else its data map
    // (transaction_date, transaction_type, original_amount as typed,
    // currency, description). A shell without the dialog answers
    // cancelled.
    virtual std::optional<Map> run_edit_transaction_dialog(const Map& transaction);
    virtual void _show_status_message(const std::string& message, int timeout_ms = 3000) = 0;

    // --- shared helpers -------------------------------------------------------
    // The error text of a number refused: "'<field>' <invalid value>. ...
    // (Girdiğiniz: <typed>)".
    std::string invalid_number_text(const std::string& field_name, const std::string& typed) const;
    // The number typed into a field, or none after telling the user why not.
    virtual std::optional<double> get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                                       bool allow_zero = true,
                                                       std::optional<int> precision = std::nullopt);
    // Fills `count` rows of a table through `fill_row(row_index)`; the main
    // window fills long tables in batches on later turns of the event loop,
    // so `fill_row` must own what it reads.
    virtual void populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row);
    // get_all() of the manager the window holds under that attribute name
    // ("person_manager", "product_manager", "scrap_manager",
    // "ziynet_manager", "repair_manager", "debt_manager"), read through the
    // host's services; none for any other name.
    virtual std::vector<db::Record> get_all(const std::string& manager_name);
    // Shows the screen of one search result (its data map).
    virtual void navigate_to_item(const Map&) {}
    virtual QIcon _get_icon(const std::string&) { return QIcon(); }
    // The page shortcuts registry; page builders bind their keys through it
    // only when the window has one.
    virtual ShortcutManager* shortcut_manager() { return nullptr; }
    // Enables both buttons exactly when the table has a selected item.
    void _update_transaction_button_states(QWidget* edit_btn, QWidget* delete_btn, QWidget* table);
    // The depot names the signed-in user may use, sorted (none by default).
    virtual std::vector<std::string> _get_accessible_depots() { return {}; }
    // The empty-list box naming the page that fills the list, with an
    // "Open Page" button when `open_callback` is given.
    virtual void _show_empty_combo_prompt(const std::string& page_label, std::function<void()> open_callback = nullptr);

    // --- navigation ---------------------------------------------------------------
    // Shows the main page that holds the widget of that name.
    virtual void _safe_navigate_to_tab(const std::string&) {}
    // The definitions sub-page of a stock kind, and the depots sub-page.
    virtual void _open_stock_definitions(const stock::StockKind&) {}
    virtual void _open_depots_tab() {}

    // --- refresh entry points ---------------------------------------------------
    virtual void refresh_cash_table() = 0;
    virtual void refresh_current_account_table() = 0;
    virtual void refresh_dashboard_cards() = 0;
    virtual void refresh_account_balances() = 0;
    virtual void reload_related_combos() = 0;
    // The refresh after definitions changed: the pick-lists, the depot
    // displays, the service-type pages and the staff list.
    virtual void reload_definition_tables() = 0;
    virtual void update_all_displays(bool show_loading = true) = 0;
};

class ScreenHost {
public:
    ScreenHost(const ProfileServices& services, Shell& shell) : services(services), shell(shell) {}

    ProfileServices services;
    Shell& shell;

    // The accounts of each kind the signed-in user may use.
    std::vector<db::Record> _get_accessible_cash_accounts();
    std::vector<db::Record> _get_accessible_card_accounts();
};

// Whether the user may use the account of that kind ("cash" or "card"):
// admins every account, others those in their allowed list.
bool user_may_use_account(const Map& current_user, const std::string& kind, const std::string& account_id);

// A new validator without parent for a number field: digits only for a
// precision of 0 or less, else empty text or digits with an optional "," or
// "." and at most that many decimals; no sign.
QRegularExpressionValidator* float_validator(int precision = 2);

// The shell of a dialog's parent: the parent itself when it is a shell,
// else the object its `main_app` property holds when that is one.
Shell* shell_of(QWidget* parent);

}  // namespace varnek::ui
