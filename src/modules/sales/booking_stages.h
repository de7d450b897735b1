#pragma once
// The four writing stages of one counter-sale booking, run in order on the
// booking transaction's cursor: the customer history event, the payment
// parts, the cart lines and, for a sale, the sales row with its tax
// application. A write the stock ledger declines, a money part without
// its account's manager and a trade-in piece that cannot be stored all
// raise, so the booking rolls back whole.

#include <string>

#include "core/db_adapters/base_db_adapter.h"
#include "modules/sales/booking_rows.h"
#include "modules/sales/transaction_managers.h"

namespace varnek::stock {
class DepotManager;
}

namespace varnek::sales {

// Everything one booking's stages share; built before the scope opens.
struct BookingRun {
    const BookingContext& ctx;
    const BookingSummary& summary;
    const BookingStamp& stamp;
    const TransactionManagers& managers;
    const cash::CurrencyManager& currency;
    std::string user_name;
    // The stock manager of the cart's kind.
    stock::StockManager* cart_stock_manager = nullptr;
};

// The stock manager for a cart of that kind: "Product", "Ziynet", any
// other kind the scrap manager.
stock::StockManager* stock_manager_for_kind(const TransactionManagers& managers, const stock::StockKind& kind);

// The names the stages look up (the depots of the access check and the
// lines, the customer the money rows link), asked with one statement on
// `cursor` before the access check, inside the booking's name memo.
void resolve_booking_names(const BookingRun& run, stock::DepotManager& depots, db::Cursor& cursor);

// Each stage writes on `cursor`; the history stage returns the event's id.
std::string write_history_event(const BookingRun& run, db::Cursor& cursor);
void write_payment_parts(const BookingRun& run, const std::string& history_event_id, db::Cursor& cursor);
// Returns the barcodes of the pieces a purchase took into stock.
List write_cart_lines(const BookingRun& run, db::Cursor& cursor);
void write_sale_records(const BookingRun& run, db::Cursor& cursor);

}  // namespace varnek::sales
