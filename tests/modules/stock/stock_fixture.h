#pragma once
// The profile database of the test support with change capture switched
// on, plus small helpers to lay out stock rows and read back rows and
// change events.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/db/data_manager.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/value.h"
#include "support/log_capture.h"
#include "support/profile_db.h"
#include "support/test_env.h"

namespace varnek::stock::test {

using varnek::test::LogCapture;

inline db::BaseDBAdapter& stock_db() { return varnek::test::profile_db(); }
using varnek::test::set_profile_sync;

class StockDbTest : public varnek::test::ProfileDbTest {
protected:
    StockDbTest() : ProfileDbTest(/*change_capture=*/true) {}

    // A live profile; returns its id.
    static std::string add_profile() { return new_profile(); }
    // A depot row written directly (no manager), returns its id.
    std::string add_depot(const std::string& name, bool deleted = false, const std::string& profile = "");
    // A stock row written directly; `created` orders it for FIFO.
    std::string add_row(const std::string& depot_id, const std::string& item, double quantity, double cost,
                        const std::string& created, const std::string& barcode = "",
                        const std::string& stock_type = "Product", double grams = 0, bool deleted = false);
    Rows rows(const std::string& sql, const db::Params& params = {}) { return db().fetch_all(sql, params); }
    // The stock rows of the profile, oldest first.
    Rows stock_rows(const std::string& item);
    double quantity_of(const std::string& id);
    // The change events of the profile (payload parsed under "payload"),
    // optionally of one table.
    Rows events(const std::string& table = "");
};

}  // namespace varnek::stock::test
