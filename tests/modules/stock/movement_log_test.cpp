// The stock movement log: one line per call, stored as given.

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_movement_manager.h"
#include "stock_fixture.h"

namespace varnek::stock::test {
namespace {

// Adds movement lines through the manager and reads both the log table and the change events,
// since a line and its event have to appear or vanish together. The first test checks stored
// values and defaults with no cursor given. The second checks that a line written on a caller's
// cursor is undone with the caller, and that a read-only data manager refuses to write.
class MovementLog : public StockDbTest {
protected:
    // Descending names put Çeyrek before Bilezik, so tests can index the lines without relying on
    // their dates.
    Rows lines() { return rows("SELECT * FROM stock_movements WHERE profile_id = %s ORDER BY product_name DESC", {profile_}); }
};

TEST_F(MovementLog, AddsOneLineAsGiven) {
    StockMovementManager log(*data_);
    // Set one second back, which leaves room for a stored date that has lost its fraction of a
    // second.
    const DateTime before = DateTime::now().add_seconds(-1);
    log.add_log("Ziynet", "Çeyrek", "Satis", 2.5, "Vitrin", "Ali", "Satis Fisi");
    log.add_log("Product", "Bilezik", "Manuel çıkış", 1, "Vitrin", "Dışarı", "Manuel çıkış: x", "Zeynep");
    const Rows r = lines();
    ASSERT_EQ(r.size(), 2u);
    // The first call names no user and gets Admin; the second passes its own.
    EXPECT_EQ(r[0].get("user").to_text(), "Admin");
    EXPECT_EQ(r[0].get("operation_type").to_text(), "Satis");
    EXPECT_DOUBLE_EQ(to_float(r[0].get("quantity")), 2.5);
    EXPECT_EQ(r[0].get("destination").to_text(), "Ali");
    EXPECT_GE(r[0].get("date").as_datetime(), before);
    EXPECT_EQ(r[1].get("user").to_text(), "Zeynep");
    // The operation type is kept as free text, with its Turkish letters and spelling unchanged.
    EXPECT_EQ(r[1].get("operation_type").to_text(), "Manuel çıkış");
    const Rows ev = events("stock_movements");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].get("action_type").to_text(), "ADD");
}

TEST_F(MovementLog, RollsBackWithTheCallerAndRefusesReadOnly) {
    StockMovementManager log(*data_);
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        log.add_log("Scrap", "Hurda", "Alis", 1, "Ali", "Vitrin", "Alis Fisi", "Admin", &c);
        // Thrown after the line was added, so the empty table and the empty event list below can
        // only come from the rollback.
        throw std::runtime_error("booking failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(events("stock_movements").empty());

    // Even over a single profile this data manager takes no writes. The refusal must reach the
    // caller as an exception and also be logged as an error, and no line may be stored.
    db::AggregateDataManager all({profile_}, {}, &db());
    StockMovementManager read_only(all);
    LogCapture captured;
    EXPECT_THROW(read_only.add_log("Scrap", "Hurda", "Alis", 1, "Ali", "Vitrin", "x"), PermissionError);
    EXPECT_TRUE(captured.has("core.config", LogLevel::Error,
                             std::string("Stok hareketi loglanamadı: ") + db::READ_ONLY_ADD_MESSAGE));
    EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace varnek::stock::test
