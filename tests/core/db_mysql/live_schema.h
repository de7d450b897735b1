#pragma once
// Reads a schema back from INFORMATION_SCHEMA in the normalised form of
// expected_schema.h, so the two compare as plain texts.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::test {

struct LiveTable {
    std::string engine;
    std::string collation;
    std::vector<std::string> columns;  // in column order
    std::set<std::string> keys;        // implicit foreign-key indexes left out
};

std::map<std::string, LiveTable> read_live_schema(db::BaseDBAdapter& db, const std::string& schema);

}  // namespace varnek::test
