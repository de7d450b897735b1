#pragma once
// Creates the missing tables of the schema and runs the migrations, each
// time an access object connects. Creation never alters a table that
// exists; the migrations only add (columns, indexes, rows) and drop the
// retired tax rate column, each step silent and safe to repeat.

#include <string>
#include <vector>

#include "core/db_mysql/schema_tables.h"

namespace varnek::db {

class BaseDBAdapter;

class SchemaManager {
public:
    explicit SchemaManager(BaseDBAdapter& db);
    // Tests pass a table list of their own to show how a failing
    // statement is handled; the last entry is treated as the agenda table.
    SchemaManager(BaseDBAdapter& db, std::vector<TableDefinition> tables);

    // Creates the missing tables, then runs the migrations.
    void init_schema();

    // Adds one column unless the server refuses (for instance because the
    // column exists); never reports an error. Only fixed names of this
    // code are passed, so they enter the statement as they stand.
    void _ensure_column_exists(const std::string& table_name, const std::string& column_name,
                              const std::string& definition);

    BaseDBAdapter& db() { return db_; }

private:
    void create_tables();
    void run_migrations();
    // Runs one schema change on a connection of its own and commits it;
    // errors are dropped.
    void alter_silently(const std::string& sql);

    BaseDBAdapter& db_;
    std::vector<TableDefinition> tables_;
};

}  // namespace varnek::db
