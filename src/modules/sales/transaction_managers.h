#pragma once
// The managers that the counter-sale booking writes through, under the
// names the service container gives them. The container fills one of
// these for its booking service; tests fill their own.

#include <memory>

#include "modules/cash/account_ledgers.h"

namespace varnek::stock {
class ProductDefinitionManager;
class StockManager;
class StockMovementManager;
class BarcodeHistoryManager;
}  // namespace varnek::stock
namespace varnek::crm {
class CustomerHistoryManager;
}
namespace varnek::tax {
class TaxApplicationManager;
}

namespace varnek::sales {

class SaleManager;

// In the booking service's order. The ledger maps are held through shared
// pointers: the money screens add and remove ledgers as accounts come and
// go, and the booking sees the very maps they change.
struct TransactionManagers {
    stock::StockManager* stock_manager = nullptr;
    stock::ProductDefinitionManager* product_manager = nullptr;
    stock::StockManager* ziynet_stock_manager = nullptr;
    stock::ProductDefinitionManager* ziynet_manager = nullptr;
    stock::StockManager* scrap_stock_manager = nullptr;
    stock::ProductDefinitionManager* scrap_manager = nullptr;
    crm::CustomerHistoryManager* customer_history_manager = nullptr;
    std::shared_ptr<cash::AccountLedgers> cash_managers;
    std::shared_ptr<cash::AccountLedgers> card_managers;
    stock::BarcodeHistoryManager* barcode_history_manager = nullptr;
    stock::StockMovementManager* stock_movement_manager = nullptr;
    SaleManager* sale_manager = nullptr;
    tax::TaxApplicationManager* tax_application_manager = nullptr;
};

}  // namespace varnek::sales
