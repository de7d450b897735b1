/*
 * Answers every request for the process-wide adapter with a ConnectionError.
 */
#include "core/db/database_access.h"

#include "core/errors.h"

namespace varnek::db {

BaseDBAdapter& process_database_adapter() {
    throw ConnectionError("No database adapter is available");
}

}  // namespace varnek::db
