#pragma once
// The stock list of a stock page: one page of the kind's live rows that
// hold stock, in a stable order (item, depot, creation), with its exact
// total, and for the grouped kinds the sums of every row of each item and
// depot that falls on the page. Filters and the depot scope of a staff
// user are conditions of the query, so the count and the pages are the
// user's own; in the all-branches view a depot name matches that depot in
// every listed branch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/db/record.h"

namespace varnek::stock {

class StockManager;

struct StockListFilter {
    // A depot name; when no live depot bears it, no depot condition.
    std::optional<std::string> depot_name;
    // An item name (item_type_name).
    std::optional<std::string> item_type;
    // The depot names a user who is not an admin may use; none for no
    // limit. An empty list (or names that name no depot) lists nothing.
    std::optional<std::vector<std::string>> depot_scope;
};

// One item in one depot (and branch in the all-branches view) as the page
// shows it, summed over every row of the group, not only the page's.
struct StockListGroup {
    std::string item;
    std::string depot;
    // The rows' branch name; none outside the all-branches view.
    std::optional<std::string> branch;
    double qty = 0.0;
    double basis_qty = 0.0;  // grams where a row has them, else its quantity
    double val = 0.0;        // basis times unit cost
    // The ids of the group's rows on the page, in page order.
    std::vector<std::string> ids;
};

struct StockListPage {
    std::vector<db::Record> rows;
    std::int64_t total = 0;  // matching rows, not groups
    // Only when asked for; in the order the groups first appear.
    std::vector<StockListGroup> groups;
};

// Page `page` (1-based; below 1 reads 1) of `page_size` rows. Records
// carry depot_name and, in the all-branches view, _branch_name. Database
// errors pass on.
StockListPage read_stock_list(StockManager& manager, int page, int page_size, const StockListFilter& filter,
                              bool with_groups);

// The value basis of a stock row: its grams when above 0, else its
// quantity.
double pricing_basis(double quantity, double grams);

}  // namespace varnek::stock
