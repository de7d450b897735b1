/*
 * Reads what a depot holds and carries out transfers and deletions on it. Reads go through
 * rows_in_depot, whose records depot_contents and depot_export_rows turn into screen and export
 * rows. Each transfer opens a transaction inside retry_lock_conflicts and does its reads and
 * writes on that transaction's cursor, so a thrown error undoes the lot and a retry starts afresh.
 * Deletion also runs in one transaction, but locks the depot before looking for stock.
 */
#include "modules/stock/depot_service.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/db_adapters/base_db_adapter.h"
#include "core/text.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"

namespace varnek::stock {
namespace {

std::string depot_id_or_refuse(StockManager& stock, const std::string& name, db::Cursor& cursor) {
    const std::optional<std::string> id = stock.depot_manager().get_id_by_name(name, &cursor);
    // Throwing, rather than returning nothing, leaves the caller's transaction scope by an
    // exception, so the transfer is abandoned.
    if (!id) throw TransferError("Depo bulunamadı.");
    return *id;
}

void collect(std::vector<DepotContentRow>& out, StockManager& stock, const std::string& depot_name, const char* type,
             const char* manager) {
    for (const db::Record& r : rows_in_depot(stock, depot_name, true)) {
        DepotContentRow row;
        row.type = type;
        row.name = r.text("item_type").empty() ? "Bilinmeyen" : r.text("item_type");
        row.detail = r.text("unique_barcode").empty() ? "(Yığın)" : r.text("unique_barcode");
        row.qty = r.real("quantity");
        // A row with quantity 5 and no quantity_gr shows 5 grams; one with quantity 1 and
        // quantity_gr 5.25 shows 5.25. The value uses the quantity either way: 1 at a unit cost of
        // 900 is worth 900, not 4725.
        row.gram = r.real("quantity_gr") != 0 ? r.real("quantity_gr") : row.qty;
        row.value = row.qty * r.real("purchase_price_base");
        row.id = r.text("id");
        row.manager = manager;
        out.push_back(std::move(row));
    }
}

}  // namespace

std::vector<DepotExportRow> depot_export_rows(StockManager& gold, StockManager& scrap, const std::string& depot_name) {
    std::vector<DepotExportRow> out;
    // Gold is appended before scrap, and the stable sort below relies on that to keep gold first
    // among equal item types.
    for (auto [manager, type] : {std::pair<StockManager*, const char*>{&gold, "Altın"}, {&scrap, "Hurda"}})
        for (const db::Record& r : rows_in_depot(*manager, depot_name, false))
            out.push_back({type, r.text("item_type"), r.real("quantity"),
                           r.real("quantity") * r.real("purchase_price_base")});
    // Byte order of UTF-8 is code point order; an empty name sorts first.
    std::stable_sort(out.begin(), out.end(),
                     [](const DepotExportRow& a, const DepotExportRow& b) { return a.item_type < b.item_type; });
    return out;
}

bool is_lock_conflict(const DatabaseError& e) {
    // The SQLSTATE test also catches serialization failures reported under another error number.
    return e.errnum() == 1213 || e.errnum() == 1205 || e.sqlstate() == "40001";
}

// The callable must hold the whole transaction and bear being run again: anything it sets outside
// itself has to be assigned afresh, not added to.
void retry_lock_conflicts(const std::function<void()>& transaction) {
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            transaction();
            return;
        } catch (const DatabaseError& e) {
            // Conflicts one to four pause 5, 10, 15 and 20 ms and then run again; the fifth is
            // rethrown, and any other error is rethrown at once.
            if (attempt >= kAttempts || !is_lock_conflict(e)) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        }
    }
}

std::vector<db::Record> rows_in_depot(StockManager& stock, const std::string& depot_name, bool held_only,
                                      db::Cursor* cursor) {
    // Driven from the depot: the stock index (profile, depot, ...) finds its
    // rows whatever the other depots hold. The database's equality finds the
    // depot; the exact test below decides.
    const std::string sql =
        "SELECT s.*, d.name AS _depot_name FROM depots d JOIN stock_items s ON s.profile_id = d.profile_id AND "
        "s.depot_id = d.id WHERE d.profile_id = %s AND d.is_deleted = 0 AND d.name = %s AND s.stock_type = %s AND "
        "s.is_deleted = 0" +
        std::string(held_only ? " AND s.quantity > 0" : "");
    // In the order of the %s marks: profile, depot name, stock kind.
    const db::Params params{stock.profile_id(), depot_name, stock._stock_type_value()};
    Rows rows;
    if (cursor) {
        cursor->execute(sql, params);
        rows = cursor->fetchall();
    } else {
        rows = stock.db().fetch_all(sql, params);
    }
    std::vector<db::Record> out;
    for (const Row& row : rows) {
        // A database collation may match "kasa" to "Kasa"; comparing the stored name byte for byte
        // drops such rows. The query sets no order, so a caller that needs one must sort.
        if (row.get("_depot_name").to_text() != depot_name) continue;
        if (auto r = stock._map_sql_to_dataclass(row)) out.push_back(std::move(*r));
    }
    return out;
}

std::vector<DepotContentRow> depot_contents(const DepotKinds& kinds, const std::string& depot_name) {
    std::vector<DepotContentRow> out;
    collect(out, kinds.gold, depot_name, "Altın", "product");
    collect(out, kinds.scrap, depot_name, "Hurda", "scrap");
    collect(out, kinds.ziynet, depot_name, "Ziynet", "ziynet");
    return out;
}

void transfer_pieces(StockManager& gold, BarcodeHistoryManager& history, StockMovementManager& movements,
                     const std::string& product, const std::vector<std::string>& barcodes, long long count,
                     const std::string& source, const std::string& destination, const std::string& user,
                     const std::string& description) {
    retry_lock_conflicts([&] { gold.db().transaction_scope([&](db::Cursor& c) {
        const std::string source_id = depot_id_or_refuse(gold, source, c);
        // The id is not needed, since update_item is given the name; the call is here to refuse an
        // unknown destination before any piece moves.
        depot_id_or_refuse(gold, destination, c);
        for (const std::string& barcode : barcodes) {
            // The piece must still lie in the source: matched there, locked
            // until the transfer commits.
            c.execute("SELECT id, unique_barcode FROM stock_items WHERE profile_id = %s AND stock_type = %s AND "
                      "depot_id = %s AND unique_barcode = %s AND is_deleted = 0 AND quantity > 0 FOR UPDATE",
                      {gold.profile_id(), gold._stock_type_value(), source_id, barcode});
            // Stays empty when no row came back or the only match differs in, say, letter case.
            // Both count as missing from the source, and the throw undoes the pieces already
            // moved.
            std::string id;
            for (const Row& row : c.fetchall())
                if (row.get("unique_barcode").to_text() == barcode) id = row.get("id").to_text();
            if (id.empty()) throw TransferError("'" + barcode + "' barkodlu ürün '" + source + "' deposunda yok.");
            if (!gold.update_item(id, Map{{"depot_name", destination}}, &c))
                throw TransferError("'" + barcode + "' barkodlu ürün taşınamadı.");
            history.log_movement(barcode, source, destination, "Depo Transferi (" + product + ")", user, &c);
        }
        movements.add_log(gold._stock_type_value(), product, "Transfer", static_cast<double>(count), source,
                          destination, description, user, &c);
    }); });
}

double transfer_bulk(StockManager& stock, StockMovementManager& movements, const std::string& product,
                     double quantity, const std::string& source, const std::string& destination,
                     const std::string& user) {
    double cost = 0.0;
    retry_lock_conflicts([&] {
        stock.db().transaction_scope([&](db::Cursor& c) {
            // Assigned on each attempt, so after a retry the caller gets the cost of the run that
            // committed.
            cost = stock.transfer_stock_bulk(product, quantity, source, destination, &c);
            movements.add_log(stock._stock_type_value(), product, "Transfer", quantity, source, destination,
                              "Yığın Transferi", user, &c);
        });
    });
    return cost;
}

DepotDeletion delete_empty_depot(DepotManager& depots, const std::string& depot_id) {
    DepotDeletion outcome = DepotDeletion::NotFound;
    depots.db().transaction_scope([&](db::Cursor& c) {
        // Locking the depot row first makes two deletions of one depot take turns; the second then
        // finds is_deleted set and reports NotFound.
        c.execute("SELECT id FROM depots WHERE id = %s AND profile_id = %s AND is_deleted = 0 FOR UPDATE",
                  {depot_id, depots.profile_id()});
        if (!c.fetchone()) return;
        // Any live row of any kind, emptied ones too; the locking read keeps
        // a new row out of the depot until the delete has committed.
        c.execute("SELECT id FROM stock_items WHERE profile_id = %s AND depot_id = %s AND is_deleted = 0 LIMIT 1 "
                  "FOR UPDATE",
                  {depots.profile_id(), depot_id});
        if (c.fetchone()) {
            outcome = DepotDeletion::HoldsStock;
            return;
        }
        if (!depots.delete_item(depot_id, &c)) throw TransferError("Depo silinemedi.");
        outcome = DepotDeletion::Deleted;
    });
    return outcome;
}

}  // namespace varnek::stock
