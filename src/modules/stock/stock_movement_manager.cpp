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
    try {
        const db::Record line = db::records::StockMovement().make({{"date", DateTime::now().iso('T')},
                                                                   {"item_type", item_type},
                                                                   {"product_name", product_name},
                                                                   {"operation_type", op_type},
                                                                   {"quantity", qty},
                                                                   {"source", source},
                                                                   {"destination", dest},
                                                                   {"description", desc},
                                                                   {"user", user}});
        add_item(line, cursor);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Stok hareketi loglanamad\xC4\xB1: ") + e.what());
        throw;
    }
}

}  // namespace varnek::stock
