#pragma once
// A second access object over the same schema, beside the adapter: always
// the pooled client back-end, always the local server, with its own fixed
// settings. Building it creates the schema database and a pool of 10, then
// prepares the tables through itself. It offers the adapter's operations
// under the same names; its transaction scope reports failures in the log.
//
// A repository whose pool could not be built stays without one: every
// scope, statement and read then fails, and it never retries by itself.

#include <string>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::db {

class DatabaseRepository : public BaseDBAdapter {
public:
    // The installation's database account and port (config/database.h).
    explicit DatabaseRepository(std::string db_name = "Varnk");
    // The same on another server: `server` gives "user", "password" and
    // "port" (and "host", 127.0.0.1 when missing) in place of the
    // installation's.
    DatabaseRepository(std::string db_name, const Map& server);

    // Creates the schema database and the pool; logs and passes on errors.
    void _initialize_pool();

    // Never connects on demand: without its pool the repository refuses.
    void connect() override;

    // As the adapter's, but the connection always comes from the pool, a
    // failed begin or commit fails the scope, and a failure is logged
    // ("Transaction Rollback (Reason: ...)" then "Kritik Veritabanı
    // Hatası: ...") before it reaches the caller.
    void transaction_scope(const std::function<void(Cursor&)>& block);

    // One statement in a scope of its own; returns the row count.
    std::int64_t execute_non_query(std::string_view query, const Params& params = {});

    // The adapter's profile purge; an unexpected table name reads
    // "Beklenmeyen tablo adı: <name>".
    std::int64_t delete_profile(const std::string& profile_id);

    bool has_pool() const { return pool() != nullptr; }

private:
    void build();
};

}  // namespace varnek::db
