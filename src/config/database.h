#pragma once
// The built-in connection settings of the local database server, as one
// map that the database adapter hands to its client back-end.

#include <optional>
#include <string>

#include "core/value.h"

namespace varnek::config {

inline constexpr const char* DB_NAME = "Varnk";
inline constexpr const char* DB_USER = "root";
inline constexpr const char* DB_HOST = "127.0.0.1";

// A new map at every call. Every system gets host, user, password (from the
// installation's option file db.cnf, created with a random password when it
// is missing), database, autocommit, charset, the pool members and
// allow_local_infile (always false). Windows and Linux add `port` (the
// "db_port" global setting, 3308 by default), Windows also `auth_plugin`;
// macOS adds port 3306, an empty password on Intel machines and, when
// `socket_path` is given and not empty, `unix_socket`.
Map get_unified_db_config(const std::optional<std::string>& socket_path = std::nullopt);

}  // namespace varnek::config
