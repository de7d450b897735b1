// Construction, held components, widgets and the first data load.

#include <QFont>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/tenant_manager.h"
#include "core/text.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/container/service_container.h"
#include "modules/documents/document_service.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/scheduled_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/sales/sale_manager.h"
#include "modules/sales/transaction_service.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/category_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_ledger_legs.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "modules/tax/tax_managers.h"
#include "modules/utils/calendar_manager.h"
#include "modules/zakat/zakat_calculator.h"
#include "ui/crm/crm_manager.h"
#include "ui/finance/finance_manager.h"
#include "ui/reports/report_manager.h"
#include "ui/sales/sale_documents.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/tax_screen.h"
#include "ui/admin/admin_manager.h"
#include "ui/admin/admin_screens.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"
#include "ui/sales/counter_sale.h"
#include "ui/stock/definitions_screen.h"
#include "ui/stock/stock_screens.h"
#include "ui/dialogs/barcodes/created_barcodes_dialog.h"
#include "ui/dialogs/barcodes/gold_entry_dialog.h"
#include "ui/dialogs/quick_transaction/quick_transaction_dialog.h"
#include "ui/sales/sale_completion.h"
#include "ui/services/repair_actions.h"
#include "ui/tools/agenda_actions.h"
#include "ui/stock/depots_screen.h"
#include "ui/stock/stock_tab_set.h"
#include "ui/tools/utility_manager.h"
#include "ui/tools/zakat_actions.h"

namespace varnek::ui {

namespace {

// Setting of the profile that marks the automatic label repair as done: _load_initial_data runs
// the repair while the value is not "1" and sets it to "1" afterwards.
constexpr const char* HISTORY_FIX_KEY = "startup_history_fix_done_v1";
// Compared with the stored event type character by character, so the unusual mix of small and
// capital letters has to stay exactly like this.
constexpr const char* OLD_CASH_LABEL = "NAKiT iŞLEMi";

// The profile's language code, else the global one, else "TR". A code that
// cannot name a translation file (it would point outside the language
// folder) counts as "TR".
std::string resolve_language(const db::SettingsManager& settings) {
    // The value is stripped first, so a setting made only of blanks counts as no setting and the
    // global language is asked.
    std::string code = text::strip(settings.get_setting("language", "").to_text());
    if (code.empty()) {
        const Value global = config::get_global_setting("language", "TR");
        code = text::strip(global.is_null() ? std::string() : global.to_text());
    }
    return config::is_valid_language_code(code) ? code : "TR";
}

// The new label of an old cash history event, or none.
std::optional<std::string> repaired_label(const db::Record& event) {
    // The direction comes from the amounts: a credit of 50 gives "NAKiT GiRiŞi", a debt of 50
    // without credit gives "NAKiT çIKIŞI". If both are above zero the credit decides; if neither
    // is, the event keeps its old label. As the new labels differ from the old one, a repaired
    // event is not picked up again by a later run.
    if (event.get("event_type").to_text() != OLD_CASH_LABEL) return std::nullopt;
    if (event.get("credit_original").to_number().value_or(0.0) > 0) return "NAKiT GiRiŞi";
    if (event.get("debt_original").to_number().value_or(0.0) > 0) return "NAKiT çIKIŞI";
    return std::nullopt;
}

}  // namespace

const Logger& main_window_logger() { return config::logger(); }

// The repair on request, doing the same relabelling as the automatic one in _load_initial_data but
// after a confirmation and with a count at the end. It neither reads nor sets HISTORY_FIX_KEY, so
// it can be run as often as wanted. In boss mode it is refused before anything is read.
void VaridorAzazuZav::_fix_old_cash_labels() {
    if (is_boss_mode_) {
        show_warning("Hata", "Tüm şubeler görünümünde kayıt yazılamaz.");
        return;
    }
    if (!_show_confirm_dialog("Veri Onarımı",
                              "Eski 'NAKiT iŞLEMi' etiketli kayıtlar, tutar yönüne göre 'GiRiŞ' veya 'çIKIŞ' olarak "
                              "yeniden adlandırılacak.\nOnaylıyor musunuz?"))
        return;
    int repaired = 0;
    for (const db::Record& event : customer_history_manager_->get_all()) {
        const auto label = repaired_label(event);
        if (!label) continue;
        const std::string id = event.get("id").to_text();
        // Each event has its own guard, so one that cannot be written is logged with its id and
        // the loop goes on to the next.
        try {
            // Only a write that happened counts.
            if (!customer_history_manager_->update_item(id, Map{{"event_type", *label}}))
                throw DatabaseError("kayıt güncellenemedi");
            ++repaired;
        } catch (const std::exception& e) {
            main_window_logger().error("Cash label fix failed (id=" + id + "): " + e.what());
        }
    }
    if (repaired > 0) {
        update_all_displays();
        show_information("Başarılı", std::to_string(repaired) + " adet eski kayıt düzeltildi.");
    } else {
        show_information("Bilgi", "Düzeltilecek eski kayıt bulunamadı.");
    }
}

// Builds the window in the order of its dependencies: data and settings, language and themes, the
// managers with screen_host, the screens and their steps, then the widgets, and last the signals
// and timers. Several screens take references to ones built before them, so moving a block up can
// dereference a pointer that is still null.
VaridorAzazuZav::VaridorAzazuZav(const std::string& profile_file_path_arg, const std::string& profile_name_arg,
                                 std::optional<Map> user_data, db::DataManager* data_manager_arg,
                                 db::SettingsManager* settings_manager_arg, TenantManager* tenant_manager_arg,
                                 bool is_boss_mode_arg, MainWindowOptions options)
    : QMainWindow(nullptr), options_(std::move(options)) {
    // A factory given in the options replaces the standard services page.
    services_page_factory = options_.services_factory ? options_.services_factory : make_services_page;
    setStyleSheet("QMainWindow { background-color: #2d2d2d; color: white; }");
    profile_file_path = profile_file_path_arg;
    profile_name_ = profile_name_arg;
    is_boss_mode_ = is_boss_mode_arg;
    // Without a user, or with an empty map, the window runs as an admin named "Admin". A caller
    // that wants limited rights therefore has to pass a filled map.
    current_user_ = (user_data && !user_data->empty())
                        ? *user_data
                        : Map{{"role", "admin"}, {"name", "Admin"}, {"permissions", "ALL"}};

    // The tenant, data and settings managers follow one pattern: a pointer passed in is used but
    // not owned and must outlive the window, while a null one makes the window create its own and
    // keep it in the matching own_ member.
    if (!tenant_manager_arg) own_tenant_manager_ = std::make_unique<TenantManager>();
    tenant_manager = tenant_manager_arg ? tenant_manager_arg : own_tenant_manager_.get();
    if (!data_manager_arg) own_data_manager_ = std::make_unique<db::DataManager>(profile_file_path);
    data_manager_ = data_manager_arg ? data_manager_arg : own_data_manager_.get();
    currency_manager_ = std::make_unique<cash::CurrencyManager>(options_.rate_client);
    // The settings are read through the data manager, so data_manager_ has to be settled before
    // this line.
    if (!settings_manager_arg) own_settings_manager_ = std::make_unique<db::SettingsManager>(*data_manager_);
    settings_manager = settings_manager_arg ? settings_manager_arg : own_settings_manager_.get();
    // Built before the window loads its own language table, so the service
    // loads the table of the language active at this moment.
    document_service =
        std::make_unique<documents::DocumentService>(*data_manager_, *settings_manager, document_dialogs, &lang_);
    // The theme manager must exist before the profile's themes are loaded, and both must be done
    // before build_all_themes merges them into all_themes below.
    custom_theme_manager = std::make_unique<CustomThemeManager>();
    _load_profile_custom_themes();

    current_lang_code = resolve_language(*settings_manager);
    // The language found is also written to the global settings. A profile without a language of
    // its own, opened later, thus starts in the language of the profile opened last.
    config::set_global_setting("language", current_lang_code);
    lang_ = config::load_language(current_lang_code);
    // The currency for display comes from the profile and falls back to "TRY"; base_currency is a
    // constant and does not follow it.
    display_currency_ = settings_manager->get_setting("display_currency", "TRY").to_text();
    base_currency = config::BASE_CURRENCY;
    all_themes = build_all_themes(custom_theme_manager->get_themes());
    // Stays true until _load_initial_data has ended, whether that load succeeds or fails.
    _startup_phase = true;

    // Everything below relies on this call: it creates the container, the manager pointers and
    // screen_host, which nearly all the screens take by reference.
    _initialize_managers();

    // The customer exchange's depot legs go through the stock ledger.
    finance_manager_ = std::make_unique<finance::FinanceManager>(
        *screen_host, std::make_shared<stock::StockLedgerLegs>(stock::StockKindManagers{*stock_manager_, *product_manager_},
                                                               stock::StockKindManagers{*ziynet_stock_manager, *ziynet_manager},
                                                               stock::StockKindManagers{*scrap_stock_manager, *scrap_manager}));
    crm_manager_ = std::make_unique<crm::CRMManager>(*screen_host);
    // The managers and services for the dialog are gathered when it is opened, not here. The
    // callback captures the window itself, so it must not be called after the window is gone.
    crm_manager_->posting_window = [this](const std::string& mode, const std::string& person) {
        return quick::run_quick_transaction(mode, person, quick::QuickManagers::of(screen_host->services), lang_, this,
                                            quick::QuickServices::standard(document_service.get(),
                                                                           tax_definition_manager));
    };
    utility_manager = std::make_unique<UtilityManager>(*screen_host);
    sale_documents = std::make_unique<SaleDocuments>(*screen_host, document_service.get());
    // Looks the cart up at the time of the call, which is why it can be set before pos_carts is
    // filled. It hands out a copy, and an unknown key gives an empty cart.
    sale_documents->cart_of = [this](const std::string& key) {
        const auto it = pos_carts.find(key);
        return it == pos_carts.end() ? List{} : it->second;
    };
    // Has to be built before settings_screen, which takes it by reference.
    tax_screen = std::make_unique<TaxScreen>(
        *screen_host, TaxScreenManagers{*container->tax_definition_manager, *container->tax_profile_manager,
                                        *container->tax_profile_item_manager});
    // The backup wiring further down reads admin_manager, so it has to be created before that
    // point.
    _create_admin_manager();
    report_manager = std::make_unique<ReportManager>(
        *screen_host, ReportSources{*container->sale_manager, *container->tax_application_manager});
    // Each register_steps call makes a screen's actions reachable by their Step, so other code can
    // run them without knowing the screen. They are registered before _create_ui builds the pages.
    report_manager->register_steps(page_set);
    // The person's statement report titles its lines as the statement does.
    report_manager->display_event_type = [this](const db::Record& line) {
        return crm_manager_->_get_display_event_type(line);
    };
    _register_dashboard_steps();
    agenda_actions = std::make_unique<AgendaActions>(*screen_host);
    agenda_actions->register_steps(page_set);
    zakat_actions = std::make_unique<ZakatActions>(*screen_host, *zakat_calculator);
    zakat_actions->register_steps(page_set);
    // The colour is asked for at each call, so rows drawn after a change of theme get the new one;
    // "#111111" stands in when the theme has no such entry.
    zakat_actions->row_text_colour = [this] { return active_theme_colour(*this, "text_dark", "#111111"); };
    settings_screen = std::make_unique<SettingsScreen>(
        *screen_host, SettingsThemes{*custom_theme_manager, all_themes, [this] { apply_theme(); }}, *tax_screen,
        current_lang_code);
    repair_actions = std::make_unique<RepairActions>(*screen_host);
    repair_actions->register_steps(page_set);
    // The backup service stays owned by admin_manager. The settings screen holds only a plain
    // pointer, so admin_manager must not be replaced while the screen is in use.
    settings_screen->backup_service = admin_manager->backup_service.get();
    settings_screen->backup_manual_download = [this] { admin_manager->_backup_manual_download(); };
    settings_screen->restore_backup_from_file = [this] { admin_manager->_restore_backup_from_file(); };
    // The controllers' refresh steps.
    const std::pair<Step, std::function<void()>> controller_steps[] = {
        {Step::crm_update_person_list_display, [this] { crm_manager_->update_person_list_display(); }},
        {Step::crm_update_new_accounts_tab_view, [this] { crm_manager_->_update_new_accounts_tab_view(); }},
        {Step::crm_update_person_comboboxes, [this] { crm_manager_->update_person_comboboxes(); }},
        {Step::crm_update_excel_account_view, [this] { crm_manager_->_update_excel_account_view(); }},
        {Step::finance_update_cash_transaction_display,
         [this] { finance_manager_->update_cash_transaction_display(); }},
        {Step::finance_update_card_transaction_display,
         [this] { finance_manager_->update_card_transaction_display(); }},
        {Step::finance_update_all_account_combos, [this] { finance_manager_->update_all_account_combos(); }},
        // The window's own: the scheduled transactions and the checks of
        // the opening.
        {Step::update_scheduled_transactions_display, [this] { update_scheduled_transactions_display(); }},
        {Step::add_scheduled_transaction, [this] { _add_scheduled_transaction(); }},
        {Step::update_scheduled_transaction_button_states, [this] { _update_scheduled_transaction_button_states(); }},
        {Step::complete_selected_scheduled_transaction, [this] { _complete_selected_scheduled_transaction(); }},
        {Step::edit_scheduled_transaction, [this] { _edit_scheduled_transaction(); }},
        {Step::delete_scheduled_transaction, [this] { _delete_scheduled_transaction(); }},
        {Step::update_repair_button_states, [this] { _update_repair_button_states(); }},
        {Step::check_for_due_transactions, [this] { _check_for_due_transactions(); }},
        {Step::show_startup_reminders, [this] { _show_startup_reminders(); }},
    };
    // The array is gone when the constructor ends, so each function is copied into the registered
    // step. Steps are called with a list of arguments, which these ones ignore.
    for (const auto& [step, call] : controller_steps) register_ui_step(step, [call](const List&) { call(); });

    // Needs the settings and the merged themes from above. The theme is applied here, before the
    // pages are built.
    theme_manager = std::make_unique<AppThemeManager>(*this, *settings_manager, all_themes);
    theme_manager->apply_theme();

    // With the profile "Shop" and the user "Admin" the title reads as the translated application
    // name followed by " - [Shop] - Admin".
    setWindowTitle(QString::fromStdString(lang_["app_title"].to_text() + " - [" + profile_name_ + "] - " +
                                          current_user_.get("name").to_text()));
    setGeometry(100, 100, 1600, 950);
    setFont(QFont("Segoe UI", 10));

    // One empty cart for each pair of goods and direction. The keys join the two with an
    // underscore, as in "Product_Sale", and sale_documents->cart_of finds the carts by the same
    // keys.
    for (const char* key :
         {"Product_Sale", "Product_Purchase", "Scrap_Sale", "Scrap_Purchase", "Ziynet_Sale", "Ziynet_Purchase"})
        pos_carts[key] = List{};
    shortcut_manager_ = std::make_unique<ShortcutManager>(main_window_logger());
    counter_sale = std::make_unique<CounterSale>(*screen_host, pos_carts, tax_definition_manager, category_manager);
    counter_sale->register_steps(page_set);
    // Gold pieces at the counter and in the payment dialog are described
    // one by one in the per-piece dialog.
    barcodes::install_gold_entry_dialog();
    // New pieces of the stock screens' batches are shown for their labels.
    barcodes::install_created_barcodes_dialog();
    // Takes counter_sale by reference and so must be built after it.
    sale_completion = std::make_unique<SaleCompletion>(*screen_host, *counter_sale, *container->transaction_service);
    sale_completion->show_loading = [this](const std::string& message) { _show_loading(message); };
    sale_completion->hide_loading = [this] { _hide_loading(); };
    // The address of the window's member is handed over, not its value, so a worker put into the
    // slot by sale_completion is seen by the window too.
    sale_completion->worker_slot = &_tx_worker;
    // The two handlers lead from the counter's pages back to the window, so counter_sale needs to
    // know neither sale_completion nor sale_documents.
    counter_sale->complete_handler = [this](const std::string& kind, const std::string& direction) {
        _complete_transaction(kind, direction);
    };
    // The pages' print button prints the page's cart with its snapshot.
    counter_sale->print_handler = [this](const std::string& kind, const std::string& direction) {
        _print_pos_invoice(kind, direction);
    };
    definitions_screen = std::make_unique<DefinitionsScreen>(*screen_host, category_manager, sale_manager);
    definitions_screen->register_steps(page_set);
    definitions_screen->emit_data_changed = [this](const std::string& key, const Value& payload) {
        _emit_data_changed(key, payload);
    };
    depots_screen = std::make_unique<DepotsScreen>(*screen_host, *stock_movement_manager);
    depots_screen->register_steps(page_set);
    // Takes depots_screen by reference, so the two have to be created in this order.
    stock_tab_set = std::make_unique<StockTabSet>(*screen_host, *depots_screen);
    stock_tab_set->register_steps(page_set);
    // sale_documents was created before counter_sale, so the callbacks that need the counter are
    // attached only here.
    sale_documents->cart_currency = [this](const List& cart) { return counter_sale->_get_cart_currency(cart); };
    sale_documents->tax_snapshot = [this](const std::string& kind, const std::string& direction, const List& cart,
                                          const SaleDocuments::PageWidgets&) {
        List copy = cart;  // printing leaves the cart as it is
        const sales::CartSnapshot snap =
            counter_sale->_build_pos_tax_snapshot(kind, direction, copy, counter_sale->page(kind, direction));
        Map snapshot = snap.snapshot;
        // The callback returns a single map, so an error that blocks the tax calculation travels
        // inside it under SNAPSHOT_TAX_ERROR, and whoever uses the snapshot can look for that key.
        if (const auto error = snap.blocking_tax_error()) snapshot.set(SNAPSHOT_TAX_ERROR, *error);
        return snapshot;
    };

    stock_screens = std::make_unique<StockScreens>(*screen_host);
    stock_screens->register_steps(page_set);

    // The widgets come after the screens and their steps, since pages are built from them. The
    // next lines use page_set.stock, which must be set by the time this returns.
    _create_ui();
    // The stock pages built their widgets into these maps; a kind none of
    // them built still gets its empty map.
    for (const char* key : {"Product", "Scrap", "Ziynet"}) page_set.stock->stock_widgets.try_emplace(key);
    // The signals carry Qt strings, which are turned into standard ones for the handlers. Both are
    // connected after the widgets are built, so a signal sent during the building does not reach
    // these handlers.
    connect(this, &VaridorAzazuZav::data_changed, this,
            [this](const QString& key, const Value& payload) { _on_data_changed(key.toStdString(), payload); });
    connect(this, &VaridorAzazuZav::transaction_complete, this, [this](const QString& source, const Value& payload) {
        _on_transaction_complete(source.toStdString(), payload);
    });
    _create_shortcuts();

    // The starting state of the loading box and the workers. The first load that _create_ui has
    // put on a timer cannot get in before these lines, because it needs the event loop, which gets
    // control only after the constructor.
    _loading_dialog = nullptr;
    _loading_depth = 0;
    _loading_owns_dialog = false;
    _dashboard_worker = nullptr;
    _tx_worker = nullptr;
    _dashboard_refresh_pending = false;
    _is_logging_out = false;
    _sync_worker = nullptr;
    _sync_deferred_notice_shown = false;

    main_window_logger().info("Uygulama başlatıldı. Kullanıcı: " + current_user_.get("name").to_text() +
                              ", Profil: " + profile_name_);
    // Without this option no timer is started, and _create_ui schedules no first load either, so
    // the window stands still after its construction.
    if (options_.start_runtime) _start_runtime();
}

// The widgets are deleted in the destructor's body because the members, and with them the
// managers, are destroyed only after it. The tabs and the sidebar are children of the central
// widget and go with it.
VaridorAzazuZav::~VaridorAzazuZav() {
    // Pages and controllers may call back into the managers while Qt tears
    // the widgets down; take the widgets down first.
    _shutdown_runtime_services();
    delete centralWidget();
}

// Starts the repeating timers and the first single runs. Each timer is a child of the window, so
// Qt deletes it along with the window.
void VaridorAzazuZav::_start_runtime() {
    const auto make_timer = [this](int interval, std::function<void()> slot) {
        auto* t = new QTimer(this);
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, std::move(slot));
        t->start();
        return t;
    };
    // The timers keep this plain pointer, so currency_manager_ must stay the same object for as
    // long as they run.
    cash::CurrencyManager* rates = currency_manager_.get();
    // Intervals are in milliseconds: the clock moves every second, the rates are fetched every
    // 1800000 ms, which is 30 minutes, and the dashboard and the conflict check follow every 15
    // seconds.
    datetime_timer = make_timer(1000, [this] { _safe_ui_call(Step::update_dashboard_datetime); });
    rates_timer = make_timer(1800000, [rates] { rates->_fetch_all_rates(); });
    dashboard_data_timer = make_timer(15000, [this] { _refresh_dashboard_widgets(); });
    conflict_check_timer = make_timer(15000, [this] { _safe_ui_call(Step::check_conflict_logs); });
    // The sync worker and the automatic backup schedule come with the cloud
    // screens; they register these steps.
    run_step(Step::start_sync_worker);
    run_step(Step::schedule_auto_backup);
    // A timer fires for the first time only after a full interval, so the clock is set once at
    // once. For the same reason the two single shots below bring the first dashboard data after
    // 0.3 seconds and the first rates after 1.5, instead of after 15 seconds and 30 minutes.
    _update_dashboard_datetime();
    QTimer::singleShot(1500, this, [rates] { rates->_fetch_all_rates(); });
    QTimer::singleShot(300, this, [this] { _refresh_dashboard_widgets(); });
}

// Creates the service container and copies its pointers into the window's members. The container
// owns the managers, so those members are only shortcuts that are valid as long as it lives. A
// manager added to the container needs its line here before the window can use it.
void VaridorAzazuZav::_initialize_managers() {
    container = std::make_unique<container::ServiceContainer>(profile_file_path, data_manager_, settings_manager,
                                                              currency_manager_.get());
    container::ServiceContainer& c = *container;
    // The container builds the booking service without a user; a booking
    // from this window is made by the window's signed-in user.
    c.transaction_service->current_user = current_user_;
    // From here on the window uses the container's data and settings managers, so that both work
    // on the same objects.
    data_manager_ = c.data_manager;
    settings_manager = c.settings_manager;
    auth_repo = c.auth_repo.get();
    person_manager_ = c.person_manager.get();
    product_manager_ = c.product_manager.get();
    stock_manager_ = c.stock_manager.get();
    scrap_manager = c.scrap_manager.get();
    scrap_stock_manager = c.scrap_stock_manager.get();
    ziynet_manager = c.ziynet_manager.get();
    ziynet_stock_manager = c.ziynet_stock_manager.get();
    debt_manager_ = c.debt_manager.get();
    repair_manager = c.repair_manager.get();
    sale_manager = c.sale_manager.get();
    calendar_manager_ = c.calendar_manager.get();
    customer_history_manager_ = c.customer_history_manager.get();
    depot_manager_ = c.depot_manager.get();
    scheduled_transaction_manager = c.scheduled_transaction_manager.get();
    stock_movement_manager = c.stock_movement_manager.get();
    barcode_history_manager = c.barcode_history_manager.get();
    category_manager = c.category_manager.get();
    tax_definition_manager = c.tax_definition_manager.get();
    tax_application_manager = c.tax_application_manager.get();
    tax_engine = c.tax_engine.get();
    cash_account_manager_ = c.cash_account_manager.get();
    card_account_manager_ = c.card_account_manager.get();
    // The ledgers of the cash and card accounts, reached through a pointer and keyed by account
    // id. The scheduled plans look up their target in these two maps.
    cash_managers_ = c.cash_managers;
    card_managers_ = c.card_managers;
    // Gathers the container's services and so has to come after the container has been set up, but
    // before the zakat books and the screens that are given a reference to it.
    screen_host = std::make_unique<ScreenHost>(ProfileServices::of(c), *this);
    // The calculator holds on to neither books nor rates of its own making: both are members of
    // the window, built first and passed in by reference.
    zakat_books = std::make_unique<HostBooks>(*screen_host);
    zakat_rates = std::make_unique<zakat::CurrencyManagerRates>(*currency_manager_);
    zakat_calculator = std::make_unique<zakat::ZakatCalculator>(*zakat_books, *zakat_rates);
    // The generators are given lang_, which the constructor has loaded before calling this method.
    pdf_report_generator = std::make_unique<reports::PdfReportGenerator>(currency_manager_.get(), settings_manager,
                                                                         lang_, report_notices);
    excel_report_generator = std::make_unique<reports::ExcelReportGenerator>(currency_manager_.get(), settings_manager,
                                                                             lang_, report_notices);
    main_window_logger().info("ServiceContainer entegrasyonu tamamlandı.");
}

// The generator remains the window's property and must not be deleted by the caller. Before
// _initialize_managers has run, the result is null; the same holds for the Excel writer below.
reports::ReportGenerator* VaridorAzazuZav::pdf_report_writer() { return pdf_report_generator.get(); }

reports::ReportGenerator* VaridorAzazuZav::excel_report_writer() { return excel_report_generator.get(); }

// Builds the central widget with the sidebar and the main tabs, then the status bar. The builder
// is kept in a member and makes the pages first; the category tabs are put together from it
// afterwards.
void VaridorAzazuZav::_create_ui() {
    ui_builder = std::make_unique<InterfaceBuilder>(*this);
    auto* central = new QWidget(this);
    main_layout = new QHBoxLayout(central);
    main_layout->setContentsMargins(0, 0, 0, 0);
    main_layout->setSpacing(0);
    setCentralWidget(central);

    sidebar_container = new QWidget(central);
    sidebar_layout = new QVBoxLayout(sidebar_container);
    sidebar_layout->setContentsMargins(0, 0, 0, 0);
    // The sidebar is created in every case but starts hidden, with its width fixed at 260 pixels.
    sidebar_container->hide();
    sidebar_container->setFixedWidth(260);
    main_layout->addWidget(sidebar_container);

    tabs = new QTabWidget(central);
    tabs->setIconSize(QSize(24, 24));
    // Connected before any tab exists. Qt reports a change of the current tab when the first one
    // is added, so _on_tab_changed already runs with index 0 while the remaining tabs are still
    // missing, and it has to cope with that.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { _on_tab_changed(index); });

    // Tab titles come from the language table; the second text is shown when the key is missing.
    const auto label = [this](const char* key, const char* fallback) {
        return QString::fromStdString(lang_.text(key, fallback));
    };
    // Decides both which pages the builder makes and whether the settings tab is added below, so
    // the two cannot drift apart.
    const bool admin = current_user_.get("role").to_text() == "admin";
    ui_builder->build_pages(admin);
    // The main tabs in their fixed order: positions 0 to 6 are always
    // there (the sidebar, the refreshes and the F-keys rely on them), then
    // the assistant with a cloud token, then the settings for an admin.
    dashboard_tab_widget = ui_builder->create_dashboard_tab();
    tabs->addTab(dashboard_tab_widget, label("dashboard_tab", "Dashboard"));
    tabs->addTab(ui_builder->build_shopping_category(), label("cat_shopping", "Alışveriş"));
    tabs->addTab(ui_builder->build_finance_category(), label("cat_money", "Para işlemleri"));
    tabs->addTab(ui_builder->build_stock_category(), label("cat_stocks", "Stok işlemleri"));
    tabs->addTab(ui_builder->build_customer_category(), label("cat_customers", "Müşteri işlemleri"));
    tabs->addTab(ui_builder->build_services_category(), label("cat_services", "Hizmetler"));
    tabs->addTab(ui_builder->build_tools_category(), label("cat_tools", "Araçlar"));
    // This tab moves the one after it: for an admin the settings are at position 8 with a token
    // and at position 7 without. Code that looks for either of the two must not count on a fixed
    // index.
    if (!api_token().empty()) tabs->addTab(ui_builder->create_ai_tab(), QString::fromUtf8("AI Asistan 🤖"));
    if (admin) tabs->addTab(ui_builder->build_settings_category(), label("settings_tab", "Ayarlar"));
    main_layout->addWidget(tabs);
    setStatusBar(new QStatusBar(this));
    tabs->setCurrentIndex(0);
    _apply_tab_position();
    // The combos exist only if the settings page was built with them, so the step is skipped
    // otherwise.
    if (page_set.settings && page_set.settings->transfer_target_profile_combo)
        _safe_ui_call(Step::populate_transfer_tab_combos);
    // The load waits 50 ms on a timer, so it starts from the event loop, when the constructor has
    // finished and the window is complete.
    if (options_.start_runtime) QTimer::singleShot(50, this, [this] { _load_initial_data(); });
}

// Runs once after the opening: repairs old labels if that is still due, fills the combos, and puts
// the full refresh and the startup checks on timers. The loading box is shown at the start and
// hidden at the end, and a failure in between is logged without closing the window.
void VaridorAzazuZav::_load_initial_data() {
    // Missing pages and widgets gone away are logged under the step's label
    // and the load goes on; any other failure ends the guarded block.
    const auto safe_ui_call = [](const std::function<void()>& fn, const std::string& label) {
        try {
            fn();
        } catch (const StaleWidgetError& e) {
            main_window_logger().exception("Post-login UI call skipped (" + label + "): " + e.what(), e);
        } catch (const NotFoundError& e) {
            main_window_logger().exception("Post-login UI call skipped (" + label + "): " + e.what(), e);
        }
    };
    _show_loading("Başlangıç verileri hazırlanıyor...");
    try {
        // A profile that has never stored the flag reads "0" and gets the repair; once "1" is
        // stored, the history is no longer walked through at the opening.
        if (settings_manager->get_setting(HISTORY_FIX_KEY, "0").to_text() != "1") {
            bool changed = false;
            std::size_t position = 0;
            for (const db::Record& event : customer_history_manager_->get_all()) {
                if (const auto label = repaired_label(event)) {
                    const std::string id = event.get("id").to_text();
                    // A failed write is logged and skipped, so a single bad event cannot stop the
                    // opening.
                    try {
                        customer_history_manager_->update_item(id, Map{{"event_type", *label}});
                        changed = true;
                    } catch (const std::exception& e) {
                        main_window_logger().error("Customer history oto-onarım başarısız (id=" + id +
                                                   "): " + e.what());
                    }
                }
                // Lets the interface breathe at positions 0, 25, 50 and so on, so the loading box
                // stays alive during a long history without paying for it on every event.
                if (position % 25 == 0) _pulse_ui();
                ++position;
            }
            // Reached once the whole history has been walked through. Events whose write threw do
            // not hold the flag back; _fix_old_cash_labels can still pick them up. If reading the
            // history itself throws, the flag stays unset and the repair is tried again at the
            // next opening.
            settings_manager->set_setting(HISTORY_FIX_KEY, "1");
            if (changed) main_window_logger().info("Eski 'NAKiT iŞLEMi' kayıtları otomatik olarak düzeltildi.");
        }
        // Each step is guarded by itself, so a missing page costs only its own step and the other
        // combos are still filled.
        for (const Step step : {Step::crm_update_person_comboboxes, Step::finance_update_all_account_combos,
                                Step::update_product_comboboxes}) {
            safe_ui_call([this, step] { run_step(step); }, step_name(step));
            _pulse_ui();
        }
        // Runs later from the event loop, after this method's own guard is gone, so it carries a
        // guard of its own. safe_ui_call stops only two kinds of exception; the outer catch keeps
        // the others from escaping into Qt. The helper is captured as a copy because the local one
        // no longer exists by then.
        QTimer::singleShot(100, this, [this, safe_ui_call] {
            try {
                safe_ui_call([this] { update_all_displays(); }, "update_all_displays");
            } catch (const std::exception& e) {
                main_window_logger().exception(std::string("Initial refresh failed: ") + e.what(), e);
            }
        });
        // The checks can open boxes that wait for an answer, so they are timed after the refresh
        // at 100 ms.
        QTimer::singleShot(500, this, [this, safe_ui_call] {
            try {
                safe_ui_call([this] { _run_startup_checks(); }, "_run_startup_checks");
            } catch (const std::exception& e) {
                main_window_logger().exception(std::string("Startup checks failed: ") + e.what(), e);
            }
        });
    } catch (const std::exception& e) {
        main_window_logger().exception(std::string("Initial data load failed: ") + e.what(), e);
    }
    // These two lines lie outside the guarded block and so also run after a failed load; otherwise
    // the loading box would stay open.
    _startup_phase = false;
    _hide_loading();
}

// The due plans come before the reminders, so the user has dealt with them by the time the day's
// reminders are read. Both go through the steps registered in the constructor.
void VaridorAzazuZav::_run_startup_checks() {
    run_step(Step::check_for_due_transactions);
    run_step(Step::show_startup_reminders);
}

}  // namespace varnek::ui
