#pragma once
// Handing a finished workshop job (a service job or a repair) back to its
// customer against the fee. One booking routine serves both kinds: the
// fee charged on the customer's account, then per payment part of the
// payment dialog an income row on its cash or card account with the
// account line crediting it, or the gold taken in trade put into stock
// (each barcoded piece with its history) with the account line crediting
// its value; a repair's unpaid remainder becomes an open receivable, a
// service job's stays as the open part of the fee. The two kinds differ
// only in their texts and in the record they mark delivered.
//
// A delivery is one transaction. The job's row is locked and its status
// read again first, so a job delivered meanwhile on another screen or
// machine is answered `already_delivered` and its fee is never booked
// twice. Every part is checked before anything is written: an account or
// depot outside the signed-in user's scopes, a depot that does not exist,
// an account without its ledger and a gold piece without a barcode or
// weight are refused, and any failed write raises, so a refused or failed
// delivery leaves no row behind and the job stays undelivered.

#include <map>
#include <memory>
#include <string>

#include "core/value.h"
#include "modules/cash/account_ledgers.h"

namespace varnek::db {
class DataManager;
class BaseManager;
}  // namespace varnek::db
namespace varnek::cash {
class CurrencyManager;
}  // namespace varnek::cash
namespace varnek::crm {
class CustomerHistoryManager;
class DebtManager;
}  // namespace varnek::crm
namespace varnek::stock {
class BarcodeHistoryManager;
class DepotManager;
class ProductDefinitionManager;
class StockManager;
}  // namespace varnek::stock
namespace varnek::repair {
class RepairManager;
}

namespace varnek::services {

class ServiceJobManager;

// The profile's managers a delivery writes through; gold comes into the
// gold products' stock.
struct DeliveryBooks {
    db::DataManager& data;
    crm::CustomerHistoryManager& history;
    crm::DebtManager& debts;
    cash::CurrencyManager& currency;
    const cash::AccountLedgers& cash_ledgers;
    const cash::AccountLedgers& card_ledgers;
    stock::StockManager& stock;
    stock::ProductDefinitionManager& products;
    stock::BarcodeHistoryManager& barcode_history;
    stock::DepotManager& depots;
};

// The job as the screen showed it when the payment was taken.
struct Delivery {
    std::string id;
    std::string customer;
    // The job's description (a service job) or the piece (a repair).
    std::string description;
    // A service job's type name; unused for a repair.
    std::string type_name;
    double fee = 0.0;
    std::string fee_currency;
    // The currency of the window, for parts that name none.
    std::string display_currency;
    // The payment dialog's parts, in its order.
    List payment_parts;
    // False: the job is only marked delivered (a job without a fee).
    bool collect = true;
};

enum class DeliveryOutcome { delivered, already_delivered };

// The stored status of a delivered job of each kind.
inline constexpr const char* SERVICE_DELIVERED = "Teslim Edildi";
inline constexpr const char* REPAIR_DELIVERED = "Delivered";

// `user` is the signed-in user (role, allowed_cash_accounts,
// allowed_card_accounts, allowed_depots). Refusals and failed writes raise
// with nothing written.
DeliveryOutcome deliver_service_job(const DeliveryBooks& books, ServiceJobManager& jobs, const Map& user,
                                    const Delivery& delivery);
DeliveryOutcome deliver_repair(const DeliveryBooks& books, repair::RepairManager& repairs, const Map& user,
                               const Delivery& delivery);

}  // namespace varnek::services
