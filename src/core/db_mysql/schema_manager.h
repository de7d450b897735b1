#pragma once
// Creates the missing tables of the schema and runs the migrations, each
// time an access object connects.

namespace varnek::db {

class BaseDBAdapter;

class SchemaManager {
public:
    explicit SchemaManager(BaseDBAdapter& db) : db_(db) {}
    void init_schema();

private:
    BaseDBAdapter& db_;
};

}  // namespace varnek::db
