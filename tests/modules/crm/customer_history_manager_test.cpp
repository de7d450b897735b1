// The account lines of a person: the two person lists and the balance per
// currency.

#include <gtest/gtest.h>

#include "crm_db_fixture.h"

namespace varnek::crm::test {
namespace {

using HistoryTest = CrmDbTest;

// Checks what history_ reads from customer_history_events: a full list per person, a list limited
// to a date range, and a balance summed per currency. Most rows come from insert_line, which takes
// the person, event time, currency, debit, credit and optionally a creation time; the tests then
// compare ids or sums. The two lists run in opposite directions, so the expected order differs
// between them. The last test writes and deletes a line through the manager itself.
TEST_F(HistoryTest, PersonWithoutLinesHasEmptyListsAndZeroBalance) {
    insert_line("Başka Biri", "2026-03-01 10:00:00", "USD", 5, 0);
    EXPECT_TRUE(history_->get_all_by_person("Ali").empty());
    EXPECT_TRUE(history_->get_history_filtered("Ali", Date{2026, 1, 1}, Date{2026, 12, 31}).empty());
    const PersonBalance balance = history_->get_person_balance_sql("Ali");
    EXPECT_TRUE(balance.empty());
    // A currency without an entry reads as 0.0, so callers can index the balance without asking
    // first whether the currency is there.
    EXPECT_EQ(balance["USD"], 0.0);
}

TEST_F(HistoryTest, AllByPersonIsOldestFirstAndIgnoresLetterCase) {
    const std::string late = insert_line("Ali Veli", "2026-03-02 09:00:00", "TRY", 1, 0);
    const std::string early = insert_line("ALI VELI", "2026-03-01 09:00:00", "TRY", 1, 0);
    // This line shares its event time with `late`; the explicit creation time is there to settle
    // which of the two comes second.
    const std::string same_second = insert_line("ali veli", "2026-03-02 09:00:00", "TRY", 1, 0, "2026-03-05 00:00:00");
    const std::string other = add_profile("Diğer " + new_id());
    // Same name and the earliest time of all, but in another profile: without the profile filter
    // it would head the list.
    db().execute("INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date) "
                 "VALUES (%s, %s, 'Ali Veli', '2026-03-01 08:00:00')",
                 {new_id(), other});

    const auto lines = history_->get_all_by_person("Ali Veli");
    EXPECT_EQ(texts(lines, "id"), (std::vector<std::string>{early, late, same_second}));
    EXPECT_EQ(lines.front().text("event_date"), "01.03.2026 09:00");
}

TEST_F(HistoryTest, FilteredListCoversWholeDaysNewestFirst) {
    // The four lines sit on the edges of the range 1 to 3 March. Midnight on the 1st and 23:59:59
    // on the 3rd are inside, while one second before the first and one second after the last are
    // outside. An end bound taken as midnight of the 3rd would lose last_second.
    const std::string first_moment = insert_line("Ali", "2026-03-01 00:00:00", "TRY", 1, 0);
    const std::string last_second = insert_line("Ali", "2026-03-03 23:59:59", "TRY", 1, 0);
    insert_line("Ali", "2026-03-04 00:00:00", "TRY", 1, 0);
    insert_line("Ali", "2026-02-28 23:59:59", "TRY", 1, 0);
    EXPECT_EQ(texts(history_->get_history_filtered("Ali", Date{2026, 3, 1}, Date{2026, 3, 3}), "id"),
              (std::vector<std::string>{last_second, first_moment}));

    // One day: that day's lines, newest first, the later creation first
    // within one moment.
    const std::string morning = insert_line("Ali", "2026-03-10 08:00:00", "TRY", 1, 0, "2026-03-10 08:00:00");
    const std::string noon_a = insert_line("Ali", "2026-03-10 12:00:00", "TRY", 1, 0, "2026-03-10 12:00:00");
    // Created five seconds after noon_a for the same event time, so it is listed before it.
    const std::string noon_b = insert_line("Ali", "2026-03-10 12:00:00", "TRY", 1, 0, "2026-03-10 12:00:05");
    EXPECT_EQ(texts(history_->get_history_filtered("Ali", Date{2026, 3, 10}, Date{2026, 3, 10}), "id"),
              (std::vector<std::string>{noon_b, noon_a, morning}));
}

TEST_F(HistoryTest, BalanceIsDebitMinusCreditPerCurrencyWithoutMixedLines) {
    insert_line("Ali", "2026-03-01 10:00:00", "USD", 100, 0);
    insert_line("ali", "2026-03-02 10:00:00", "USD", 0, 40);
    insert_line("Ali", "2026-03-02 10:00:00", "Karma", 500, 0);
    insert_line("Ali", "2026-03-02 10:00:00", "karma", 7, 0);  // the database's comparison ignores case
    // Lines whose currency is null or empty have no key to be summed under; their 9 and 11 appear
    // nowhere in the result.
    insert_line("Ali", "2026-03-02 10:00:00", Value(), 9, 0);
    insert_line("Ali", "2026-03-02 10:00:00", "", 11, 0);
    insert_line("Ali", "2026-03-03 10:00:00", "22 Ayar", 0, 2.5);
    const PersonBalance balance = history_->get_person_balance_sql("Ali");
    // USD is 100 - 40 = 60, taken from two spellings of the name. 22 Ayar is 0 - 2.5 = -2.5: a
    // balance is negative when the credits outweigh the debits.
    EXPECT_EQ(balance.values(), (std::map<std::string, double>{{"USD", 60.0}, {"22 Ayar", -2.5}}));
    EXPECT_FALSE(balance.contains("Karma"));
}

TEST_F(HistoryTest, LinesAreWrittenAndDeletedOutrightThroughTheGenericManager) {
    const db::Record line = db::records::CustomerHistoryEvent().make({{"person_full_name", "Ali"},
                                                                      {"event_date", "05.03.2026 14:30"},
                                                                      {"event_type", "Satış"},
                                                                      {"description", "{\"items\": []}"},
                                                                      {"debt_original", 250.5},
                                                                      {"currency", "TRY"}});
    // The insert uses the caller's cursor, so it belongs to the surrounding transaction and is
    // committed or rolled back with it.
    db().transaction_scope([&](db::Cursor& c) { history_->add_item(line, &c); });
    auto row = db().fetch_one("SELECT * FROM customer_history_events WHERE id = %s", {line.text("id")});
    ASSERT_TRUE(row.has_value());
    // The date went in as day.month.year text and is stored as a real date and time.
    EXPECT_EQ(row->get("event_date"), Value(*DateTime::from_parts(2026, 3, 5, 14, 30)));
    // The record was made without a profile id; the stored row carries the profile of the fixture.
    EXPECT_EQ(row->get("profile_id").to_text(), profile_);
    EXPECT_EQ(history_->get_person_balance_sql("Ali")["TRY"], 250.5);

    EXPECT_TRUE(history_->delete_item(line.text("id")));
    // The query does not filter on a deleted flag, so a row that was merely marked would still be
    // found here.
    EXPECT_FALSE(db().fetch_one("SELECT id FROM customer_history_events WHERE id = %s", {line.text("id")}));
}

}  // namespace
}  // namespace varnek::crm::test
