#pragma once
// The life story of every barcoded piece (table barcode_history): one row
// per barcode and profile with its first purchase, its latest sale and the
// append-only list of its movements (JSON text in movements_json).
//
// Every write reads the row with SELECT ... FOR UPDATE on the write's
// cursor before it extends the list, so two writers never lose an entry.
// On a caller's cursor a failed history update raises, so the business
// operation rolls back; without one it is logged and the call returns.

#include <optional>
#include <string>
#include <vector>

#include "core/db/base_manager.h"

namespace varnek::stock {

class BarcodeHistoryManager : public db::BaseManager {
public:
    explicit BarcodeHistoryManager(db::DataManager& data_manager);

    Map _custom_map_to_sql(const db::Record& item, Map& sql_data, db::Cursor* cursor) override;
    std::optional<db::Record> _custom_map_from_sql(const Row& row) override;

    // The row of a barcode, on the caller's cursor when one is given.
    std::optional<db::Record> get_history(const std::string& barcode, db::Cursor* cursor = nullptr);

    // First entry (a new row) or re-entry (the row marked in stock again).
    // For a new row, a gram or price that is not a number raises
    // InvalidValueError before anything is written.
    void register_buy(const std::string& barcode, const std::string& p_type, const Value& gram,
                      const std::string& karat, const std::string& source, const Value& price,
                      const std::string& method, db::Cursor* cursor = nullptr);
    // The first entries and re-entries one stage makes of several pieces
    // on its cursor, each as register_buy makes it, in order: each piece's
    // row is read (locked) when it is added and a re-entry written then,
    // while the new rows are kept and written with one INSERT (and their
    // change events with one) by `write`, or before a later piece whose
    // barcode may name one of them is read.
    class Intake {
    public:
        Intake(BarcodeHistoryManager& history, db::Cursor& cursor);
        void add(const std::string& barcode, const std::string& p_type, const Value& gram, const std::string& karat,
                 const std::string& source, const Value& price, const std::string& method);
        void write();

    private:
        BarcodeHistoryManager& history_;
        db::Cursor& cursor_;
        std::vector<db::Record> kept_;
        std::vector<std::optional<std::string>> keys_;
    };

    // A sale or exit; nothing for a barcode without a row.
    void register_sell(const std::string& barcode, const Value& target, const Value& price, const Value& method,
                       db::Cursor* cursor = nullptr, const Value& depot = Value(), const Value& sold_at = Value(),
                       const std::string& user = "Sistem");
    // A depot transfer, on the caller's cursor or in a transaction of its
    // own; nothing for a barcode without a row.
    void log_movement(const std::string& barcode, const std::string& from_loc, const std::string& to_loc,
                      const std::string& desc, const std::string& user = "Admin", db::Cursor* cursor = nullptr);

    // Event times: a date-time, or a text in "%d.%m.%Y[ %H:%M[:%S]]" or ISO
    // form; written as "%d.%m.%Y %H:%M".
    static std::optional<DateTime> _parse_event_datetime(const Value& value);
    static std::string _format_event_datetime(const Value& value);

    // The sold-barcode list: the sales of one day ("%d.%m.%Y"; empty for
    // every day) from one depot (empty for every depot), newest first.
    static bool _is_sell_movement(const Value& movement);
    // With a depot scope (the depots a user who is not an admin may use)
    // only sales from one of those depots.
    std::vector<Map> get_sold_entries(const std::optional<std::string>& date_str = std::nullopt,
                                      const std::optional<std::string>& depot_name = std::nullopt,
                                      const std::optional<std::vector<std::string>>& depot_scope = std::nullopt);

    // With the write's lock on, reads by id on a cursor lock the row too.
    std::optional<db::Record> find_by_id(const std::string& item_id, db::Cursor* cursor = nullptr) override;

private:
    // Runs one history write on the caller's cursor, or in a transaction of
    // its own whose failed update is rolled back and passed over.
    template <typename Step>
    void write(db::Cursor* cursor, Step&& step);
    std::optional<db::Record> locked_history(const std::string& barcode, db::Cursor& cursor);
    // The new row of a first entry (a gram or price that is not a number
    // raises InvalidValueError), and the re-entry of a stored one.
    db::Record first_entry(const std::string& barcode, const std::string& p_type, const Value& gram,
                           const std::string& karat, const std::string& source, const Value& price,
                           const std::string& method);
    void re_entry(db::Cursor& cursor, bool own_scope, const db::Record& existing, const std::string& source,
                  const std::string& method);
    void update_history(db::Cursor& cursor, bool own_scope, const db::Record& row, const Map& changes);
};

}  // namespace varnek::stock
