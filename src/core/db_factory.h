#pragma once
// The one database adapter of the process, built for the platform on the
// first call and kept until the end (or a reset). It is not connected here:
// start-up connects it, and it connects itself on first use otherwise.

#include <functional>
#include <memory>

#include "core/db_adapters/base_db_adapter.h"
#include "core/homebrew_mysql.h"

namespace varnek {

// Windows and Linux: a MariaDBAdapter that runs the program's own server;
// macOS: a MySQLAdapter to the Homebrew server. Throws a runtime error when
// no Homebrew MySQL is found on macOS or the platform is not supported;
// nothing is kept then.
db::BaseDBAdapter& get_database_adapter();

// Empties the slot without closing the adapter; the next call builds a new
// one. An adapter still referenced stays usable and its holder closes it.
void _reset_database_adapter_for_tests();

// Puts a ready adapter in the slot (tests); the slot owns it.
void _inject_database_adapter_for_tests(std::unique_ptr<db::BaseDBAdapter> adapter);

// Where the macOS detection looks (tests); none restores the defaults.
void _set_homebrew_search_for_tests(std::optional<HomebrewSearch> search);

}  // namespace varnek
