/*
 * Tells whether the database server is lost and rebuilds the connection, using the adapter's own
 * calls.
 */
#include "core/db_adapters/server_recovery.h"

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_adapters/mariadb_adapter.h"
#include "core/logging.h"

namespace varnek::db {

bool own_server_lost(BaseDBAdapter& adapter) {
    auto* own = dynamic_cast<MariaDBAdapter*>(&adapter);
    return own && own->embedded_server_lost();
}

bool server_answers(BaseDBAdapter& adapter) {
    try {
        // Checked first, because a further call on the adapter may connect and so hide the loss.
        if (own_server_lost(adapter)) return false;
        return adapter.is_connected() && adapter.fetch_one("SELECT 1").has_value();
    } catch (const std::exception&) {
        return false;
    }
}

void reconnect_database(BaseDBAdapter& adapter) {
    // A failed close is only logged, so it cannot prevent the new connect.
    try {
        adapter.close();
    } catch (const std::exception& e) {
        get_logger("core.config").warning(std::string("Kopan veritabani baglantisi kapatilamadi: ") + e.what());
    }
    adapter.connect();
}

}  // namespace varnek::db
