/*
 * Pairs mysql_init with mysql_close and turns the null handle of a failed allocation into a
 * ConnectionError.
 */
#include "core/db_adapters/client_handle.h"

#include <mysql.h>

#include "core/errors.h"

namespace varnek::db {

void ClientHandleCloser::operator()(MYSQL* m) const noexcept { mysql_close(m); }

ClientHandle new_client_handle() {
    ClientHandle m(mysql_init(nullptr));
    if (!m) throw ConnectionError("MySQL istemcisi baslatilamadi (bellek yetersiz).");
    return m;
}

}  // namespace varnek::db
