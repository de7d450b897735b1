#pragma once
// The hand corrections of a stock page: a new unit cost for a whole stock
// group, and a manual entry or exit of unbarcoded stock with its movement
// line. Each is one transaction: what it changes and what it logs (change
// events, the movement line) commit together or not at all.

#include <string>

namespace varnek::stock {

class StockManager;
class StockMovementManager;

// The change-event source of the group price update.
inline constexpr const char* PRICE_UPDATE_SOURCE = "VaridorAzazuZav._update_stock_item_price";
// The prefix of a bulk row folded into its group's keeper row.
inline constexpr const char* MERGED_MARK = "__MERGED__";

// Sets `new_cost` on every live row of the manager's kind of that item in
// the depot of that name and folds the group's unbarcoded rows into its
// first one (which then holds their quantity and weight); the others are
// soft-deleted and marked MERGED_MARK + id first, so the keeper may take a
// cost one of them had. One UPDATE change event per changed row. When no
// row changed (no such depot, no such rows) the row `record_id` alone is
// repriced with update_item. Returns the rows the group change changed.
// Raises PermissionError in the all-branches view, InvalidValueError for
// a negative cost or a keeper without id; database errors pass on, with
// everything rolled back.
int update_stock_group_price(StockManager& manager, const std::string& record_id, const std::string& item_type,
                             const std::string& depot_name, double new_cost);

struct ManualStockRequest {
    std::string mode;  // "In" an entry, anything else an exit
    std::string product;
    std::string depot;
    double quantity = 0.0;
    double price = 0.0;  // unit cost of an entry, optional value of an exit
    std::string currency;
    std::string description;
    std::string user;
};

// The entry (into the bulk row of that cost) or the exit (oldest rows
// first) with its movement line of the manager's kind. False, with nothing
// written, when the depot holds less than an exit asks; a quantity of 0
// or less writes nothing and answers true. An unknown depot raises
// NotFoundError, other failures pass on; both roll everything back.
bool book_manual_stock(StockManager& stock, StockMovementManager& movements, const ManualStockRequest& request);

// The movement line's description: "Manuel Giriş: <text> (<price> <cur>)",
// "Manuel çıkış: ..." for an exit.
std::string manual_movement_description(const ManualStockRequest& request);

}  // namespace varnek::stock
