#pragma once
// The stock of one kind (table stock_items, shared by the three kinds):
// unbarcoded batches, one per depot, item name and unit cost, and
// barcoded pieces, one row each. Every statement of the ledger is scoped
// to the manager's profile and kind; depots are named by their name.
//
// Writes take the caller's cursor and then commit nothing: a failure in
// the caller's transaction (a missing depot, a shortfall, a missing
// barcode) raises, so the whole business operation rolls back. Without a
// cursor each write runs in a transaction of its own; remove_stock then
// answers false instead of raising.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/base_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/stock_kind.h"

namespace varnek::stock {

// Rows of several items locked together (StockManager::lock_stock_rows),
// each item's handed out once.
class LockedStock {
public:
    // The locked rows of the item in the depot, oldest first, once; nullopt
    // when they were not read together or were handed out already.
    std::optional<Rows> take(const std::string& depot_id, const std::string& item_type);

private:
    friend class StockManager;
    std::map<std::pair<std::string, std::string>, Rows> rows_;
};

class StockManager : public db::BaseManager {
public:
    explicit StockManager(db::DataManager& data_manager, StockKind stock_type = StockType::PRODUCT);

    const StockKind& stock_type_filter() const { return stock_type_filter_; }
    std::string _stock_type_value() const;
    DepotManager& depot_manager() { return *depot_manager_; }

    // ---- reads (committed rows only) -------------------------------------
    // Every live row of the kind, emptied batches included.
    std::vector<db::Record> get_all() override;
    // The same rows with their depot names in one read; with a depot name,
    // only the rows of the live depots of that name (and of rows without a
    // depot when it is the default depot's name).
    std::vector<db::Record> get_all_in_depot(const std::optional<std::string>& depot_name = std::nullopt);
    // One page of live rows of the kind; filter keys must be columns of
    // stock_items (the kind's own filter always wins).
    db::Page get_page(const Value& page = 1, const Value& page_size = 50,
                      const std::optional<Map>& filters = std::nullopt) override;
    db::Page get_page_after(const std::string& last_key, const Value& page_size = 50,
                            const std::optional<Map>& filters = std::nullopt) override;
    db::Page get_page_before(const std::string& first_key, const Value& page_size = 50,
                             const std::optional<Map>& filters = std::nullopt) override;
    // "item_type" or a column of stock_items; anything else raises
    // InvalidValueError before a statement.
    std::optional<db::Record> find_by_attribute(const std::string& attr_name, const Value& value) override;
    // The totals of one item in one depot at the weighted average cost, as
    // a record that is never stored; nullopt without a live depot of that
    // name or without stock.
    std::optional<db::Record> get_stock_by_type_and_depot(const std::string& item_type,
                                                          const std::string& depot_name);

    // ---- barcoded pieces, read through indexes (never the whole stock) ----
    // The live rows of the kind whose barcode the database finds equal to
    // `barcode` (its collation ignores case and trailing blanks, so callers
    // compare the texts themselves), with their depot names; oldest first.
    std::vector<db::Record> find_by_barcode(const std::string& barcode);
    // The pieces in stock of one item in one depot: quantity above 0 and a
    // barcode that is not blank, the item's name and the depot's exactly as
    // given; oldest first. None without a live depot of that name.
    std::vector<db::Record> get_pieces_in_depot(const std::string& item_type, const std::string& depot_name);
    // The first `limit` rows of the item (exactly as named) with quantity
    // above 0, in any depot, oldest first.
    std::vector<db::Record> get_available_rows(const std::string& item_type, std::size_t limit);

    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;

protected:
    // A page brings each row's depot name with it.
    PageJoin page_join() const override;

public:

    // ---- writes ------------------------------------------------------------
    // Adds to the batch of that item whose unit cost lies within 0.0001, or
    // opens a new batch. A quantity of 0 or less does nothing. A depot name
    // that no live depot bears is logged and ignored without a cursor, and
    // raises NotFoundError on a caller's cursor. Other errors are logged
    // ("Stok ekleme hatası: ...") and raised.
    void add_or_update_stock(const std::string& item_type, double quantity, double purchase_price_base,
                             const std::string& depot_name, db::Cursor* cursor = nullptr);
    void _execute_add_stock_sql(db::Cursor& cursor, const std::string& depot_id, const std::string& item_type,
                                double quantity, double purchase_price_base);

    // Takes the quantity out oldest row first; a shortfall is refused
    // ("Yetersiz stok! İstenen: ..., Mevcut: ..."). Without a cursor every
    // failure is logged and answered false; on a caller's cursor a missing
    // depot, a shortfall or any other failure is logged and raised. False
    // without a word for a quantity of 0 or less.
    // With `locked`, an item's first removal takes its rows from there
    // instead of reading them again.
    bool remove_stock(const std::string& item_type, double quantity, const std::string& depot_name,
                      db::Cursor* cursor = nullptr, LockedStock* locked = nullptr);
    // The rows that hold stock of several items (depot name, item name),
    // locked on the cursor with one statement whose parts are each the
    // removal's own locking read, for a stage that then removes them one
    // by one with nothing else written to those rows in between. An item
    // asked twice, one whose rows another asked item shares, one of an
    // unknown depot, and all of them on the all-branches context or for
    // fewer than two items, are left to their removal's own read.
    LockedStock lock_stock_rows(const std::vector<std::pair<std::string, std::string>>& depot_items,
                                db::Cursor& cursor);
    bool _execute_remove_stock_sql(db::Cursor& cursor, const std::string& depot_id, const std::string& item_type,
                                   double quantity, LockedStock* locked = nullptr);

    // Moves the quantity to another depot at its first-in-first-out unit
    // cost, which it returns (0.0 for a quantity of 0 or less). Raises
    // "Depo bulunamadı." and the shortfall.
    double transfer_stock_bulk(const std::string& item_type, double quantity, const std::string& source_depot_name,
                               const std::string& dest_depot_name, db::Cursor* cursor = nullptr);
    double _execute_transfer_stock_sql(db::Cursor& cursor, const std::string& source_depot_id,
                                       const std::string& dest_depot_id, const std::string& item_type,
                                       double quantity);

    // Deletes exactly the listed pieces of one depot, all or none. False
    // for an empty list, and for a missing depot without a cursor (raises
    // NotFoundError on a caller's cursor). A list holding an empty or blank
    // barcode is refused before any statement. Errors are logged
    // ("Barkod silme hatası: ...") and raised.
    bool remove_stock_by_barcodes(const std::vector<std::string>& barcodes, const std::string& depot_name,
                                  db::Cursor* cursor = nullptr);

    // The next `quantity` barcodes "<header>/<number>" after the highest
    // number stored under the header (at least three digits); proposes
    // only, writes nothing.
    std::vector<std::string> generate_bulk_barcodes(const std::string& main_barcode_prefix, long long quantity);

private:
    // The FIFO walk shared by removal and transfer: locks the item's rows
    // that hold stock in the depot, refuses a shortfall, draws them down
    // oldest first and returns the cost of what it drew.
    // `locked`: the item's rows as that read gives them, already locked.
    double draw_down_fifo(db::Cursor& cursor, const std::string& depot_id, const std::string& item_type,
                          double quantity, const char* source, std::optional<Rows> locked = std::nullopt);
    void _queue_deleted_rows(db::Cursor& cur, const Rows& deleted_rows);
    // Queues the change event of one stock row written on the cursor, its
    // after image read back there.
    void queue_stock_event(db::Cursor& cursor, const char* action, const std::string& id,
                           const std::optional<Row>& before, const char* source);
    // The id of the live depot of that name, or nullopt; read on the
    // caller's cursor when one is given.
    std::optional<std::string> depot_id_of(const std::string& depot_name, db::Cursor* cursor = nullptr);
    bool is_aggregate() const { return data_manager().is_aggregate(); }

    StockKind stock_type_filter_;
    std::unique_ptr<DepotManager> depot_manager_;
};

}  // namespace varnek::stock
