#pragma once
// The main window of one open store profile. It builds, in a fixed order,
// the managers and controllers the screens reach through it, the tabs,
// timers and workers; keeps the screens fresh through its refresh entry
// points; moves the user between pages; offers the permission, input and
// status helpers; and stops everything it started when it closes.
//
// One window serves several small interfaces (the money screens, the tools
// controller, the zakat calculator's books). Its implementation is split
// by area: shell, refresh, overlay, navigation, keyboard, helpers,
// shutdown.
//
// Pages and refresh steps of later screens: the category builders register
// their pages by name (register_widget), and each screen registers the
// refresh steps the shell calls by name (register_ui_step, for instance
// "update_repair_list_display" or "crm_manager.update_person_list_display");
// a step nobody registered is a page that was not built and does nothing.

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
#include "modules/stock/stock_kind.h"
#include "modules/zakat/zakat_sources.h"
#include "ui/app_context.h"
#include "ui/crm/crm_context.h"
#include "ui/main_window/loading_dialog.h"
#include "ui/main_window/runtime_worker.h"
#include "ui/reports/report_notices.h"
#include "ui/tools/tools_host.h"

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
namespace varnek::utils {
class CalendarManager;
}
namespace varnek::zakat {
class ZakatCalculator;
}

namespace varnek::ui {

class InterfaceBuilder;
class LoadingDialog;
class UtilityManager;

// Raised by a refresh step whose widget went away under it (a page rebuilt
// in the middle of a refresh); the refresh wrapper ignores it silently.
class StaleWidgetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
};

class VaridorAzazuZav : public QMainWindow, public CrmAppContext, public ToolsHost, public zakat::ZakatBooks {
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
    std::map<std::string, config::Theme> all_themes;
    bool _startup_phase = true;

    TenantManager* tenant_manager = nullptr;
    db::DataManager* data_manager_ = nullptr;
    db::SettingsManager* settings_manager = nullptr;
    std::unique_ptr<cash::CurrencyManager> currency_manager_;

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
    std::shared_ptr<TransactionManagers> cash_managers_ = std::make_shared<TransactionManagers>();
    std::shared_ptr<TransactionManagers> card_managers_ = std::make_shared<TransactionManagers>();

    // Calculators and controllers.
    std::unique_ptr<zakat::CurrencyManagerRates> zakat_rates;
    std::unique_ptr<zakat::ZakatCalculator> zakat_calculator;
    std::unique_ptr<finance::FinanceManager> finance_manager_;
    std::unique_ptr<crm::CRMManager> crm_manager_;
    std::unique_ptr<UtilityManager> utility_manager;
    // The two report writers every export of the window hands its table to;
    // they show their outcome through the prompter.
    PrompterReportNotifier report_notices;
    std::unique_ptr<reports::PdfReportGenerator> pdf_report_generator;
    std::unique_ptr<reports::ExcelReportGenerator> excel_report_generator;

    std::map<std::string, List> pos_carts;
    std::map<std::string, std::map<std::string, QPointer<QObject>>> stock_widgets;

    std::unique_ptr<InterfaceBuilder> ui_builder;
    QPointer<QHBoxLayout> main_layout;
    QPointer<QWidget> sidebar_container;
    QPointer<QVBoxLayout> sidebar_layout;
    QPointer<QTabWidget> tabs;
    QPointer<QWidget> dashboard_tab_widget;

    QPointer<LoadingDialog> _loading_dialog;
    int _loading_depth = 0;
    bool _loading_owns_dialog = false;
    RuntimeWorker* _dashboard_worker = nullptr;
    RuntimeWorker* _tx_worker = nullptr;
    bool _dashboard_refresh_pending = false;
    bool _is_logging_out = false;
    RuntimeWorker* _sync_worker = nullptr;
    bool _sync_deferred_notice_shown = false;

    QPointer<QTimer> datetime_timer, rates_timer, dashboard_data_timer, conflict_check_timer;

    // ---- page registry and refresh steps -------------------------------------
    // Registers a page or widget under an attribute name; nullptr keeps the
    // name registered but holding nothing.
    void register_widget(const std::string& name, QWidget* w);
    bool has_widget_name(const std::string& name) const;
    using UiStep = std::function<void(const List& args)>;
    void register_ui_step(const std::string& name, UiStep step);
    bool has_ui_step(const std::string& name) const;
    // Runs a registered step directly (its errors pass on); an unregistered
    // step does nothing.
    void run_step(const std::string& name, const List& args = {});
    // Whether the window holds that controller ("finance_manager", or one
    // whose steps a screen registered under "<name>.").
    bool holds(const std::string& controller) const;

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
    void _safe_ui_call(const std::string& step, const List& args = {});
    void _safe_ui_call(const std::string& label, const std::function<void()>& fn);
    void update_all_displays(bool show_loading = true) override;
    void update_all_displays_full();
    void refresh_staff_table();
    void refresh_current_account_table() override;
    void refresh_cash_table() override;
    void refresh_definition_tables();
    void reload_definition_tables();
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
    void _update_transaction_button_states(QWidget* edit_btn, QWidget* delete_btn, QWidget* table);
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
    void _safe_navigate_to_tab(const std::string& widget_attr_name);
    void _open_stocks_subtab_by_object_name(const std::string& object_name);
    void _open_stock_definitions(const stock::StockKind& stock_type);
    void _open_depots_tab();
    void _show_empty_combo_prompt(const std::string& page_label, std::function<void()> open_callback = nullptr);
    void _navigate_to_tab_by_name(const std::string& widget_attr_name);
    List _load_tabs_config();
    static std::string _normalize_stock_type(const stock::StockKind& stock_type);
    stock::StockManager& _get_stock_manager(const stock::StockKind& stock_type);
    stock::ProductDefinitionManager& _get_definition_manager(const stock::StockKind& stock_type);

    // ---- keyboard ----------------------------------------------------------------
    void _create_shortcuts();
    void _switch_sub_tab(int index);

    // ---- search results ----------------------------------------------------------
    void navigate_to_item(const Map& data) override;

    // ---- shutdown ------------------------------------------------------------------
    void _shutdown_runtime_services();

    // ---- helpers --------------------------------------------------------------------
    bool has_permission(const std::string& perm_id) const override;
    std::vector<std::string> _get_accessible_depots();
    static QRegularExpressionValidator* _create_float_validator(int precision = 2);
    static QRegularExpressionValidator* _create_date_validator();
    bool _show_confirm_dialog(const std::string& title, const std::string& message) override;
    std::optional<double> get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                               bool allow_zero = true,
                                               std::optional<int> precision = std::nullopt) override;
    std::optional<std::string> get_date_from_entry(QWidget* line_edit_widget, const std::string& field_name,
                                                   bool is_optional = false);
    void _copy_text_to_clipboard(const std::string& text);
    QIcon _get_icon(const std::string& icon_name) override;

    // ---- AppContext / ToolsHost / ZakatBooks -----------------------------------------
    db::DataManager& data_manager() override { return *data_manager_; }
    cash::CurrencyManager& currency_manager() override { return *currency_manager_; }
    cash::CashAccountManager& cash_account_manager() override { return *cash_account_manager_; }
    cash::CardAccountManager& card_account_manager() override { return *card_account_manager_; }
    TransactionManagers& cash_managers() override { return *cash_managers_; }
    TransactionManagers& card_managers() override { return *card_managers_; }
    finance::FinanceManager* finance_manager() override { return finance_manager_.get(); }
    db::SettingsManager* profile_settings() override { return settings_manager; }
    crm::PersonManager& person_manager() override { return *person_manager_; }
    crm::DebtManager& debt_manager() override { return *debt_manager_; }
    crm::CustomerHistoryManager& customer_history_manager() override { return *customer_history_manager_; }
    stock::StockManager& stock_manager() override { return *stock_manager_; }
    stock::ProductDefinitionManager& product_manager() override { return *product_manager_; }
    stock::DepotManager& depot_manager() override { return *depot_manager_; }
    crm::CRMManager* crm_manager() override { return crm_manager_.get(); }
    std::string profile_name() override { return profile_name_; }
    std::optional<int> current_page_index() const override;
    stock::BarcodeHistoryManager* barcode_history() override { return barcode_history_manager; }
    const config::SafeLangDict& lang() const override { return lang_; }
    const Map& current_user() const override { return current_user_; }
    std::string display_currency() const override { return display_currency_; }
    std::string display_currency() override { return display_currency_; }
    bool is_boss_mode() const override { return is_boss_mode_; }
    QWidget* widget(const std::string& name) const override;
    void set_widget(const std::string& name, QWidget* w) override { register_widget(name, w); }
    QWidget* window() override { return this; }
    std::optional<Map> run_edit_transaction_dialog(const Map& transaction) override;
    void populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row) override;
    utils::CalendarManager* calendar_manager() override { return calendar_manager_; }
    std::vector<db::Record> get_all(const std::string& manager_name) override;
    Rows stock_items(zakat::StockKind kind) override;
    std::optional<Map> find_definition(zakat::StockKind kind, const std::string& product_name) override;
    Rows cash_accounts() override;
    Rows card_accounts() override;
    std::optional<Map> account_balance(const std::string& account_id) override;
    Rows debts_by_type(const std::string& record_type) override;
    using AppContext::widget_as;

signals:
    void data_changed(const QString& key, const varnek::Value& payload);
    void transaction_complete(const QString& source, const varnek::Value& payload);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _start_runtime();
    void _update_dashboard_datetime() { run_step("_update_dashboard_datetime"); }
    void _refresh_dashboard_widgets() { _safe_ui_call("_refresh_dashboard_widgets"); }
    void _select_row_by_id(QWidget* table, int key_column, const Value& item_id);
    // A category page under that name that holds pages (a tab set without
    // pages counts as none).
    QWidget* _category_page(const std::string& name) const;

    MainWindowOptions options_;
    std::map<std::string, QPointer<QWidget>> widgets_;
    std::map<std::string, UiStep> ui_steps_;
};

// The shared logger the window writes to.
const Logger& main_window_logger();

}  // namespace varnek::ui
