#pragma once
// The generic table manager from which every domain manager derives. One
// instance binds a data context, a data key (which names its table and,
// for the per-account transaction keys, an account) and a record type.
// Every statement is scoped to the context's profile (the list reads of
// the all-branches context to its listed profiles); every write queues one
// change event on the cursor of its own transaction.
//
// Writes take `Cursor* cursor = nullptr`: on a caller's cursor they run in
// the caller's transaction, and a failure raises so that the whole
// business operation rolls back; without one they run in a transaction of
// their own.
//
// Names that enter SQL text (the table, filter keys, look-up attributes)
// are checked against the table's live column list or a fixed list and
// backquoted; anything else raises InvalidValueError before a statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/data_manager.h"
#include "core/db/record.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/value.h"

namespace varnek::db {

struct Page {
    std::vector<Record> records;
    std::int64_t total = 0;  // rows that match without paging
    // The keys of the page's first and last rows (empty for an empty
    // page): where the page before and the page after start.
    std::string first_key, last_key;
};

class BaseManager {
public:
    BaseManager(DataManager& data_manager, std::string_view data_key, const RecordType& data_class);
    virtual ~BaseManager() = default;
    BaseManager(const BaseManager&) = delete;
    BaseManager& operator=(const BaseManager&) = delete;

    // One page of live records and the total without paging. `page` and
    // `page_size` may be null, numbers or texts: what does not read as a
    // whole number of at least 1 becomes 1 and 50. Filter entries with a
    // null value add no condition; the keys must be columns of the table.
    // Pages come in the order of the table's primary key, so that page 2
    // follows page 1 whatever the server's plan.
    virtual Page get_page(const Value& page = 1, const Value& page_size = 50,
                          const std::optional<Map>& filters = std::nullopt);
    // The page after the row `last_key` (a page's last key) or before the
    // row `first_key`, found by key rather than by counting rows from the
    // start: what a screen that moves page by page asks for. Rows written
    // meanwhile neither push a row onto two pages nor off both. The total
    // is as `get_page` gives it. An empty key gives the first (after) or
    // the last (before) page.
    virtual Page get_page_after(const std::string& last_key, const Value& page_size = 50,
                                const std::optional<Map>& filters = std::nullopt);
    virtual Page get_page_before(const std::string& first_key, const Value& page_size = 50,
                                 const std::optional<Map>& filters = std::nullopt);

    // The table of a data key ("repairs" → repair_records, a key holding
    // "cash_transactions" or "card_transactions" → financial_transactions,
    // any other key is the table's own name). Throws InvalidValueError for
    // a key that is not a plain identifier.
    static std::string _map_key_to_table(std::string_view key);

    // Record → column map: the record's fields, profile_id set to the
    // manager's, date fields parsed, the to-SQL hook applied, time stamps
    // removed, lists and maps as JSON text, booleans as 1 and 0. `cursor`
    // is the write's own, handed on to the hook.
    virtual Map _map_dataclass_to_sql_fields(const Record& item, Cursor* cursor = nullptr);
    // Row → record (the from-SQL hook first, then the generic mapping);
    // nullopt for an empty row or a row that cannot be turned into a record
    // (logged).
    virtual std::optional<Record> _map_sql_to_dataclass(const Row& row);

    // The column map an update compares its new values with, so that it
    // writes only the columns that change: the current record mapped as
    // above. A manager whose record leaves out a stored column puts in
    // what the row holds.
    virtual Map _stored_sql_fields(const Record& current, Cursor* cursor);

    // Hooks of derived managers. To SQL: rename, add or drop columns and
    // return the map (an empty result keeps the map as changed in place).
    // A look-up or write the hook makes runs on `cursor`, the cursor of the
    // write under way (null: the write has none, the hook uses its own).
    virtual Map _custom_map_to_sql(const Record& item, Map& current_sql_data, Cursor* cursor);
    // From SQL: return a record to take over the whole conversion.
    virtual std::optional<Record> _custom_map_from_sql(const Row& row);

    // Every live record in the manager's scope.
    virtual std::vector<Record> get_all();
    // Nothing here; the agenda manager overrides it.
    virtual void save() {}

    virtual void add_item(const Record& item, Cursor* cursor = nullptr);
    // Records added as the base `add_item` adds each, with one INSERT for
    // the rows that map to the same columns and one for their change
    // events: what a stage that writes several rows of one table uses. It
    // runs no derived manager's own `add_item`.
    void add_items(const std::vector<Record>& items, Cursor* cursor = nullptr);
    // Sets the given record fields (other keys are ignored) and writes the
    // columns that changed; true when a row was changed.
    virtual bool update_item(const std::string& item_id, const Map& new_data, Cursor* cursor = nullptr);
    // Soft delete on the tables with is_deleted, delete outright elsewhere;
    // true when a row was affected.
    virtual bool delete_item(const std::string& item_id, Cursor* cursor = nullptr);
    virtual std::optional<Record> find_by_id(const std::string& item_id, Cursor* cursor = nullptr);
    virtual std::optional<Record> find_by_attribute(const std::string& attr_name, const Value& value);

    DataManager& data_manager() const { return *data_manager_; }
    BaseDBAdapter& db() const { return *db_; }
    const std::string& profile_id() const { return profile_id_; }
    const RecordType& data_class() const { return *data_class_; }
    const std::optional<std::string>& filter_account_id() const { return filter_account_id_; }
    const std::string& table_name() const { return table_name_; }

protected:
    // Runs `block` on the caller's cursor, or in a transaction of its own.
    template <typename F>
    auto run_on(Cursor* cursor, F&& block) {
        if (cursor) return block(*cursor);
        return db_->transaction(std::forward<F>(block));
    }
    // The first row of a read on the caller's cursor, or on a connection
    // of its own without one.
    std::optional<Row> fetch_one_on(Cursor* cursor, const std::string& sql, const Params& params);
    // The live rows in the manager's scope that also meet `condition` (SQL
    // text with "%s" placeholders for `params`, empty for none), in
    // `order_by` (column list, empty for the database's order), as records.
    std::vector<Record> select_records(const std::string& condition, const Params& params,
                                       const std::string& order_by = "");
    // What a manager joins into its page read so that a row's names come
    // with the row (`columns` with a leading ", ", `join` with a leading
    // " LEFT JOIN", `params` for the placeholders of the join). The page
    // statement qualifies its own columns with the table name when there
    // is a join.
    struct PageJoin {
        std::string columns, join;
        Params params;
    };
    virtual PageJoin page_join() const { return {}; }
    // How a page is found: by number (OFFSET), or after or before a key.
    struct PageRequest {
        std::int64_t size = 50;
        std::int64_t offset = 0;
        std::optional<std::string> after, before;
    };
    Page read_page(const PageRequest& request, const std::optional<Map>& filters);
    // The table name backquoted for SQL text.
    std::string quoted_table() const;
    // A column name checked against the table's live columns and
    // backquoted; throws InvalidValueError for anything else.
    std::string checked_column(const std::string& column);

    DataManager* data_manager_;
    BaseDBAdapter* db_;
    std::string profile_id_;
    const RecordType* data_class_;
    std::optional<std::string> filter_account_id_;
    std::string table_name_;
    List data;  // kept for derived managers; nothing here fills it

    // " WHERE profile_id = %s" (the listed profiles in the all-branches
    // context) with its parameters, for the reads of derived managers.
    struct Scope {
        std::string where;
        Params params;
        bool empty = false;  // all-branches context without profiles
    };
    // `qualifier`: put before every column ("`table`." or empty).
    Scope scope_condition(const std::string& qualifier = "") const;

private:
    std::vector<Record> map_rows(const Rows& rows);
    // The change of an existing row with its before and after snapshots and
    // its event; "<label> Item Error in <table>" is logged on failure.
    bool write_existing_row(Cursor* cursor, const char* label, const std::string& item_id, const std::string& sql,
                            const Params& params, const char* action, const char* source);
};

// The ten tables whose rows are deleted softly (is_deleted = 1).
bool is_soft_delete_table(std::string_view table_name);

}  // namespace varnek::db
