#pragma once
// The process-wide database adapter, for the data contexts built without
// an adapter of their own.

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::db {

BaseDBAdapter& process_database_adapter();

}  // namespace varnek::db
