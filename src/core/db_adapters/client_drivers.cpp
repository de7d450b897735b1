/*
 * Gives each client back-end one constant description, built at compile time so the returned
 * references stay valid for the whole run, and checks the client library by asking for its
 * version.
 */
#include "core/db_adapters/client_drivers.h"

#include <mysql.h>

namespace varnek::db {

const ClientDriver& pooled_client_driver() {
    static constexpr ClientDriver d{kPooledClient, true, StatementStyle::Format};
    return d;
}

const ClientDriver& plain_client_driver() {
    static constexpr ClientDriver d{kPlainClient, false, StatementStyle::Format};
    return d;
}

const ClientDriver& mariadb_client_driver() {
    static constexpr ClientDriver d{kMariadbClient, false, StatementStyle::Prepared};
    return d;
}

bool client_library_loaded() {
    try {
        return mysql_get_client_version() > 0;
    } catch (...) {
        return false;
    }
}

}  // namespace varnek::db
