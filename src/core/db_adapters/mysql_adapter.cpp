/*
 * Connects to a configured MySQL server and gets its schema ready. connect picks a driver, opens
 * the backend and runs prepare_schema, unless cloud mode is on and a probe finds the tables
 * already there. If the schema step throws, the backend is closed again and the error passed on.
 */
#include "core/db_adapters/mysql_adapter.h"

#include "core/db_adapters/client_drivers.h"
#include "core/db_mysql/schema_manager.h"
#include "core/logging.h"

namespace varnek::db {

MySQLAdapter::MySQLAdapter(Map db_config, std::string db_name)
    : BaseDBAdapter(std::move(db_config), std::move(db_name)) {
    preferred_drivers_ = {std::string(kPooledClient), std::string(kPlainClient)};
}

void MySQLAdapter::connect() {
    if (connected_flag()) return;
    _select_driver(preferred_drivers_);
    _initialize_backend();
    set_connected(true);
    try {
        if (runtime_options_.get("_cloud_mode").truthy() && _is_cloud_schema_ready()) {
            get_logger("core.config").info("[DB] Bulut semasi tespit edildi. Hizli baslatma devrede.");
            return;
        }
        prepare_schema();
    } catch (...) {
        try {
            BaseDBAdapter::close();
        } catch (...) {
        }
        throw;
    }
}

void MySQLAdapter::prepare_schema() { SchemaManager(*this).init_schema(); }

bool MySQLAdapter::_is_cloud_schema_ready() {
    try {
        const auto row = fetch_one(
            "SELECT COUNT(*) AS table_count\n"
            "FROM INFORMATION_SCHEMA.TABLES\n"
            "WHERE TABLE_SCHEMA = DATABASE()\n"
            "AND TABLE_NAME IN ('profiles', 'app_settings', 'users', 'stock_items')");
        if (!row) return false;
        const auto count = row->get("table_count").to_number();
        // All four tables must exist; a count of 3 sends connect on to the full schema run.
        return count && *count >= 4;
    } catch (...) {
        // A failed probe counts as not ready, so connect falls back to prepare_schema.
        return false;
    }
}

}  // namespace varnek::db
