/*
 * Writes the stock movement log and reads it back filtered. Both writers end in add_logs, which
 * turns each line into a record and hands the whole list to the base manager on the caller's
 * cursor. The reader grows one SQL condition and its parameter list side by side, so each
 * placeholder must get its value in the same order in which the text was added.
 */
#include "modules/stock/stock_movement_manager.h"

#include "core/config/app_config.h"
#include "core/db/records.h"

namespace varnek::stock {

StockMovementManager::StockMovementManager(db::DataManager& data_manager)
    : BaseManager(data_manager, "stock_movements", db::records::StockMovement()) {}

void StockMovementManager::add_log(const std::string& item_type, const std::string& product_name,
                                   const std::string& op_type, double qty, const std::string& source,
                                   const std::string& dest, const std::string& desc, const std::string& user,
                                   db::Cursor* cursor) {
    // A single line goes through the batch path, so the time stamp and the error handling exist in
    // one place only.
    add_logs({MovementLine{item_type, product_name, op_type, qty, source, dest, desc, user}}, cursor);
}

void StockMovementManager::add_logs(const std::vector<MovementLine>& lines, db::Cursor* cursor) {
    try {
        std::vector<db::Record> records;
        records.reserve(lines.size());
        for (const MovementLine& l : lines)
            records.push_back(db::records::StockMovement().make({{"date", DateTime::now().iso('T')},
                                                                 {"item_type", l.item_type},
                                                                 {"product_name", l.product_name},
                                                                 {"operation_type", l.op_type},
                                                                 {"quantity", l.qty},
                                                                 {"source", l.source},
                                                                 {"destination", l.dest},
                                                                 {"description", l.desc},
                                                                 {"user", l.user}}));
        add_items(records, cursor);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Stok hareketi loglanamad\xC4\xB1: ") + e.what());
        // Rethrown after logging, so that a caller's transaction learns of the failure and can
        // roll back rather than commit a movement without its log line.
        throw;
    }
}

std::vector<db::Record> StockMovementManager::get_lines(const std::string& item_type,
                                                       const std::optional<std::string>& depot,
                                                       const std::optional<Date>& day,
                                                       const std::optional<std::vector<std::string>>& depot_scope) {
    // An empty scope means no depot is allowed and gives no lines, whereas nullopt means no
    // restriction. Without this return the lists below would become "IN ()", which MySQL rejects
    // as a syntax error.
    if (depot_scope && depot_scope->empty()) return {};
    // The kind and the depot compare exactly, as the names were written
    // (the column's collation would match other cases and accents); the
    // plain comparison of the kind keeps the index in use.
    std::string condition = "item_type = %s AND BINARY item_type = %s";
    db::Params params{item_type, item_type};
    if (depot) {
        condition += " AND (BINARY source = %s OR BINARY destination = %s)";
        // Bound twice, once for the source and once for the destination placeholder.
        params.emplace_back(*depot);
        params.emplace_back(*depot);
    }
    if (depot_scope) {
        std::string marks;
        for (std::size_t i = 0; i < depot_scope->size(); ++i) marks += i ? ", %s" : "%s";
        condition += " AND (BINARY source IN (" + marks + ") OR BINARY destination IN (" + marks + "))";
        // The mark list stands in the text twice, so the whole scope is bound twice, side by side
        // and not depot by depot: for depots A and B the marks are "%s, %s" on each side and the
        // values A, B, A, B.
        for (int side = 0; side < 2; ++side)
            for (const auto& d : *depot_scope) params.emplace_back(d);
    }
    if (day) {
        // A half-open range from midnight to the next midnight: a line at 23:59:59 belongs to the
        // day, one at 00:00:00 of the following day does not. A line without a time fails both
        // comparisons and is left out when a day is given.
        condition += " AND date >= %s AND date < %s";
        params.emplace_back(day->iso() + " 00:00:00");
        params.emplace_back(day->add_days(1).iso() + " 00:00:00");
    }
    // "date IS NULL" is 0 for lines with a time and 1 for those without, so ascending order puts
    // the latter last.
    return select_records(condition, params, "date IS NULL, date DESC, created_at, id");
}

}  // namespace varnek::stock
