#pragma once
// The stock movement log (table stock_movements): one line per movement a
// business operation reports. Lines are only ever added.

#include <optional>
#include <string>
#include <vector>

#include "core/db/base_manager.h"

namespace varnek::stock {

// One line of the log as a writer reports it.
struct MovementLine {
    std::string item_type, product_name, op_type;
    double qty = 0.0;
    std::string source, dest, desc, user = "Admin";
};

class StockMovementManager : public db::BaseManager {
public:
    explicit StockMovementManager(db::DataManager& data_manager);

    // Appends one line stamped with the local time of the call, on the
    // caller's cursor or in a transaction of its own. A failure is logged
    // ("Stok hareketi loglanamadı: ...") and raised.
    void add_log(const std::string& item_type, const std::string& product_name, const std::string& op_type,
                 double qty, const std::string& source, const std::string& dest, const std::string& desc,
                 const std::string& user = "Admin", db::Cursor* cursor = nullptr);
    // The lines of one operation, each stamped as `add_log` stamps it,
    // written with one statement; failures as `add_log`'s.
    void add_logs(const std::vector<MovementLine>& lines, db::Cursor* cursor = nullptr);

    // The log of one stock kind, newest first (lines without a time last,
    // lines of the same time in the order they were written): those whose
    // source or destination is exactly `depot` when one is given, and
    // those of `day` when one is given; with a depot scope (the depots a
    // user who is not an admin may use) only lines from or to one of them.
    // Every listed branch in the all-branches view.
    std::vector<db::Record> get_lines(const std::string& item_type, const std::optional<std::string>& depot,
                                      const std::optional<Date>& day,
                                      const std::optional<std::vector<std::string>>& depot_scope = std::nullopt);
};

}  // namespace varnek::stock
