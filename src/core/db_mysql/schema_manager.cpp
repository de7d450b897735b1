#include "core/db_mysql/schema_manager.h"

namespace varnek::db {

// Filled in with the table definitions and migrations.
void SchemaManager::init_schema() { (void)db_; }

}  // namespace varnek::db
