#pragma once
// The one scanner of SQL text that knows where placeholders may stand:
// outside quoted text, backquoted names and comments. It serves both the
// "%s" to "?" translation and the adapter's own binding of "%s" values.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace varnek::db {

// Copies `sql`, writing `placeholder(n)` (n counts from 0) in place of the
// n-th "%s" that stands outside quotes and comments. One linear pass; an
// unterminated quote or comment copies the rest unchanged.
std::string replace_placeholders(std::string_view sql,
                                 const std::function<void(std::string& out, std::size_t index)>& placeholder);

// The number of "%s" placeholders outside quotes and comments.
std::size_t count_placeholders(std::string_view sql);

// Every "%s" outside quotes and comments becomes "?".
std::string translate_pyformat_to_qmark(std::string_view sql);

}  // namespace varnek::db
