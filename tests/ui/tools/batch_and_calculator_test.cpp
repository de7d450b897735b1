// Batch filling of long tables and the calculator keys.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/logging.h"
#include "tools_fixture.h"

namespace varnek::ui {
namespace {

using test::ToolsTest;

// Runs the event loop until `done` or a bound of passes.
template <typename F>
void spin_until(F done) {
    // The bound of 1000 passes keeps a condition that never comes true from hanging the run. The
    // loop then just ends, so a caller has to check the outcome itself afterwards.
    for (int i = 0; i < 1000 && !done(); ++i) QCoreApplication::processEvents();
}

// The fills run against a table owned by the fixture, not the host's. TearDown resets the
// controller while this table is still alive, because members of the derived fixture are destroyed
// after TearDown.
class BatchFillTest : public ToolsTest {
protected:
    QTableWidget table;

    // The filler writes to column 0, and QTableWidget ignores an item set outside its columns, so
    // the column must exist before the first fill.
    BatchFillTest() { table.setColumnCount(1); }

    // A filler that writes the row number and notes how the table was then.
    struct Recorder {
        std::vector<int> rows;
        // Starts true and is only ever and-ed, so one row written with signals or updates on turns
        // it false for good. It also stays true when no row ran, so check the row count beside it.
        bool quiet = true;  // signals blocked and updates off at every row
    };
    // The recorder is captured by reference and later batches run from the event loop, so it must
    // outlive the whole fill. The state noted is that of the fixture's own table, whichever table
    // is being filled.
    std::function<void(int, const int&)> filler(Recorder& rec) {
        return [this, &rec](int row, const int& item) {
            rec.rows.push_back(row);
            rec.quiet = rec.quiet && table.signalsBlocked() && !table.updatesEnabled();
            table.setItem(row, 0, new QTableWidgetItem(QString::number(item)));
        };
    }
    // Values are ten times the index, so a cell that shows its row number instead of its item is
    // noticed: row 249 must read 2490.
    static std::vector<int> items(int n) {
        std::vector<int> v(n);
        for (int i = 0; i < n; ++i) v[i] = i * 10;
        return v;
    }
};

TEST_F(BatchFillTest, EmptyListLeavesNoRows) {
    // Starting from seven rows proves that an empty list clears old rows instead of returning
    // early and leaving them.
    table.setRowCount(7);
    Recorder rec;
    tools->_populate_table_in_batches<int>(&table, {}, filler(rec));
    EXPECT_EQ(table.rowCount(), 0);
    // A pass of the event loop would bring out a batch queued by mistake.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rec.rows.empty());
}

TEST_F(BatchFillTest, FirstBatchAtOnceTheRestFromTheEventLoop) {
    Recorder rec;
    tools->_populate_table_in_batches<int>(&table, items(250), filler(rec));
    // The row count is final from the start, although 150 of the 250 rows are still without an
    // item here.
    EXPECT_EQ(table.rowCount(), 250);
    EXPECT_EQ(rec.rows.size(), 100u);
    // Signals and updates are back on between batches, not just after the last one, so the table
    // stays usable while rows are pending.
    EXPECT_FALSE(table.signalsBlocked());
    EXPECT_TRUE(table.updatesEnabled());
    spin_until([&] { return rec.rows.size() == 250u; });
    ASSERT_EQ(rec.rows.size(), 250u);
    // Comparing each entry with its index shows that the batches join without gap, repeat or
    // change of order, for example at rows 99 and 100.
    for (int i = 0; i < 250; ++i) EXPECT_EQ(rec.rows[i], i);
    EXPECT_TRUE(rec.quiet);
    EXPECT_EQ(table.item(249, 0)->text().toStdString(), "2490");
}

TEST_F(BatchFillTest, ANewFillWithAnotherCountEndsTheOldOne) {
    Recorder first, second;
    tools->_populate_table_in_batches<int>(&table, items(250), filler(first));
    // The first fill has written 100 rows and has 150 waiting. This call changes the row count
    // from 250 to 150, and the waiting batches must then not run.
    tools->_populate_table_in_batches<int>(&table, items(150), filler(second));
    spin_until([&] { return second.rows.size() == 150u; });
    // These extra passes give leftovers of the first fill their chance to run. Without them the
    // check for 100 could pass merely because the loop stopped early.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(first.rows.size(), 100u);
    EXPECT_EQ(second.rows.size(), 150u);
}

TEST_F(BatchFillTest, ANewFillWithTheSameCountLetsBothRun) {
    Recorder first, second;
    tools->_populate_table_in_batches<int>(&table, items(250), filler(first));
    // With the row count still 250 the first fill is not ended. Both fillers write the same cells,
    // and equal items keep the final contents the same whichever writes last.
    tools->_populate_table_in_batches<int>(&table, items(250), filler(second));
    spin_until([&] { return first.rows.size() == 250u && second.rows.size() == 250u; });
    EXPECT_EQ(first.rows.size(), 250u);
    EXPECT_EQ(second.rows.size(), 250u);
}

TEST_F(BatchFillTest, AFailingRowIsLoggedAndSkipped) {
    std::vector<LogRecord> logged;
    // The sink holds a reference to the local vector, so it has to be removed before the test
    // returns.
    const int sink = logging::add_sink([&](const LogRecord& r) { logged.push_back(r); });
    std::vector<int> filled;
    // Ten items fit into the first batch of 100, so all rows are done when the call returns. That
    // is why no event loop pass is needed and the sink can go at once.
    tools->_populate_table_in_batches<int>(&table, items(10), [&](int row, const int&) {
        if (row == 5) throw std::runtime_error("bozuk satır");
        filled.push_back(row);
    });
    logging::remove_sink(sink);
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, LogLevel::Warning);
    EXPECT_EQ(logged[0].message, "Tablo satır hatası (Index: 5): bozuk satır");
    // The exception must not skip the step that unblocks the signals.
    EXPECT_FALSE(table.signalsBlocked());
}

TEST_F(BatchFillTest, ADestroyedTableEndsTheFillQuietly) {
    // Allocated on the heap so that it can be deleted in the middle of a fill: 100 of 300 rows are
    // done and 200 are pending.
    auto* doomed = new QTableWidget;
    int calls = 0;
    // The filler only counts and leaves the table alone, so a late call would show up as a number
    // above 100 and not as a crash.
    tools->_populate_table_in_batches<int>(doomed, items(300), [&](int, const int&) { ++calls; });
    delete doomed;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(calls, 100);
}

class CalculatorKeysTest : public ToolsTest {
protected:

    // Sets the display directly, which works although it is read-only for the user, then feeds the
    // keys one by one. Setting the start text afresh lets one controller serve many cases.
    std::string press(const std::vector<std::string>& keys, const std::string& start = "") {
        auto* display = win->w<QLineEdit>("calc_display");
        display->setText(QString::fromStdString(start));
        for (const std::string& k : keys) tools->_on_calc_button_click(k);
        return display->text().toStdString();
    }
};

TEST_F(CalculatorKeysTest, KeySequences) {
    struct Case {
        const char* start;
        std::vector<std::string> keys;
        const char* shown;
    };
    // Results are shown as floating point numbers, so 2+3 gives "5.0". Doubled operators such as
    // ** and // end in "Error", as do an empty display and a division by zero.
    const Case cases[] = {
        {"", {"2", "+", "3", "="}, "5.0"},
        {"", {"1", "0", "/", "4", "="}, "2.5"},
        {"", {"1", "/", "3", "="}, "0.3333333333333333"},
        {"", {"0", ".", "1", "+", "0", ".", "2", "="}, "0.30000000000000004"},
        {"", {"(", "1", "+", "2", ")", "*", "3", "="}, "9.0"},
        {"", {"="}, "Error"},
        {"", {"5", "/", "0", "="}, "Error"},
        {"", {"2", "*", "*", "3", "="}, "Error"},
        {"", {"9", "/", "/", "2", "="}, "Error"},
        {"12", {"C"}, ""},
        {"12", {"<-"}, "1"},
        {"", {"<-"}, ""},
        {"5.0", {"+", "1", "="}, "6.0"},
        // A key after "Error" starts afresh.
        {"Error", {"7"}, "7"},
        {"Error", {"7", "="}, "7.0"},
        {"Error", {"<-"}, ""},
        {"Error", {"="}, "Error"},
        // A result in exponent form reads back as the number it shows.
        {"1e+16", {"="}, "1e+16"},
        {"5e-05", {"*", "2", "="}, "0.0001"},
        {"1e+16", {"*", "1", "0", "="}, "1e+17"},
        // Stray letters are dropped before evaluating.
        {"7abc", {"="}, "7.0"},
        // The display holds 20 characters at most.
        {"12345678901234567890", {"1"}, "12345678901234567890"},
        {"12345678901234567890", {"+"}, "12345678901234567890"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its start text and keys, for example "12 : <-".
        std::string trace = std::string(c.start) + " :";
        for (const auto& k : c.keys) trace += " " + k;
        SCOPED_TRACE(trace);
        EXPECT_EQ(press(c.keys, c.start), c.shown);
    }
}

// Needs no fixture, as the function is static and works on text alone.
TEST(CalculatorExpression, KeepsAllowedCharactersAndShownExponents) {
    EXPECT_EQ(UtilityManager::calculator_expression("1e+16+2"), "1e+16+2");
    EXPECT_EQ(UtilityManager::calculator_expression("3.5e-07"), "3.5e-07");
    // An "e" survives only as part of a number's exponent: here no digit stands before it, and in
    // "2e" nothing follows it, so both lose the letter.
    EXPECT_EQ(UtilityManager::calculator_expression("e+5"), "+5");
    EXPECT_EQ(UtilityManager::calculator_expression("2e"), "2");
    // Letters, underscores and quotes are dropped while the brackets are allowed characters, which
    // leaves just "()".
    EXPECT_EQ(UtilityManager::calculator_expression("__import__('os')"), "()");
    EXPECT_EQ(UtilityManager::calculator_expression("inf"), "");
}

}  // namespace
}  // namespace varnek::ui
