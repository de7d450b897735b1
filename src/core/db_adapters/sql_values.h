#pragma once
// Between Values and the client library: parameters written as SQL
// literals escaped on the live connection, and result fields read as typed
// Values (INT as int, DECIMAL as exact decimal text, DOUBLE as double,
// DATE and DATETIME as date values, binary as bytes, NULL as null).

#include <mysql.h>
#include <string>

#include "core/value.h"

namespace varnek::db {

// Appends `v` as an SQL literal, escaped for the connection's character set
// and SQL mode. Lists and maps are written as JSON text. Throws
// InvalidValueError for NaN or infinity, which SQL cannot hold.
void append_sql_literal(std::string& out, MYSQL* mysql, const Value& v);

// The typed value of one result field given as text (text protocol) or as
// raw bytes; `data` null means SQL NULL. A zero date reads as null.
Value value_from_field(const MYSQL_FIELD& field, const char* data, unsigned long length);

// The value of a double parameter; InvalidValueError for NaN or infinity.
double finite_parameter(const Value& v);

// Parameters that are lists or maps travel as their JSON text.
std::string json_parameter_text(const Value& v);

}  // namespace varnek::db
