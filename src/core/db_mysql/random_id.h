#pragma once

#include <string>

namespace varnek::db {

// A random (version 4) UUID in its 36-character text form.
std::string new_uuid4();

}  // namespace varnek::db
