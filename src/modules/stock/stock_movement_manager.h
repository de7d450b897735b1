#pragma once
// The stock movement log (table stock_movements): one line per movement a
// business operation reports. Lines are only ever added.

#include <string>

#include "core/db/base_manager.h"

namespace varnek::stock {

class StockMovementManager : public db::BaseManager {
public:
    explicit StockMovementManager(db::DataManager& data_manager);

    // Appends one line stamped with the local time of the call, on the
    // caller's cursor or in a transaction of its own. A failure is logged
    // ("Stok hareketi loglanamadı: ...") and raised.
    void add_log(const std::string& item_type, const std::string& product_name, const std::string& op_type,
                 double qty, const std::string& source, const std::string& dest, const std::string& desc,
                 const std::string& user = "Admin", db::Cursor* cursor = nullptr);
};

}  // namespace varnek::stock
