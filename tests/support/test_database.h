#pragma once
// Database adapters over the private test server (support/test_server.h).

#include <memory>
#include <string>

#include "core/db_adapters/base_db_adapter.h"
#include "core/value.h"

namespace varnek::test {

// Connection settings for the test server in the shape of the built-in
// settings (pool of 10, autocommit off, utf8mb4).
Map test_db_config();

// A connected MySQLAdapter over the test server for `schema`: connect
// creates the schema when it is missing and prepares its tables.
std::unique_ptr<db::BaseDBAdapter> make_test_adapter(const std::string& schema);

}  // namespace varnek::test
