/*
 * Reprices a stock group and books manual entries and exits, passing one cursor through each
 * transaction. The group change locks the group's rows, reprices the barcoded ones singly, then
 * folds the rest into the oldest of them; each of these writes goes through a helper that compares
 * the row before and after and queues a change event. When that path changes nothing, a
 * single-record update follows it. A manual booking derives its stock call, operation text and
 * movement direction from the same entry test, so the three agree.
 */
#include "modules/stock/stock_corrections.h"

#include "core/config/formats.h"
#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"

namespace varnek::stock {
namespace {

constexpr const char* ENTRY_OPERATION = "Manuel Giriş";
constexpr const char* EXIT_OPERATION = "Manuel çıkış";
constexpr const char* OUTSIDE = "Dışarı";

// The match is exact: "in" or an empty mode counts as an exit.
bool is_entry(const ManualStockRequest& r) { return r.mode == "In"; }

// One row's statement with its before and after snapshots and its event;
// the rows it changed.
int update_row(StockManager& m, db::Cursor& cur, const std::string& id, const std::string& sql,
               const db::Params& params) {
    // Read ahead of the UPDATE to hold the old values, and on the same cursor so it sees what this
    // transaction has already written.
    const auto before = db::fetch_row_snapshot_by_id(m.db(), "stock_items", id, m.profile_id(), &cur);
    cur.execute(sql, params);
    // A negative rowcount becomes 0, so it queues no event and cannot lower the caller's sum.
    const int n = static_cast<int>(std::max<std::int64_t>(cur.rowcount(), 0));
    if (n > 0) {
        const auto after = db::fetch_row_snapshot_by_id(m.db(), "stock_items", id, m.profile_id(), &cur);
        db::queue_row_sync_event(m.db(), "stock_items", m.profile_id(), db::SYNC_ACTION_UPDATE, id, before, after,
                                 &cur, std::nullopt, Map{{"source", PRICE_UPDATE_SOURCE}});
    }
    return n;
}

}  // namespace

int update_stock_group_price(StockManager& m, const std::string& record_id, const std::string& item_type,
                             const std::string& depot_name, double new_cost) {
    if (m.data_manager().is_aggregate()) throw PermissionError(db::READ_ONLY_UPDATE_MESSAGE);
    // Written as a negated >= so that NaN, which fails every ordered comparison, is refused along
    // with negative costs; 0 passes.
    if (!(new_cost >= 0)) throw InvalidValueError("Negatif maliyet girilemez.");
    const std::optional<std::string> depot_id = m.depot_manager().get_id_by_name(depot_name);
    int changed = 0;
    // An unknown depot or an empty item name leaves changed at 0, which leads to the single-record
    // update at the end.
    if (depot_id && !item_type.empty()) {
        m.db().transaction_scope([&](db::Cursor& cur) {
            // FOR UPDATE holds the rows until the transaction ends, so no other session can change
            // the quantities between the sum and the write-back. The ordering makes the oldest
            // bulk row the keeper.
            cur.execute(
                "SELECT id, COALESCE(quantity, 0) AS quantity, COALESCE(quantity_gr, 0) AS quantity_gr, "
                "COALESCE(unique_barcode, '') AS unique_barcode FROM stock_items WHERE profile_id = %s AND "
                "stock_type = %s AND item_type_name = %s AND depot_id = %s AND is_deleted = 0 "
                "ORDER BY created_at, id FOR UPDATE",
                {m.profile_id(), m._stock_type_value(), item_type, *depot_id});
            const Rows rows = cur.fetchall();
            Rows pieces, bulk;
            // A barcode of blanks only counts as none, so its row is folded with the bulk rows.
            for (const Row& r : rows) (text::strip(r.get("unique_barcode").to_text()).empty() ? bulk : pieces).push_back(r);
            for (const Row& r : pieces)
                changed += update_row(m, cur, r.get("id").to_text(),
                                      "UPDATE stock_items SET purchase_price_base = %s, updated_at = NOW() WHERE id = %s",
                                      {new_cost, r.get("id").to_text()});
            // Leaves only the lambda: the pieces repriced above still commit.
            if (bulk.empty()) return;
            double quantity = 0.0, grams = 0.0;
            for (const Row& r : bulk) {
                quantity += to_float(r.get("quantity"));
                grams += to_float(r.get("quantity_gr"));
            }
            const std::string keeper = bulk.front().get("id").is_null() ? "" : bulk.front().get("id").to_text();
            if (keeper.empty()) throw InvalidValueError("Stok kaydı kimliği okunamadı.");
            // The folded rows leave the bulk-row key of their cost first, so
            // the keeper can take a cost one of them had.
            for (std::size_t i = 1; i < bulk.size(); ++i) {
                const std::string id = bulk[i].get("id").to_text();
                changed += update_row(m, cur, id,
                                      "UPDATE stock_items SET quantity = 0, quantity_gr = 0, is_deleted = 1, "
                                      "unique_barcode = %s, updated_at = NOW() WHERE id = %s",
                                      {std::string(MERGED_MARK) + id, id});
            }
            // Bulk rows of 3, 5 and 2 units end as one row of 10 at the new cost and add 3 to
            // changed. A lone bulk row just gets its own sums written back.
            changed += update_row(m, cur, keeper,
                                  "UPDATE stock_items SET quantity = %s, quantity_gr = %s, purchase_price_base = %s, "
                                  "is_deleted = 0, updated_at = NOW() WHERE id = %s",
                                  {quantity, grams, new_cost, keeper});
        });
    }
    // Runs after the scope has closed. The return value stays 0 even when this reprices the
    // record.
    if (changed <= 0) m.update_item(record_id, Map{{"purchase_price_base", new_cost}});
    return changed;
}

std::string manual_movement_description(const ManualStockRequest& r) {
    return std::string(is_entry(r) ? ENTRY_OPERATION : EXIT_OPERATION) + ": " + r.description + " (" +
           config::format_number(r.price) + " " + r.currency + ")";
}

bool book_manual_stock(StockManager& stock, StockMovementManager& movements, const ManualStockRequest& r) {
    if (!(r.quantity > 0)) return true;
    const bool entry = is_entry(r);
    try {
        stock.db().transaction_scope([&](db::Cursor& cur) {
            if (entry)
                stock.add_or_update_stock(r.product, r.quantity, r.price, r.depot, &cur);
            else
                stock.remove_stock(r.product, r.quantity, r.depot, &cur);
            movements.add_log(stock._stock_type_value(), r.product, entry ? ENTRY_OPERATION : EXIT_OPERATION,
                              r.quantity, entry ? OUTSIDE : r.depot, entry ? r.depot : OUTSIDE,
                              manual_movement_description(r), r.user, &cur);
        });
    } catch (const InsufficientStockError&) {
        // The catch stays outside the lambda so that the exception passes through
        // transaction_scope first; caught inside, the scope would see a normal end.
        return false;
    }
    return true;
}

}  // namespace varnek::stock
