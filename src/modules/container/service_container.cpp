/*
 * Wires up the managers of one store profile in a single constructor. The data context, settings
 * store and currency manager come first, each borrowed or built; the record managers then share
 * that context, and the per-account ledger maps are filled from the stored accounts. Last come the
 * bundle of pointers for the booking service and the service itself, which need what was built
 * before them. Container and bundle share the ledger maps by pointer, so a refresh empties and
 * refills them in place.
 */
#include "modules/container/service_container.h"

#include "core/auth/auth_repository.h"
#include "core/config/language.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db/settings_manager.h"
#include "core/logging.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/cash/scheduled_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/repair/repair_manager.h"
#include "modules/sales/sale_manager.h"
#include "modules/sales/transaction_service.h"
#include "modules/services/service_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/category_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "modules/tax/tax_engine.h"
#include "modules/tax/tax_managers.h"
#include "modules/utils/calendar_manager.h"

namespace varnek::container {

namespace {

// Built on first use of a given context only: a context handed in is the
// caller's and is never replaced.
template <typename T, typename... Args>
T* given_or_own(T* given, std::unique_ptr<T>& own, Args&&... args) {
    // `own` stays empty when the caller gave an object, so the container's destructor frees only
    // what was built here.
    if (given) return given;
    own = std::make_unique<T>(std::forward<Args>(args)...);
    return own.get();
}

// One transaction manager per listed account, keyed by the account id.
void fill_account_managers(db::DataManager& context, db::BaseManager& accounts, const std::string& key_prefix,
                           cash::AccountLedgers& into) {
    // Entries are set but not removed: an account that is gone keeps its manager unless the map is
    // cleared first. Account "7" with the prefix "cash_transactions_" gets the manager for
    // "cash_transactions_7".
    for (const db::Record& account : accounts.get_all()) {
        const std::string id = account.text("id");
        into[id] = std::make_shared<cash::FinancialTransactionManager>(context, key_prefix + id);
    }
}

}  // namespace

// The steps follow their dependencies, so moving one can hand a null pointer to a later one. If a
// step throws, the members built so far are destroyed in reverse order of declaration, the owned
// data context after the managers that refer to it.
ServiceContainer::ServiceContainer(const std::string& profile_file_path, db::DataManager* given_data_manager,
                                   db::SettingsManager* given_settings_manager,
                                   cash::CurrencyManager* given_currency_manager)
    : profile_path(profile_file_path) {
    // The context has to stand first: `db`, the settings store, `profile_id` and the managers
    // below are taken from it.
    data_manager = given_or_own(given_data_manager, own_data_manager_, std::optional<std::string>(profile_path));
    db = &data_manager->db();
    settings_manager = given_or_own(given_settings_manager, own_settings_manager_, *data_manager);
    currency_manager = given_or_own(given_currency_manager, own_currency_manager_);
    profile_id = data_manager->profile_id();

    // Read-only over the all-branches context, where it writes nothing.
    auth_repo = std::make_unique<auth::AuthRepository>(*data_manager);

    db::DataManager& dm = *data_manager;
    depot_manager = std::make_unique<stock::DepotManager>(dm);
    category_manager = std::make_unique<stock::CategoryManager>(dm);
    person_manager = std::make_unique<crm::PersonManager>(dm);
    calendar_manager = std::make_unique<utils::CalendarManager>(dm);
    service_manager = std::make_unique<services::ServiceManager>(dm);
    // Definitions and stock come in pairs, one pair for each item kind; both halves of a pair must
    // get the same kind text.
    product_manager = std::make_unique<stock::ProductDefinitionManager>(dm, "Product");
    stock_manager = std::make_unique<stock::StockManager>(dm, "Product");
    ziynet_manager = std::make_unique<stock::ProductDefinitionManager>(dm, "Ziynet");
    ziynet_stock_manager = std::make_unique<stock::StockManager>(dm, "Ziynet");
    scrap_manager = std::make_unique<stock::ProductDefinitionManager>(dm, "Scrap");
    scrap_stock_manager = std::make_unique<stock::StockManager>(dm, "Scrap");
    stock_movement_manager = std::make_unique<stock::StockMovementManager>(dm);
    barcode_history_manager = std::make_unique<stock::BarcodeHistoryManager>(dm);
    cash_account_manager = std::make_unique<cash::CashAccountManager>(dm);
    card_account_manager = std::make_unique<cash::CardAccountManager>(dm);
    scheduled_transaction_manager = std::make_unique<cash::ScheduledTransactionManager>(dm);

    // Both maps must exist before _init_financial_managers writes through these pointers, and the
    // account managers it reads must already be built.
    cash_managers = std::make_shared<cash::AccountLedgers>();
    card_managers = std::make_shared<cash::AccountLedgers>();
    _init_financial_managers();

    debt_manager = std::make_unique<crm::DebtManager>(dm);
    sale_manager = std::make_unique<sales::SaleManager>(dm);
    repair_manager = std::make_unique<repair::RepairManager>(dm);
    customer_history_manager = std::make_unique<crm::CustomerHistoryManager>(dm);
    tax_definition_manager = std::make_unique<tax::TaxDefinitionManager>(dm);
    tax_profile_manager = std::make_unique<tax::TaxProfileManager>(dm);
    tax_profile_item_manager = std::make_unique<tax::TaxProfileItemManager>(dm);
    tax_application_manager = std::make_unique<tax::TaxApplicationManager>(dm);
    tax_engine = std::make_unique<tax::TaxEngine>(dm);

    // The bundle takes raw pointers out of the unique_ptrs, so a manager created after this line
    // would stand in it as null.
    transaction_managers = _create_transaction_managers();
    transaction_service = _create_transaction_service();

    // The literal is split after \x9F because a hex escape swallows every hex digit that follows
    // it, and the "a" of the next word would count as one.
    get_logger("core.container").info("ServiceContainer ba\xC5\x9F" "ar\xC4\xB1yla ba\xC5\x9Flat\xC4\xB1ld\xC4\xB1.");
}

// Defined here because the header only forward-declares the managers, and unique_ptr needs the
// complete types to delete them.
ServiceContainer::~ServiceContainer() = default;

void ServiceContainer::_init_financial_managers() {
    // The all-branches view is read-only: it lists what the branches have
    // and never adds a default account.
    if (!data_manager->is_aggregate() && cash_account_manager->get_all().empty()) {
        // Added before the maps are filled, so the new account gets its ledger in the same pass.
        // Card accounts have no such default; without any, the card map is empty.
        cash_account_manager->add_item(
            db::records::CashAccount().make({{"name", Value(config::get_default_cash_account_name())}}));
    }
    fill_account_managers(*data_manager, *cash_account_manager, "cash_transactions_", *cash_managers);
    fill_account_managers(*data_manager, *card_account_manager, "card_transactions_", *card_managers);
}

// Clears the existing maps instead of making new ones, so whoever holds the shared pointers sees
// the new content. If filling throws, the maps stay empty or partly filled.
void ServiceContainer::refresh_financial_managers() {
    cash_managers->clear();
    card_managers->clear();
    _init_financial_managers();
    // Puts the container's maps back into both bundles, in case either was pointed at other maps.
    for (sales::TransactionManagers* m : {&transaction_managers, &transaction_service->managers}) {
        m->cash_managers = cash_managers;
        m->card_managers = card_managers;
    }
}

sales::TransactionManagers ServiceContainer::_create_transaction_managers() const {
    // Filled by position, so the order must match the fields of TransactionManagers. The stock
    // managers of the three kinds share one type, as do the definition managers, so swapping two
    // of them would still compile. Except for the two ledger maps the pointers are borrowed and
    // valid only while the container lives.
    return sales::TransactionManagers{stock_manager.get(),
                               product_manager.get(),
                               ziynet_stock_manager.get(),
                               ziynet_manager.get(),
                               scrap_stock_manager.get(),
                               scrap_manager.get(),
                               customer_history_manager.get(),
                               cash_managers,
                               card_managers,
                               barcode_history_manager.get(),
                               stock_movement_manager.get(),
                               sale_manager.get(),
                               tax_application_manager.get()};
}

std::unique_ptr<sales::TransactionService> ServiceContainer::_create_transaction_service() {
    return std::make_unique<sales::TransactionService>(*data_manager, transaction_managers, *currency_manager,
                                                       std::nullopt);
}

std::vector<db::Record> ServiceContainer::get_gold_stock() { return stock_manager->get_all(); }
std::vector<db::Record> ServiceContainer::get_scrap_stock() { return scrap_stock_manager->get_all(); }
std::vector<db::Record> ServiceContainer::get_jewelry_stock() { return ziynet_stock_manager->get_all(); }

}  // namespace varnek::container
