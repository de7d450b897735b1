#pragma once
// The main window of one open store profile. It builds, in a fixed order,
// the managers and controllers the screens reach through it, the tabs,
// timers and workers; keeps the screens fresh through its refresh entry
// points; moves the user between pages; offers the permission, input and
// status helpers; and stops everything it started when it closes.
//
// Screens see the window as the shell of one host (ui/host/screen_host.h):
// the profile's services and the shell. Its implementation is split by
// area: shell, refresh, overlay, navigation, keyboard, helpers, shutdown.
//
// Pages and refresh steps of later screens: each category is a page class
// with typed members (ui/host/page_set.h); a screen builds its widgets into
// its page and provides the refresh steps the shell runs by their typed
// name (register_ui_step(Step::update_repair_list_display, ...)). A step
// nobody provides is a page that was not built: it is logged once and
// does nothing.

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config/constants.h"
#include "core/config/language.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/logging.h"
#include "core/value.h"
#include "modules/cash/dashboard_feed.h"
#include "modules/stock/stock_kind.h"
#include "modules/zakat/zakat_sources.h"
#include "ui/dialogs/loading_dialog.h"
#include "ui/dialogs/transactions/edit_scheduled_transaction_dialog.h"
#include "ui/documents/window_document_dialogs.h"
#include "ui/host/host_books.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"
#include "ui/main_window/runtime_worker.h"
#include "ui/shortcuts/shortcut_manager.h"
#include "ui/theme/app_theme_manager.h"
#include "ui/theme/custom_theme_manager.h"
#include "ui/theme/theme_map.h"
#include "ui/reports/report_notices.h"
#include "ui/services/services_factory.h"

class QLineEdit;
class QStatusBar;
class QTabWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace varnek {
class TenantManager;
}
namespace varnek::cash {
class RateFeedClient;
class ScheduledPlanService;
class ScheduledTransactionManager;
}  // namespace varnek::cash
namespace varnek::crm {
class PersonManager;
class CustomerHistoryManager;
class DebtManager;
}  // namespace varnek::crm
namespace varnek::stock {
class StockManager;
class ProductDefinitionManager;
class DepotManager;
class CategoryManager;
class StockMovementManager;
class BarcodeHistoryManager;
}  // namespace varnek::stock
namespace varnek::sales {
class SaleManager;
}
namespace varnek::auth {
class AuthRepository;
}
namespace varnek::repair {
class RepairManager;
}
namespace varnek::container {
class ServiceContainer;
}
namespace varnek::tax {
class TaxDefinitionManager;
class TaxApplicationManager;
class TaxEngine;
}  // namespace varnek::tax
namespace varnek::documents {
class DocumentService;
}
namespace varnek::utils {
class CalendarManager;
}
namespace varnek::zakat {
class ZakatCalculator;
}

namespace varnek::ui {

class AdminManager;
class AdminScreens;
class AdminWindow;
class CounterSale;
class DefinitionsScreen;
class StockScreens;
class DepotsScreen;
class StockTabSet;
class InterfaceBuilder;
class SaleCompletion;
class AgendaActions;
class DashboardWorker;
class LoadingDialog;
class RepairActions;
class ReportManager;
class SaleDocuments;
class SettingsScreen;
class TaxScreen;
class UtilityManager;
class ZakatActions;

// How the scheduled transaction edit dialog was left: cancelled, or
// accepted with its data (due_date, transaction_type, amount, currency,
// description, target), none when what was entered does not read.
struct ScheduledEditAnswer {
    bool accepted = false;
    std::optional<Map> data;
};

// What the run loop and tests may hand in besides the Part's arguments.
struct MainWindowOptions {
    // The rate feed of the window's currency manager (none: the default).
    std::shared_ptr<cash::RateFeedClient> rate_client;
    // The cloud session's API token (none: no assistant tab).
    std::function<std::string()> api_token;
    // Starts no timers, no workers and no scheduled first load (tests run
    // those steps themselves).
    bool start_runtime = true;
    // The scheduled transaction edit dialog, given the plan and the
    // accounts it may offer (none: the window's own dialog).
    std::function<ScheduledEditAnswer(const Map& plan, const std::vector<ScheduledAccountChoice>& accounts)>
        edit_scheduled_dialog;
    // Makes the services page (none: the services screens' own factory).
    ServicesPageFactory services_factory;
};

class VaridorAzazuZav : public QMainWindow, public Shell {
    Q_OBJECT
    // Contexts the window made itself; declared first so that they outlive
    // every manager and controller built over them.
    std::unique_ptr<db::DataManager> own_data_manager_;
    std::unique_ptr<db::SettingsManager> own_settings_manager_;
    std::unique_ptr<TenantManager> own_tenant_manager_;

public:
    VaridorAzazuZav(const std::string& profile_file_path, const std::string& profile_name,
                    std::optional<Map> user_data = std::nullopt, db::DataManager* data_manager = nullptr,
                    db::SettingsManager* settings_manager = nullptr, TenantManager* tenant_manager = nullptr,
                    bool is_boss_mode = false, MainWindowOptions options = {});
    ~VaridorAzazuZav() override;

    // ---- held state ----------------------------------------------------------
    std::string profile_file_path;
    std::string profile_name_;
    bool is_boss_mode_ = false;
    Map current_user_;
    std::string current_lang_code;
    config::SafeLangDict lang_;
    std::string display_currency_;
    std::string base_currency;
    // The built-in colour themes, then the usable custom ones.
    ThemeMap all_themes;
    bool _startup_phase = true;

    TenantManager* tenant_manager = nullptr;
    db::DataManager* data_manager_ = nullptr;
    db::SettingsManager* settings_manager = nullptr;
    std::unique_ptr<cash::CurrencyManager> currency_manager_;
    // Numbered invoices and receipts, built over the window's data context
    // and settings store before the window's own language table is loaded;
    // its boxes and save dialog are modal over the window.
    WindowDocumentDialogs document_dialogs{this};
    std::unique_ptr<documents::DocumentService> document_service;
    // The shop's own colour themes; mirrors the profile's copy from the start on.
    std::unique_ptr<CustomThemeManager> custom_theme_manager;

    // The profile's managers, built by the service container and held by
    // it; the window keeps them under the container's names.
    std::unique_ptr<container::ServiceContainer> container;
    auth::AuthRepository* auth_repo = nullptr;
    crm::PersonManager* person_manager_ = nullptr;
    stock::ProductDefinitionManager *product_manager_ = nullptr, *scrap_manager = nullptr, *ziynet_manager = nullptr;
    stock::StockManager *stock_manager_ = nullptr, *scrap_stock_manager = nullptr, *ziynet_stock_manager = nullptr;
    crm::DebtManager* debt_manager_ = nullptr;
    repair::RepairManager* repair_manager = nullptr;
    sales::SaleManager* sale_manager = nullptr;
    utils::CalendarManager* calendar_manager_ = nullptr;
    crm::CustomerHistoryManager* customer_history_manager_ = nullptr;
    stock::DepotManager* depot_manager_ = nullptr;
    cash::ScheduledTransactionManager* scheduled_transaction_manager = nullptr;
    stock::StockMovementManager* stock_movement_manager = nullptr;
    stock::BarcodeHistoryManager* barcode_history_manager = nullptr;
    stock::CategoryManager* category_manager = nullptr;
    tax::TaxDefinitionManager* tax_definition_manager = nullptr;
    tax::TaxApplicationManager* tax_application_manager = nullptr;
    tax::TaxEngine* tax_engine = nullptr;
    cash::CashAccountManager* cash_account_manager_ = nullptr;
    cash::CardAccountManager* card_account_manager_ = nullptr;
    // The money screens' view of the container's per-account ledgers.
    // The container's own maps once it is built, so the screens and the
    // booking share one set of ledgers.
    std::shared_ptr<cash::AccountLedgers> cash_managers_ = std::make_shared<cash::AccountLedgers>();
    std::shared_ptr<cash::AccountLedgers> card_managers_ = std::make_shared<cash::AccountLedgers>();

    // The pages of the main tabs, and the host the screens and the zakat
    // calculator are served with; declared before the controllers, which
    // keep references to them.
    PageSet page_set;
    std::unique_ptr<ScreenHost> screen_host;
    std::unique_ptr<HostBooks> zakat_books;

    // Calculators and controllers.
    std::unique_ptr<zakat::CurrencyManagerRates> zakat_rates;
    std::unique_ptr<zakat::ZakatCalculator> zakat_calculator;
    std::unique_ptr<finance::FinanceManager> finance_manager_;
    std::unique_ptr<crm::CRMManager> crm_manager_;
    std::unique_ptr<UtilityManager> utility_manager;
    // The counter-sale pages' print button and the settings' Taxes tab.
    std::unique_ptr<SaleDocuments> sale_documents;
    std::unique_ptr<TaxScreen> tax_screen;
    // The administration actions behind the settings screen's buttons.
    std::unique_ptr<AdminWindow> admin_window_;
    std::unique_ptr<AdminManager> admin_manager;
    // Profile name, logo, staff list and guard, sign-out.
    std::unique_ptr<AdminScreens> admin_screens;
    void _create_admin_manager();
    // The report page's controller; made before the page is built.
    std::unique_ptr<ReportManager> report_manager;
    // The agenda's note, marking and formatting actions.
    std::unique_ptr<AgendaActions> agenda_actions;
    // The shop zakat page's calculation.
    std::unique_ptr<ZakatActions> zakat_actions;
    // The settings page (admins only) and its theme row.
    std::unique_ptr<SettingsScreen> settings_screen;
    // The repair tracking page's actions and list.
    std::unique_ptr<RepairActions> repair_actions;
    // The two report writers every export of the window hands its table to;
    // they show their outcome through the prompter.
    PrompterReportNotifier report_notices;
    std::unique_ptr<reports::PdfReportGenerator> pdf_report_generator;
    std::unique_ptr<reports::ExcelReportGenerator> excel_report_generator;

    // The application style sheet of the active theme; made after the
    // controllers, applied before the tabs exist.
    std::unique_ptr<AppThemeManager> theme_manager;

    std::map<std::string, List> pos_carts;
    // Page shortcuts, bound per page without collisions; made after the
    // carts and before the tabs, whose page builders bind their keys.
    std::unique_ptr<ShortcutManager> shortcut_manager_;
    // The counter sale: its pages, carts, handlers and pickers.
    std::unique_ptr<CounterSale> counter_sale;
    // The definitions and categories pages, the labels and the barcode
    // query.
    std::unique_ptr<DefinitionsScreen> definitions_screen;
    // The stock status pages, their lists and their stock corrections.
    std::unique_ptr<StockScreens> stock_screens;
    // The pages' complete button: the checks, the payment and the booking
    // worker held in _tx_worker.
    std::unique_ptr<SaleCompletion> sale_completion;
    // The depots page: contents, depot buttons and manual transfers.
    std::unique_ptr<DepotsScreen> depots_screen;
    // The per-kind stock tab set's transfer and stock value report pages.
    std::unique_ptr<StockTabSet> stock_tab_set;

    std::unique_ptr<InterfaceBuilder> ui_builder;
    QPointer<QHBoxLayout> main_layout;
    QPointer<QWidget> sidebar_container;
    QPointer<QVBoxLayout> sidebar_layout;
    QPointer<QTabWidget> tabs;
    QPointer<QWidget> dashboard_tab_widget;
    // The builder that draws the dashboard's snapshots; set when the
    // dashboard is built.
    InterfaceBuilder* dashboard_ui_helper = nullptr;
    // Makes the services page of the services category.
    ServicesPageFactory services_page_factory;

    QPointer<LoadingDialog> _loading_dialog;
    int _loading_depth = 0;
    bool _loading_owns_dialog = false;
    RuntimeWorker* _dashboard_worker = nullptr;
    // The dashboard worker whose results count (_dashboard_worker is its
    // stop handle), none while idle.
    QPointer<DashboardWorker> _dashboard_thread;
    std::unique_ptr<QThreadWorker> _dashboard_thread_stop;
    // The moment the dashboard's date line shows and its Turkish text.
    std::function<QDateTime()> dashboard_clock = [] { return QDateTime::currentDateTime(); };
    std::function<QString(const QDateTime&)> dashboard_clock_text;
    RuntimeWorker* _tx_worker = nullptr;
    bool _dashboard_refresh_pending = false;
    bool _is_logging_out = false;
    RuntimeWorker* _sync_worker = nullptr;
    bool _sync_deferred_notice_shown = false;

    QPointer<QTimer> datetime_timer, rates_timer, dashboard_data_timer, conflict_check_timer;

    // ---- refresh steps ---------------------------------------------------------
    using UiStep = PageSet::StepFn;
    void register_ui_step(Step step, UiStep fn) { page_set.provide(step, std::move(fn)); }
    bool has_ui_step(Step step) const { return page_set.provides(step); }
    // Runs a provided step directly (its errors pass on); a step nobody
    // provides is logged once and does nothing.
    void run_step(Step step, const List& args = {}) { page_set.run(step, args); }

    // ---- construction and first load -----------------------------------------
    void _initialize_managers();
    void _create_ui();
    void _load_initial_data();
    void _run_startup_checks();

    // ---- change signals and refreshers ---------------------------------------
    void _emit_data_changed(const std::string& key, const Value& payload = Value());
    void dispatch_transaction_complete(const std::string& source = "unknown", const Value& payload = Value());
    void _on_data_changed(const std::string& key, const Value& payload);
    void _on_transaction_complete(const std::string& source, const Value& payload);
    void _safe_ui_call(Step step, const List& args = {});
    void _safe_ui_call(const std::string& label, const std::function<void()>& fn);
    void update_all_displays(bool show_loading = true) override;
    void update_all_displays_full();
    void refresh_staff_table();
    void refresh_current_account_table() override;
    void refresh_cash_table() override;
    void refresh_definition_tables();
    void reload_definition_tables() override;
    void reload_related_combos() override;
    void refresh_dashboard_cards() override;
    void refresh_account_balances() override;

    void _refresh_dashboard_if_visible();
    void _refresh_tools_if_visible();
    void _refresh_crm_ui();
    void _refresh_finance_ui();
    void _refresh_scheduled_transactions_ui();
    void _refresh_repairs_ui();
    void _refresh_services_ui(const std::string& key, const Value& payload);
    void _refresh_staff_ui();
    void _refresh_stock_ops_ui();
    void _refresh_all_non_product_ui();
    void _reload_product_definition_models(const std::optional<std::string>& stock_type = std::nullopt);

    // ---- debt upkeep (main_window_debts.cpp; the label repair in
    // main_window_shell.cpp) -----------------------------------------------------
    // Settles the debt with each gold part of an accepted payment dialog's
    // breakdown, each part on its own; a refused part shows its box and the
    // next goes on.
    void _process_cari_payment_with_product(const db::Record& debt_record, const List& breakdown);
    // Renames the old "NAKiT iŞLEMi" lines by their direction, after a yes.
    void _fix_old_cash_labels();
    // The open money and goods of the records, in one rich-text line each.
    std::string _get_debt_summary_string(const std::vector<db::Record>& records);
    // Settle the debt selected in the receivables or payables table through
    // the customer controller: collect or pay it (in money, or a goods debt
    // as the user chooses), or take back or hand over its goods. No widget
    // calls them; without a page showing the tables they do nothing.
    void _collect_payment();
    void _make_payment();
    void _receive_product_payment();
    void _return_product_payment();

    // ---- the dashboard's figures and clock ------------------------------------
    // Starts a worker while the dashboard is current, or notes that one more
    // run is wanted while one runs.
    void _request_dashboard_refresh();
    void _on_dashboard_data_ready(DashboardWorker* worker, const Value& payload);
    void _on_dashboard_worker_error(DashboardWorker* worker, const QString& err);
    void _on_dashboard_worker_finished(DashboardWorker* worker);
    // What a worker is handed: the user's accounts with their ledgers, the
    // subtitles, the display currency and the rate snapshot.
    cash::DashboardInput _dashboard_input();
    void _write_dashboard_datetime();
    void _register_dashboard_steps();

    // ---- loading overlay -------------------------------------------------------
    void _show_loading(const std::string& message = "Veriler okunuyor...");
    void _hide_loading();
    LoadingDialog* _find_visible_loading_dialog();
    void _pulse_ui();
    void _safe_repaint(QWidget* widget);
    class LoadingScope {
    public:
        LoadingScope(VaridorAzazuZav& w, const std::string& message) : w_(w) { w_._show_loading(message); }
        ~LoadingScope() { w_._hide_loading(); }
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        VaridorAzazuZav& w_;
    };
    LoadingScope _loading_scope(const std::string& message = "Veriler okunuyor...") { return {*this, message}; }

    // ---- status and button states ----------------------------------------------
    void _show_status_message(const std::string& message, int timeout_ms = 3000) override;
    void _update_stock_button_states(const std::string& stock_type);
    void _update_product_def_button_states(const std::string& stock_type);
    void _update_repair_button_states();
    void _update_scheduled_transaction_button_states();
    void _update_accounts_button_states();
    void _update_depot_button_states();

    // ---- tab position, sidebar, navigation --------------------------------------
    std::string _normalized_tab_position() const;
    void _apply_tab_position();
    void _update_sidebar_buttons();
    void _on_tab_changed(int index);
    void switch_to_tab(int index);
    void go_home();
    static List _get_default_tabs_config();
    void _safe_navigate_to_tab(const std::string& widget_attr_name) override;
    void _open_stocks_subtab_by_object_name(const std::string& object_name);
    void _open_stock_definitions(const stock::StockKind& stock_type) override;
    void _open_depots_tab() override;
    void _show_empty_combo_prompt(const std::string& page_label,
                                  std::function<void()> open_callback = nullptr) override;
    void _navigate_to_tab_by_name(const std::string& widget_attr_name);
    List _load_tabs_config();
    static std::string _normalize_stock_type(const stock::StockKind& stock_type);
    stock::StockManager& _get_stock_manager(const stock::StockKind& stock_type);
    stock::ProductDefinitionManager& _get_definition_manager(const stock::StockKind& stock_type);

    // ---- scheduled transactions and the checks of the opening ---------------
    void update_scheduled_transactions_display();
    void _add_scheduled_transaction();
    void _edit_scheduled_transaction();
    void _delete_scheduled_transaction();
    void _complete_selected_scheduled_transaction();
    void _check_for_due_transactions();
    void _handle_due_transaction(const db::Record& plan);
    void _complete_scheduled_transaction(const db::Record& plan);
    void _show_startup_reminders();

    // ---- completing a sale -------------------------------------------------------
    void _complete_transaction(const std::string& stock_type, const std::string& transaction_type);

    // ---- sale documents and the Taxes tab ------------------------------------------
    void _print_pos_invoice(const std::string& stock_type, const std::string& transaction_type);
    void _print_pos_invoice_legacy(const std::string& stock_type, const std::string& transaction_type);
    void _refresh_taxes_ui();
    void _add_tax_definition();
    void _edit_tax_definition();
    void _delete_tax_definition();
    void _add_tax_profile();
    void _edit_tax_profile();
    void _delete_tax_profile();
    void _edit_tax_profile_items();

    // ---- keyboard ----------------------------------------------------------------
    void _create_shortcuts();
    ShortcutManager* shortcut_manager() override { return shortcut_manager_.get(); }

    // ---- custom themes of the profile -------------------------------------------------
    Map _decode_custom_themes_setting() const;
    void _save_custom_themes_setting();
    void _load_profile_custom_themes();
    // Restyles the application with the stored theme: Fusion, then the
    // theme's sheet for a known theme, or for a Qt style name an empty
    // application sheet and that style; then the dashboard's buttons.
    void apply_theme();
    // The theme row of the settings page.
    void _populate_theme_combo();
    void _on_theme_selected(int index);
    void _edit_selected_theme();
    void _delete_selected_theme();
    void _update_theme_buttons_state();
    // The Device Management tab of the settings page.
    void _refresh_device_management_view();
    void _on_device_list_selection_changed(int row);
    void _delete_selected_linked_device();
    void _open_device_pairing_dialog();
    void _open_device_management_dialog();
    void _open_thermal_printer_discovery_dialog();
    void _switch_sub_tab(int index);

    // ---- search results ----------------------------------------------------------
    void navigate_to_item(const Map& data) override;

    // ---- shutdown ------------------------------------------------------------------
    void _shutdown_runtime_services();

    // ---- helpers --------------------------------------------------------------------
    using Shell::has_permission;
    std::vector<std::string> _get_accessible_depots() override;
    static QRegularExpressionValidator* _create_float_validator(int precision = 2);
    static QRegularExpressionValidator* _create_date_validator();
    std::optional<std::string> get_date_from_entry(QWidget* line_edit_widget, const std::string& field_name,
                                                   bool is_optional = false);
    void _copy_text_to_clipboard(const std::string& text);
    QIcon _get_icon(const std::string& icon_name) override;

    // ---- the shell -------------------------------------------------------------------
    ScreenHost& host() override { return *screen_host; }
    PageSet& pages() override { return page_set; }
    ProfileServices& services() { return screen_host->services; }
    finance::FinanceManager* finance_manager() override { return finance_manager_.get(); }
    crm::CRMManager* crm_manager() override { return crm_manager_.get(); }
    reports::ReportGenerator* pdf_report_writer() override;
    reports::ReportGenerator* excel_report_writer() override;
    std::string profile_name() const override { return profile_name_; }
    std::optional<int> current_page_index() const override;
    const config::SafeLangDict& lang() const override { return lang_; }
    const Map& current_user() const override { return current_user_; }
    std::string display_currency() const override { return display_currency_; }
    bool is_boss_mode() const override { return is_boss_mode_; }
    bool starts_page_timers() const override { return options_.start_runtime; }
    // The cloud account's API token, "" when there is none (no assistant).
    std::string api_token() const { return options_.api_token ? options_.api_token() : std::string(); }
    QWidget* window() override { return this; }
    void populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row) override;
    // The money transaction edit dialog over the window.
    std::optional<Map> run_edit_transaction_dialog(const Map& transaction) override;

signals:
    void data_changed(const QString& key, const varnek::Value& payload);
    void transaction_complete(const QString& source, const varnek::Value& payload);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    cash::ScheduledPlanService _plan_service();
    // The plan id of the table's first selected row, none without one.
    std::optional<std::string> _selected_plan_id() const;
    // "<kind> (<name>)" of a plan's account, or "Unknown". With
    // `ledgers_only` only an account that has a ledger is named.
    std::string _plan_account_line(const std::string& target, bool ledgers_only);
    std::vector<ScheduledAccountChoice> _scheduled_account_choices();
    void _show_plan_write_error(const std::string& what, const std::string& error);
    void _start_runtime();
    void _update_dashboard_datetime() { run_step(Step::update_dashboard_datetime); }
    void _refresh_dashboard_widgets() { _safe_ui_call(Step::refresh_dashboard_widgets); }
    void _select_row_by_id(QWidget* table, int key_column, const Value& item_id);
    // A category page under that name that holds pages (a tab set without
    // pages counts as none).
    QWidget* _category_page(const std::string& name) const;

    MainWindowOptions options_;
};

// Runs the scheduled transaction edit dialog over the window.
ScheduledEditAnswer run_edit_scheduled_dialog(QWidget* parent, const config::SafeLangDict& lang, const Map& plan,
                                              const std::vector<ScheduledAccountChoice>& accounts);

// The shared logger the window writes to.
const Logger& main_window_logger();

}  // namespace varnek::ui
