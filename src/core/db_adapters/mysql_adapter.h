#pragma once
// The adapter for a MySQL server that runs as a service of its own (the
// Homebrew server on macOS, or any reachable server): it starts no server.
// The runtime option "_cloud_mode" lets it skip schema preparation when the
// schema is known to be complete.

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::db {

class MySQLAdapter : public BaseDBAdapter {
public:
    explicit MySQLAdapter(Map db_config, std::string db_name = "Varnk");

    void connect() override;

    // True when the four core tables exist in the schema; never throws.
    bool _is_cloud_schema_ready();

protected:
    // Creates the missing tables and runs the migrations.
    virtual void prepare_schema();
};

}  // namespace varnek::db
