#pragma once
// A store profile with every manager the counter-sale booking writes
// through, a showroom depot, one cash and one card account and a gold
// definition, plus helpers that lay out stock and read rows back. Change
// capture is on, so every write also queues its change event.

#include <memory>
#include <string>
#include <vector>

#include "core/db/data_manager.h"
#include "modules/cash/currency_manager.h"
#include "modules/sales/transaction_managers.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/sales/sale_manager.h"
#include "modules/sales/transaction_service.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "modules/tax/tax_managers.h"
#include "sales_db_fixture.h"

namespace varnek::sales::test {

// The managers of one profile as the service container would hold them.
struct BookingManagers {
    explicit BookingManagers(db::DataManager& dm);
    // Adds the transaction manager of an account row that already exists.
    void add_account(const std::string& kind, const std::string& account_id);
    TransactionManagers map() const;

    db::DataManager& dm;
    stock::ProductDefinitionManager product_manager;
    stock::StockManager stock_manager, ziynet_stock_manager, scrap_stock_manager;
    crm::CustomerHistoryManager customer_history_manager;
    std::shared_ptr<cash::AccountLedgers> cash_managers, card_managers;
    stock::BarcodeHistoryManager barcode_history_manager;
    stock::StockMovementManager stock_movement_manager;
    SaleManager sale_manager;
    tax::TaxApplicationManager tax_application_manager;
};

class BookingDbTest : public ProfileDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Written directly, without the managers.
    std::string add_depot(const std::string& name);
    std::string add_account(const std::string& kind, const std::string& name);
    std::string add_batch(const std::string& depot_id, const std::string& item, double qty, double cost,
                          const std::string& stock_type = "Product");
    // A barcoded piece in stock with its barcode history (bought earlier).
    void add_piece(const std::string& depot_id, const std::string& item, const std::string& barcode, double grams);

    TransactionService service(const Map& user = admin_user());
    static Map admin_user() { return Map{{"name", "Kasiyer Ali"}, {"role", "admin"}}; }

    Rows rows(const std::string& table, const std::string& order = "created_at, id");
    long long count(const std::string& table);
    // Quantity of a stock row, -1 when it is gone.
    double quantity_of(const std::string& stock_id);
    // (table, action) of the change events queued since the last call.
    std::vector<std::pair<std::string, std::string>> new_events();
    // Every row count of the tables a booking writes, and the stock in hand.
    std::string footprint();

    std::unique_ptr<cash::CurrencyManager> currency_;
    std::unique_ptr<BookingManagers> m_;
    std::string vitrin_, cash_, card_;
    long long last_event_ = 0;
};

}  // namespace varnek::sales::test
