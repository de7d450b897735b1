#pragma once
// Ownership of one MariaDB Connector/C connection handle. A handle is held
// by a ClientHandle from the moment mysql_init returns it, so every way out
// (a refused connect, an exception between the calls) closes it.

#include <memory>

struct st_mysql;
using MYSQL = st_mysql;

namespace varnek::db {

struct ClientHandleCloser {
    void operator()(MYSQL* m) const noexcept;
};

using ClientHandle = std::unique_ptr<MYSQL, ClientHandleCloser>;

// A new, unconnected handle; throws ConnectionError when the client library
// cannot allocate one.
ClientHandle new_client_handle();

}  // namespace varnek::db
