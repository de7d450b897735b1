/*
 * Builds adapters from the connection details of the shared test server, each already connected
 * when the caller receives it.
 */
#include "support/test_database.h"

#include "core/db_adapters/mysql_adapter.h"
#include "support/test_server.h"

namespace varnek::test {

Map test_db_config() {
    const TestServerInfo& s = test_server();
    return Map{{"host", s.host},
               {"port", s.port},
               {"user", s.user},
               {"password", s.password},
               {"database", "Varnk"},
               {"autocommit", false},
               {"charset", "utf8mb4"},
               {"pool_name", "varnek_pool"},
               {"pool_size", 10},
               {"pool_reset_session", true}};
}

// The schema is passed beside the config, whose "database" entry stays the same for every adapter.
// An exception from connect() reaches the caller.
std::unique_ptr<db::BaseDBAdapter> make_test_adapter(const std::string& schema) {
    auto adapter = std::make_unique<db::MySQLAdapter>(test_db_config(), schema);
    adapter->connect();
    return adapter;
}

}  // namespace varnek::test
