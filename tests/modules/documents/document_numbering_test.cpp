// Document numbers against the real server: one counter per profile and
// kind, drawn under a row lock with its change event in the same
// transaction, never reset and never given twice.

#include "modules/documents/document_numbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "core/datetime.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/change_capture.h"
#include "core/errors.h"
#include "documents_fixture.h"

namespace varnek::documents::test {
namespace {

// Draws numbers through get_next_document_no and checks the returned text, the counter's last_no
// and the change events queued for document_counters. draw() uses the fixture's profile_ and db(),
// and the tests expect last_no to give -1 for a kind not drawn yet, which tells an absent row from
// one standing at zero. After a refused or failed draw the tests read the counter or the queue
// again to show that nothing moved. The last test runs draws on several threads against one
// existing row.
class NumberingTest : public DocumentsDbTest {
protected:
    // Without a year the call passes nullopt on, and the tests then expect today's year from
    // year_text(). Tests that spell out a whole number pass the year themselves.
    std::string draw(const std::string& doc_type = DocType::INVOICE, const std::string& prefix = "DOC",
                     std::optional<int> year = std::nullopt) {
        return get_next_document_no(db(), profile_, doc_type, prefix, year);
    }
    std::string year_text() { return std::to_string(Date::today().year); }
};

TEST_F(NumberingTest, FirstDrawInsertsTheCounterAndLaterDrawsAdvanceIt) {
    EXPECT_EQ(draw(), "DOC-" + year_text() + "-1");
    EXPECT_EQ(last_no(DocType::INVOICE), 1);
    EXPECT_EQ(draw(), "DOC-" + year_text() + "-2");
    EXPECT_EQ(last_no(DocType::INVOICE), 2);
    EXPECT_EQ(last_no(DocType::RECEIPT), -1) << "the receipt counter is not touched";
    // The receipt starts at 1 although the invoice counter already stands at 2, because the kind
    // is part of the counter's identity.
    EXPECT_EQ(draw(DocType::RECEIPT), "DOC-" + year_text() + "-1");
    EXPECT_EQ(last_no(DocType::INVOICE), 2);

    // One ADD event for the new row, one UPDATE per later draw, each with
    // the row as it was and as it became, and an empty meta.
    const Rows queued = events("document_counters");
    // Two invoice draws and one receipt draw make three events. This is an ASSERT because the rows
    // are indexed below.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].get("action_type").to_text(), "ADD");
    EXPECT_EQ(queued[1].get("action_type").to_text(), "UPDATE");
    // The same record_id ties both events to the one invoice row; queued[2] belongs to the
    // receipt.
    EXPECT_EQ(queued[0].get("record_id"), queued[1].get("record_id"));
    const Map add = payload(queued[0]);
    EXPECT_TRUE(add.get("before").is_null());
    EXPECT_EQ(add.get("after").as_map().get("last_no"), Value(1));
    EXPECT_EQ(add.get("after").as_map().get("doc_type"), Value("invoice"));
    EXPECT_EQ(add.get("meta"), Value(Map{}));
    const Map update = payload(queued[1]);
    EXPECT_EQ(update.get("before").as_map().get("last_no"), Value(1));
    EXPECT_EQ(update.get("after").as_map().get("last_no"), Value(2));
}

TEST_F(NumberingTest, PrefixIsTrimmedAndFallsBackToDoc) {
    struct Case {
        const char* prefix;
        const char* printed;
    };
    // Outer blanks go, while inner blanks and letter case stay.
    const Case cases[] = {{"  FTR  ", "FTR"}, {"", "DOC"}, {"   ", "DOC"}, {"A B", "A B"}, {"ftr", "ftr"}};
    // n runs on across the cases because the prefix does not select a counter: "  FTR  " prints
    // FTR with 1, and the empty prefix after it prints DOC with 2.
    int n = 0;
    for (const Case& c : cases)
        EXPECT_EQ(draw(DocType::INVOICE, c.prefix), std::string(c.printed) + "-" + year_text() + "-" +
                                                        std::to_string(++n))
            << "'" << c.prefix << "'";
}

TEST_F(NumberingTest, TheYearOnlyLabelsTheNumberAndAZeroCounterStartsAtOne) {
    // 41 draws leave the counter at 41, so the next one prints 42, and the 2027 draw goes on to
    // 43.
    for (int i = 0; i < 41; ++i) draw(DocType::INVOICE, "DOC", 2026);
    EXPECT_EQ(draw(DocType::INVOICE, "DOC", 2026), "DOC-2026-42");
    EXPECT_EQ(draw(DocType::INVOICE, "DOC", 2027), "DOC-2027-43") << "a new year does not reset the counter";

    // The row is written directly at 0, so the draw has to find and advance an existing row: 0 + 1
    // prints 1, the same as a first insert would.
    db().execute("INSERT INTO document_counters (id, profile_id, doc_type, last_no) VALUES (%s, %s, %s, 0)",
                 {new_id(), profile_, DocType::RECEIPT});
    EXPECT_EQ(draw(DocType::RECEIPT, "DOC", 2026), "DOC-2026-1");
}

TEST_F(NumberingTest, RefusalsComeBeforeTheDatabase) {
    struct Case {
        std::string profile, doc_type, message;
    };
    // The third case differs from a valid kind in its capital letter alone, so kinds are matched
    // by exact case.
    const Case cases[] = {{"", DocType::INVOICE, "profile_id is required"},
                          {profile_, "legacy", "Unsupported doc_type: legacy"},
                          {profile_, "Invoice", "Unsupported doc_type: Invoice"}};
    for (const Case& c : cases) {
        try {
            // Called directly because draw() would always send profile_, and the first case needs
            // an empty profile.
            get_next_document_no(db(), c.profile, c.doc_type, "DOC");
            ADD_FAILURE() << "no error for " << c.doc_type;
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(db().fetch_one("SELECT COUNT(*) AS n FROM document_counters WHERE profile_id=%s", {profile_})
                  ->get("n")
                  .as_int(),
              0);
    EXPECT_TRUE(events("document_counters").empty());
}

TEST_F(NumberingTest, AChangeEventThatCannotBeWrittenLeavesTheCounterAsItWas) {
    // This draw comes before the trigger exists, so the counter stands at 1 with one event queued.
    draw();
    // The trigger rejects queue inserts for document_counters and lets other tables through. The
    // draw then fails on its event, and the counter change in the same transaction has to go back
    // with it.
    db().execute(
        "CREATE TRIGGER refuse_counter_event BEFORE INSERT ON local_sync_queue FOR EACH ROW "
        "BEGIN IF NEW.table_name = 'document_counters' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
        "'event refused'; END IF; END");
    // The trigger belongs to the database and would outlive this test, so a destructor drops it
    // even when the test ends early. The local struct has no fixture object, hence the call
    // through the class name.
    struct DropTrigger {
        ~DropTrigger() { NumberingTest::db().execute("DROP TRIGGER IF EXISTS refuse_counter_event"); }
    } drop;
    EXPECT_THROW(draw(), DatabaseError);
    EXPECT_EQ(last_no(DocType::INVOICE), 1);
    EXPECT_THROW(draw(DocType::RECEIPT), DatabaseError) << "a first draw rolls back its insert too";
    EXPECT_EQ(last_no(DocType::RECEIPT), -1);
    // The one event left is that of the draw made before the trigger.
    EXPECT_EQ(events("document_counters").size(), 1u);
}

TEST_F(NumberingTest, WithoutCaptureTheCounterAdvancesAndNoEventIsWritten) {
    {
        // Capture is off while this scope lives. The block ends it, so the second draw tests the
        // other switch, the profile's sync setting, by itself.
        db::SyncReplayScope replay;
        EXPECT_EQ(draw(), "DOC-" + year_text() + "-1");
    }
    varnek::test::set_profile_sync(false);
    EXPECT_EQ(draw(), "DOC-" + year_text() + "-2");
    EXPECT_EQ(last_no(DocType::INVOICE), 2);
    EXPECT_TRUE(events("document_counters").empty());
}

TEST_F(NumberingTest, TheAllBranchesViewDrawsNothing) {
    // The view holds a single profile and is still read only, so it is the kind of data manager
    // that decides, not the number of branches.
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    try {
        get_next_document_no(all, DocType::INVOICE, "DOC");
        ADD_FAILURE() << "no error";
    } catch (const PermissionError& e) {
        EXPECT_EQ(std::string(e.what()), db::READ_ONLY_ADD_MESSAGE);
    }
    EXPECT_EQ(last_no(DocType::INVOICE), -1);
    // A view without any profile fails as an invalid value, not as a permission error.
    db::AggregateDataManager none({}, {}, &db());
    EXPECT_THROW(get_next_document_no(none, DocType::INVOICE, "DOC"), InvalidValueError);
    // A store profile's own context draws as the adapter form does.
    EXPECT_EQ(get_next_document_no(*data_, DocType::INVOICE, "DOC", 2026), "DOC-2026-1");
}

TEST_F(NumberingTest, SimultaneousDrawsGetDifferentConsecutiveNumbers) {
    draw();  // the counter row exists, so every draw waits on its lock
    constexpr int THREADS = 8;
    std::vector<std::string> numbers;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&] {
            const std::string n = draw(DocType::INVOICE, "DOC", 2026);
            // The lock guards the vector and is taken after the draw, so the draws themselves can
            // overlap.
            std::lock_guard lock(mutex);
            numbers.push_back(n);
        });
    }
    for (auto& t : threads) t.join();
    // Threads finish in any order, so the numbers are compared as a set. The draw above took 1,
    // which leaves 2 to 9 for the eight threads; a number given twice would make the set smaller.
    std::set<std::string> expected;
    for (int i = 2; i <= THREADS + 1; ++i) expected.insert("DOC-2026-" + std::to_string(i));
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()), expected);
    EXPECT_EQ(numbers.size(), std::size_t(THREADS));
    EXPECT_EQ(last_no(DocType::INVOICE), THREADS + 1);
    EXPECT_EQ(events("document_counters").size(), std::size_t(THREADS + 1));
}

}  // namespace
}  // namespace varnek::documents::test
