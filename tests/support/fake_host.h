#pragma once
// The fake host of the screen tests: the real managers of one profile over
// the test server (built one by one, so no default rows appear as the
// service container would add them), the real page classes of the main
// window, and a shell that records what the screens ask of the window:
// refreshes, status messages, edit dialogs, item choices and navigations.
//
// A test builds the widgets its screen reads into the pages (`add` by the
// name the screen looks up), makes the controller over `screen`, and
// attaches it so the refresh entry points run it as the main window does.

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/repair/repair_manager.h"
#include "modules/services/service_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "modules/utils/calendar_manager.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"

namespace varnek::crm {
class CRMManager;
}
namespace varnek::finance {
class FinanceManager;
}

namespace varnek::test {

// The managers of one profile, as the service container names them.
struct ProfileManagers {
    explicit ProfileManagers(db::DataManager& dm, std::shared_ptr<cash::RateFeedClient> client = nullptr);

    ui::ProfileServices services();
    // A ledger for an existing account row, as the service container makes
    // it.
    void add_ledger(const std::string& kind, const std::string& account_id);

    db::DataManager& dm;
    db::SettingsManager settings;
    cash::CurrencyManager currency;
    cash::CashAccountManager cash_accounts;
    cash::CardAccountManager card_accounts;
    cash::AccountLedgers cash_managers, card_managers;
    crm::PersonManager persons;
    crm::DebtManager debts;
    crm::CustomerHistoryManager history;
    stock::ProductDefinitionManager products, scrap_definitions, ziynet_definitions;
    stock::StockManager stock, scrap_stock, ziynet_stock;
    stock::DepotManager depots;
    stock::BarcodeHistoryManager barcode_history;
    stock::StockMovementManager movements;
    repair::RepairManager repairs;
    services::ServiceManager workshop;
    utils::CalendarManager calendar;
};

class FakeHost : public QWidget, public ui::Shell {
public:
    explicit FakeHost(db::DataManager& dm, std::shared_ptr<cash::RateFeedClient> client = nullptr);
    ~FakeHost() override;

    // --- the shell ---
    ui::ScreenHost& host() override { return screen; }
    ui::PageSet& pages() override { return page_set; }
    const config::SafeLangDict& lang() const override { return lang_; }
    const Map& current_user() const override { return user_; }
    std::string display_currency() const override { return display_currency_; }
    bool is_boss_mode() const override { return boss_mode; }
    std::string profile_name() const override;
    std::optional<int> current_page_index() const override { return page_index; }
    QWidget* window() override { return this; }
    finance::FinanceManager* finance_manager() override { return finance_; }
    crm::CRMManager* crm_manager() override { return crm_; }
    std::optional<std::string> choose_item(const std::string& title, const std::string& label,
                                           const std::vector<std::string>& items) override;
    std::optional<Map> run_edit_transaction_dialog(const Map& transaction) override;
    void _show_status_message(const std::string& message, int timeout_ms = 3000) override;
    std::optional<double> get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                               bool allow_zero = true,
                                               std::optional<int> precision = std::nullopt) override;
    // Like the main window: the first hundred rows now, the rest on a later
    // turn of the event loop.
    void populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row) override;
    void navigate_to_item(const Map& data) override { navigated.push_back(data); }
    // Records the icon names asked for; the icons stay empty.
    QIcon _get_icon(const std::string& name) override {
        icons_asked.push_back(name);
        return QIcon();
    }
    // Records the attribute names asked for, then reads the managers.
    std::vector<db::Record> get_all(const std::string& manager_name) override {
        asked_managers.push_back(manager_name);
        return Shell::get_all(manager_name);
    }
    // The money refresh and the customer refresh run the attached
    // controllers as the main window does; every entry point is recorded.
    void refresh_cash_table() override;
    void refresh_current_account_table() override;
    void refresh_dashboard_cards() override { calls.push_back("refresh_dashboard_cards"); }
    // Like the main window: the statement follows when a person is shown.
    void refresh_account_balances() override;
    void reload_related_combos() override;
    void reload_definition_tables() override;
    reports::ReportGenerator* pdf_report_writer() override { return pdf_writer; }
    reports::ReportGenerator* excel_report_writer() override { return excel_writer; }
    void update_all_displays(bool) override { calls.push_back("update_all_displays"); }
    ui::ShortcutManager* shortcut_manager() override { return shortcuts; }

    // --- test helpers ---
    void attach(finance::FinanceManager& fm) { finance_ = &fm; }
    void attach(crm::CRMManager& crm) { crm_ = &crm; }
    // A new widget under a name a page declares, parented to the host.
    template <typename W, typename... A>
    W* add(const std::string& name, A&&... args) {
        auto* w = new W(std::forward<A>(args)...);
        w->setParent(this);
        if (!page_set.put(name, w)) {
            delete w;
            throw std::logic_error("no page holds a widget " + name + " of that type");
        }
        return w;
    }
    template <typename W>
    W* w(const std::string& name) const {
        return qobject_cast<W*>(widget(name));
    }
    QComboBox* combo(const std::string& name) const { return w<QComboBox>(name); }
    QLineEdit* line(const std::string& name) const { return w<QLineEdit>(name); }
    QTableWidget* table(const std::string& name) const { return w<QTableWidget>(name); }
    // Destroys the widget under that name: the page no longer has it.
    void drop_widget(const std::string& name) { delete widget(name); }
    ui::ProfileServices& services() { return screen.services; }

    ProfileManagers managers;
    ui::PageSet page_set;
    ui::ScreenHost screen;

    config::SafeLangDict lang_;
    Map user_{{"username", "admin"}, {"role", "admin"}};
    std::string display_currency_ = "TRY";
    bool boss_mode = false;
    std::optional<int> page_index;
    // The report writers a test hands the shell (none by default).
    reports::ReportGenerator* pdf_writer = nullptr;
    reports::ReportGenerator* excel_writer = nullptr;
    // The page shortcuts registry a test hands the shell (none by default).
    ui::ShortcutManager* shortcuts = nullptr;

    std::vector<std::string> calls;
    std::vector<std::string> statuses;
    std::vector<int> status_timeouts;
    std::deque<std::optional<Map>> dialog_answers;
    std::vector<Map> dialog_inputs;
    std::deque<std::optional<std::string>> choices;
    std::vector<std::vector<std::string>> offered;
    std::vector<std::string> pickers;
    std::vector<std::string> float_fields;
    std::vector<Map> navigated;
    std::vector<std::string> asked_managers;
    std::vector<std::string> icons_asked;

private:
    finance::FinanceManager* finance_ = nullptr;
    crm::CRMManager* crm_ = nullptr;
};

}  // namespace varnek::test
