// Taking stock in, first-in-first-out removal and the depot transfer of
// unbarcoded stock. Rows are locked by the first statement that reads
// them, and the locking read's own rows are the before images of the
// change events: a plain read in the caller's transaction may see an
// older snapshot than the locked row.

#include <algorithm>
#include <map>
#include <set>

#include "core/config/app_config.h"
#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/db_mysql/random_id.h"
#include "core/tolerances.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {
namespace {

constexpr const char* kAddSource = "StockManager._execute_add_stock_sql";
constexpr const char* kRemoveSource = "StockManager._execute_remove_stock_sql";
constexpr const char* kTransferSource = "StockManager._execute_transfer_stock_sql";

std::string depot_missing_message(const std::string& depot_name) { return "Depo bulunamad\xC4\xB1: " + depot_name; }

}  // namespace

// ---- change events -----------------------------------------------------------

void StockManager::queue_stock_event(db::Cursor& cursor, const char* action, const std::string& id,
                                     const std::optional<Row>& before, const char* source) {
    // The after image is read only when an event will be written.
    if (!db::change_events_enabled()) return;
    auto after = db::fetch_row_snapshot_by_id(db(), "stock_items", id, profile_id(), &cursor);
    db::queue_row_sync_event(db(), "stock_items", profile_id(), action, id, before, after, &cursor, std::nullopt,
                             Map{{"source", source}});
}

// ---- taking stock in ------------------------------------------------------

void StockManager::add_or_update_stock(const std::string& item_type, double quantity, double purchase_price_base,
                                       const std::string& depot_name, db::Cursor* cursor) {
    if (!(quantity > 0)) return;
    auto depot_id = depot_id_of(depot_name, cursor);
    if (!depot_id) {
        config::logger().error(depot_missing_message(depot_name));
        // Inside a business operation the stock must not silently go
        // missing: the whole operation rolls back instead.
        if (cursor) throw NotFoundError(depot_missing_message(depot_name));
        return;
    }
    try {
        run_on(cursor, [&](db::Cursor& c) { _execute_add_stock_sql(c, *depot_id, item_type, quantity, purchase_price_base); });
    } catch (const std::exception& e) {
        config::logger().error(std::string("Stok ekleme hatas\xC4\xB1: ") + e.what());
        throw;
    }
}

void StockManager::_execute_add_stock_sql(db::Cursor& cursor, const std::string& depot_id, const std::string& item_type,
                                          double quantity, double purchase_price_base) {
    if (is_aggregate()) throw PermissionError(db::READ_ONLY_ADD_MESSAGE);
    cursor.execute(
        "SELECT * FROM stock_items WHERE profile_id = %s AND depot_id = %s AND item_type_name = %s "
        "AND stock_type = %s AND ABS(purchase_price_base - %s) < 0.0001 "
        "AND (unique_barcode IS NULL OR unique_barcode = '') LIMIT 1 FOR UPDATE",
        {profile_id(), depot_id, item_type, _stock_type_value(), purchase_price_base});
    if (auto batch = cursor.fetchone()) {
        const std::string id = batch->get("id").to_text();
        // The addition is made on the stored value, never read and written back.
        cursor.execute("UPDATE stock_items SET quantity = quantity + %s, is_deleted = 0, updated_at = NOW() WHERE id = %s",
                       {quantity, id});
        queue_stock_event(cursor, db::SYNC_ACTION_UPDATE, id, *batch, kAddSource);
        return;
    }
    const std::string id = db::new_uuid4();
    cursor.execute(
        "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, purchase_price_base, "
        "unique_barcode, created_at) VALUES (%s, %s, %s, %s, %s, %s, %s, '', NOW())",
        {id, profile_id(), depot_id, _stock_type_value(), item_type, quantity, purchase_price_base});
    queue_stock_event(cursor, db::SYNC_ACTION_ADD, id, std::nullopt, kAddSource);
}

// ---- the first-in-first-out walk -----------------------------------------

namespace {

// Where the locking read of one item's rows that hold stock in one depot
// reads.
constexpr const char* kFifoRows =
    " FROM stock_items WHERE profile_id = %s AND depot_id = %s AND item_type_name = %s "
    "AND stock_type = %s AND quantity > 0 AND is_deleted = 0";

}  // namespace

std::optional<Rows> LockedStock::take(const std::string& depot_id, const std::string& item_type) {
    const auto it = rows_.find({depot_id, item_type});
    if (it == rows_.end()) return std::nullopt;
    Rows rows = std::move(it->second);
    rows_.erase(it);
    return rows;
}

LockedStock StockManager::lock_stock_rows(const std::vector<std::pair<std::string, std::string>>& depot_items,
                                          db::Cursor& cursor) {
    LockedStock locked;
    if (is_aggregate()) return locked;
    std::vector<std::pair<std::string, std::string>> asked;  // (depot id, item), each once
    std::set<std::pair<std::string, std::string>> twice;
    for (const auto& [depot_name, item_type] : depot_items) {
        const auto depot_id = depot_id_of(depot_name, &cursor);
        if (!depot_id) continue;
        const std::pair<std::string, std::string> key{*depot_id, item_type};
        if (std::find(asked.begin(), asked.end(), key) != asked.end())
            twice.insert(key);
        else
            asked.push_back(key);
    }
    if (asked.size() < 2) return locked;

    // Each part is the removal's own read with the item's place in the
    // list; the rows come item by item, oldest first as the item's index
    // gives them (creation time, then id).
    std::string sql;
    db::Params params;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        sql += std::string(i ? " UNION ALL " : "") + "(SELECT *, " + std::to_string(i) + " AS `fifo_item`" +
               kFifoRows + " FOR UPDATE)";
        params.insert(params.end(), {profile_id(), asked[i].first, asked[i].second, _stock_type_value()});
    }
    sql += " ORDER BY `fifo_item`, created_at ASC, id ASC";
    cursor.execute(sql, params);
    std::vector<Rows> rows(asked.size());
    std::map<std::string, std::size_t> seen;  // row id → items whose read returned it
    for (Row& row : cursor.fetchall()) {
        const auto item = static_cast<std::size_t>(row.get("fifo_item").to_number().value_or(0));
        row.erase("fifo_item");
        seen[row.get("id").to_text()] += 1;
        if (item < rows.size()) rows[item].push_back(std::move(row));
    }
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (twice.contains(asked[i])) continue;
        // Rows that two items' reads share (names the database compares as
        // equal) change under the first removal: the second reads anew.
        bool shared = false;
        for (const Row& row : rows[i]) shared = shared || seen[row.get("id").to_text()] > 1;
        if (!shared) locked.rows_.emplace(asked[i], std::move(rows[i]));
    }
    return locked;
}

double StockManager::draw_down_fifo(db::Cursor& cursor, const std::string& depot_id, const std::string& item_type,
                                    double quantity, const char* source, std::optional<Rows> locked) {
    // Every row of the item that holds stock is locked, oldest first, so
    // two removals of one item from one depot run one after the other.
    if (!locked) {
        cursor.execute(std::string("SELECT *") + kFifoRows + " ORDER BY created_at ASC FOR UPDATE",
                       {profile_id(), depot_id, item_type, _stock_type_value()});
        locked = cursor.fetchall();
    }
    const Rows& rows = *locked;
    double available = 0.0;
    for (const auto& row : rows) available += to_float(row.get("quantity"));
    if (available < quantity)
        throw InsufficientStockError("Yetersiz stok! \xC4\xB0stenen: " + repr_float(quantity) +
                                     ", Mevcut: " + (rows.empty() ? std::string("0") : repr_float(available)));

    double remaining = quantity;
    double total_cost = 0.0;
    for (const auto& row : rows) {
        if (remaining <= tolerance::kQuantity) break;  // close enough to nothing
        const std::string id = row.get("id").to_text();
        const double current = to_float(row.get("quantity"));
        total_cost += std::min(current, remaining) * to_float(row.get("purchase_price_base"));
        if (current > remaining) {
            cursor.execute("UPDATE stock_items SET quantity = %s WHERE id = %s", {current - remaining, id});
            remaining = 0.0;
        } else {
            cursor.execute("UPDATE stock_items SET quantity = 0 WHERE id = %s", {id});
            remaining -= current;
        }
        queue_stock_event(cursor, db::SYNC_ACTION_UPDATE, id, row, source);
    }
    return total_cost;
}

// ---- removal ---------------------------------------------------------------

bool StockManager::remove_stock(const std::string& item_type, double quantity, const std::string& depot_name,
                                db::Cursor* cursor, LockedStock* locked) {
    if (!(quantity > 0)) return false;
    try {
        auto depot_id = depot_id_of(depot_name, cursor);
        if (!depot_id) {
            if (!cursor) return false;
            throw NotFoundError(depot_missing_message(depot_name));
        }
        return run_on(cursor, [&](db::Cursor& c) {
            return _execute_remove_stock_sql(c, *depot_id, item_type, quantity, locked);
        });
    } catch (const std::exception& e) {
        config::logger().error(std::string("Stok d\xC3\xBC\xC5\x9Fme hatas\xC4\xB1: ") + e.what());
        // A caller's transaction must not commit a sale whose stock did not leave.
        if (cursor) throw;
        return false;
    }
}

bool StockManager::_execute_remove_stock_sql(db::Cursor& cursor, const std::string& depot_id,
                                             const std::string& item_type, double quantity, LockedStock* locked) {
    if (is_aggregate()) throw PermissionError(db::READ_ONLY_UPDATE_MESSAGE);
    draw_down_fifo(cursor, depot_id, item_type, quantity, kRemoveSource,
                   locked ? locked->take(depot_id, item_type) : std::nullopt);
    return true;
}

// ---- depot transfer ----------------------------------------------------------

double StockManager::transfer_stock_bulk(const std::string& item_type, double quantity,
                                         const std::string& source_depot_name, const std::string& dest_depot_name,
                                         db::Cursor* cursor) {
    if (!(quantity > 0)) return 0.0;
    auto source_id = depot_id_of(source_depot_name, cursor);
    auto dest_id = dest_depot_name == source_depot_name ? source_id : depot_id_of(dest_depot_name, cursor);
    if (!source_id || !dest_id) throw NotFoundError("Depo bulunamad\xC4\xB1.");
    return run_on(cursor, [&](db::Cursor& c) {
        return _execute_transfer_stock_sql(c, *source_id, *dest_id, item_type, quantity);
    });
}

double StockManager::_execute_transfer_stock_sql(db::Cursor& cursor, const std::string& source_depot_id,
                                                 const std::string& dest_depot_id, const std::string& item_type,
                                                 double quantity) {
    if (is_aggregate()) throw PermissionError(db::READ_ONLY_ADD_MESSAGE);
    const double total_cost = draw_down_fifo(cursor, source_depot_id, item_type, quantity, kTransferSource);
    const double unit_cost = total_cost / quantity;
    _execute_add_stock_sql(cursor, dest_depot_id, item_type, quantity, unit_cost);
    return unit_cost;
}

}  // namespace varnek::stock
