// The tax ledger read: the 50 newest applications of the profile.

#include "modules/tax/tax_ledger.h"

#include <gtest/gtest.h>

#include "core/db/data_manager.h"
#include "support/profile_db.h"

namespace varnek::tax {
namespace {

using varnek::test::new_id;

class TaxLedgerTest : public varnek::test::ProfileDbTest {
protected:
    // The minute serves as both the subtotal and the creation time, so a test can tell from a
    // row's subtotal how new the row is.
    void add_application(const std::string& profile, int minute) {
        // The time starts at 10:00 and the minute carries into the hour: minute 5 gives 10:05:00
        // and minute 119 gives 11:59:00. The padding zero keeps single-digit minutes a valid time.
        db().execute(
            "INSERT INTO tax_applications (id, source_table, source_id, profile_id, currency, subtotal, created_at) "
            "VALUES (%s, 'sales', %s, %s, 'TRY', %s, %s)",
            {new_id(), new_id(), profile, Value(minute),
             "2026-03-05 " + std::to_string(10 + minute / 60) + ":" + (minute % 60 < 10 ? "0" : "") +
                 std::to_string(minute % 60) + ":00"});
    }
};

TEST_F(TaxLedgerTest, TheFiftyNewestOfTheProfileNewestFirst) {
    EXPECT_TRUE(recent_tax_applications(*data_).empty());
    for (int m = 0; m < 55; ++m) add_application(profile_, m);
    const std::string other = new_profile();
    add_application(other, 59 + 60);  // newer, but another branch's

    const Rows rows = recent_tax_applications(*data_);
    ASSERT_EQ(rows.size(), 50u);
    // The 55 rows have subtotals 0 to 54, so the newest 50 run from 54 down to 5, and the five
    // oldest, 0 to 4, are cut off.
    EXPECT_EQ(rows.front().get("subtotal").as_double(), 54);
    EXPECT_EQ(rows.back().get("subtotal").as_double(), 5);
    std::vector<std::string> columns;
    for (const auto& [name, value] : rows.front()) columns.push_back(name);
    // The names are compared in order, so adding, dropping or moving a column in the query fails
    // here. profile_id is not among them.
    EXPECT_EQ(columns, (std::vector<std::string>{"id", "source_table", "source_id", "currency", "subtotal",
                                                 "tax_total", "grand_total", "snapshot_json", "created_at"}));
    EXPECT_TRUE(rows.front().get("created_at").is_datetime());
}

}  // namespace
}  // namespace varnek::tax
