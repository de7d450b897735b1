#pragma once
// The sales tests' profile: the profile database of the test support.

#include "support/profile_db.h"

namespace varnek::sales::test {

using varnek::test::new_id;
using varnek::test::ProfileDbTest;

}  // namespace varnek::sales::test
