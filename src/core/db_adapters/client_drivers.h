#pragma once
// The three client back-ends, all over MariaDB Connector/C. They differ in
// where connections come from (a pool or a fresh connection each time) and
// in how statements carry their values ("%s" bound by the adapter, or "?"
// in prepared statements).

#include <string_view>

#include "core/db_adapters/client_connection.h"

namespace varnek::db {

struct ClientDriver {
    std::string_view name;
    bool has_pool;
    StatementStyle style;
};

inline constexpr std::string_view kPooledClient = "pooled_client";
inline constexpr std::string_view kPlainClient = "plain_client";
inline constexpr std::string_view kMariadbClient = "mariadb_client";

const ClientDriver& pooled_client_driver();
const ClientDriver& plain_client_driver();
const ClientDriver& mariadb_client_driver();

// Whether the client library is loaded and answers.
bool client_library_loaded();

}  // namespace varnek::db
