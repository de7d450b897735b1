#pragma once
// Every per-profile manager of an open store profile (or of the all-branches
// view), built in one fixed order over one data context and held under
// fixed names. The main window builds one container and takes the managers
// it needs from it; the container lives as long as that window.
//
// Building the container also completes a new profile's default rows, in
// construction order: the default admin (user repository), the default
// depot, the default categories and, when the profile has no cash account,
// the default cash account. Over the read-only all-branches context no
// default row is written: the managers only read, and the per-account maps
// hold what the branches already have.
//
// The container lives in the modules layer because it builds the module
// managers; the core library cannot see them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/record.h"
#include "modules/sales/transaction_managers.h"

namespace varnek::db {
class BaseDBAdapter;
class DataManager;
class SettingsManager;
}  // namespace varnek::db
namespace varnek::auth {
class AuthRepository;
}
namespace varnek::cash {
class CurrencyManager;
class CashAccountManager;
class CardAccountManager;
class ScheduledTransactionManager;
class FinancialTransactionManager;
}  // namespace varnek::cash
namespace varnek::stock {
class DepotManager;
class CategoryManager;
class ProductDefinitionManager;
class StockManager;
class StockMovementManager;
class BarcodeHistoryManager;
}  // namespace varnek::stock
namespace varnek::crm {
class PersonManager;
class DebtManager;
class CustomerHistoryManager;
}  // namespace varnek::crm
namespace varnek::utils {
class CalendarManager;
}
namespace varnek::services {
class ServiceManager;
}
namespace varnek::repair {
class RepairManager;
}
namespace varnek::sales {
class SaleManager;
class TransactionService;
}  // namespace varnek::sales
namespace varnek::tax {
class TaxDefinitionManager;
class TaxProfileManager;
class TaxProfileItemManager;
class TaxApplicationManager;
class TaxEngine;
}  // namespace varnek::tax

namespace varnek::container {

class ServiceContainer {
public:
    // `profile_file_path` is the profile's name as the data context takes
    // it. A given data context, settings store or currency manager is used
    // (and stays the caller's); a missing one is built and owned here. The
    // error of the step that fails reaches the caller unchanged.
    explicit ServiceContainer(const std::string& profile_file_path, db::DataManager* data_manager = nullptr,
                              db::SettingsManager* settings_manager = nullptr,
                              cash::CurrencyManager* currency_manager = nullptr);
    ~ServiceContainer();
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

    // Empties both per-account maps and builds them again (with the default
    // cash account when the profile has none); the booking service's
    // managers keep pointing at the same maps.
    void refresh_financial_managers();

    // The live stock records of the kinds "Product", "Scrap" and "Ziynet".
    std::vector<db::Record> get_gold_stock();
    std::vector<db::Record> get_scrap_stock();
    std::vector<db::Record> get_jewelry_stock();

private:
    // Owned fallbacks; declared first so that they outlive every manager.
    std::unique_ptr<db::DataManager> own_data_manager_;
    std::unique_ptr<db::SettingsManager> own_settings_manager_;
    std::unique_ptr<cash::CurrencyManager> own_currency_manager_;

public:
    std::string profile_path;
    db::DataManager* data_manager = nullptr;
    db::BaseDBAdapter* db = nullptr;
    db::SettingsManager* settings_manager = nullptr;
    cash::CurrencyManager* currency_manager = nullptr;
    std::string profile_id;

    std::unique_ptr<auth::AuthRepository> auth_repo;
    std::unique_ptr<stock::DepotManager> depot_manager;
    std::unique_ptr<stock::CategoryManager> category_manager;
    std::unique_ptr<crm::PersonManager> person_manager;
    std::unique_ptr<utils::CalendarManager> calendar_manager;
    std::unique_ptr<services::ServiceManager> service_manager;
    std::unique_ptr<stock::ProductDefinitionManager> product_manager;
    std::unique_ptr<stock::StockManager> stock_manager;
    std::unique_ptr<stock::ProductDefinitionManager> ziynet_manager;
    std::unique_ptr<stock::StockManager> ziynet_stock_manager;
    std::unique_ptr<stock::ProductDefinitionManager> scrap_manager;
    std::unique_ptr<stock::StockManager> scrap_stock_manager;
    std::unique_ptr<stock::StockMovementManager> stock_movement_manager;
    std::unique_ptr<stock::BarcodeHistoryManager> barcode_history_manager;
    std::unique_ptr<cash::CashAccountManager> cash_account_manager;
    std::unique_ptr<cash::CardAccountManager> card_account_manager;
    std::unique_ptr<cash::ScheduledTransactionManager> scheduled_transaction_manager;
    std::shared_ptr<cash::AccountLedgers> cash_managers;
    std::shared_ptr<cash::AccountLedgers> card_managers;
    std::unique_ptr<crm::DebtManager> debt_manager;
    std::unique_ptr<sales::SaleManager> sale_manager;
    std::unique_ptr<repair::RepairManager> repair_manager;
    std::unique_ptr<crm::CustomerHistoryManager> customer_history_manager;
    std::unique_ptr<tax::TaxDefinitionManager> tax_definition_manager;
    std::unique_ptr<tax::TaxProfileManager> tax_profile_manager;
    std::unique_ptr<tax::TaxProfileItemManager> tax_profile_item_manager;
    std::unique_ptr<tax::TaxApplicationManager> tax_application_manager;
    std::unique_ptr<tax::TaxEngine> tax_engine;
    // The managers map of the booking service of counter sales; its two
    // per-account entries are the container's own maps.
    sales::TransactionManagers transaction_managers;
    // The booking service, with no signed-in user; the main window sets it.
    std::unique_ptr<sales::TransactionService> transaction_service;

    void _init_financial_managers();
    sales::TransactionManagers _create_transaction_managers() const;
    std::unique_ptr<sales::TransactionService> _create_transaction_service();
};

}  // namespace varnek::container
