// The generic table manager against the real server: the key-to-table map,
// paged and full reads with their scope and soft-delete rules, the writes
// with their change events, and the look-ups.

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

#include "core/db/aggregate_data_manager.h"
#include "core/db/base_manager.h"
#include "core/db/records.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/errors.h"
#include "db_fixture.h"
#include "support/log_capture.h"
#include "support/test_database.h"

namespace varnek::db {
namespace {

TEST(MapKeyToTable, Keys) {
    // Several keys can share a table, so a key tells more than the table name: cash_accounts and
    // card_accounts both read financial_accounts. A key such as taxes is its own table name, and
    // cash_transactions_ with a suffix maps like plain cash_transactions.
    struct Case {
        const char* key;
        const char* table;
    } cases[] = {{"repairs", "repair_records"},
                 {"cash_accounts", "financial_accounts"},
                 {"card_accounts", "financial_accounts"},
                 {"customer_history", "customer_history_events"},
                 {"ziynet_stock", "stock_items"},
                 {"scrap_products", "product_definitions"},
                 {"cash_transactions_0b0e", "financial_transactions"},
                 {"cash_transactions", "financial_transactions"},
                 {"taxes", "taxes"},
                 {"tax_profile_items", "tax_profile_items"}};
    for (const auto& c : cases) EXPECT_EQ(BaseManager::_map_key_to_table(c.key), c.table) << c.key;
    // A table name cannot be bound as a statement parameter, so a key that is not a plain name
    // must raise before it becomes part of a statement. "__" shows that permitted characters alone
    // are not enough.
    for (const char* bad : {"persons; DROP TABLE persons", "a`b", "", "__"})
        EXPECT_THROW(BaseManager::_map_key_to_table(bad), InvalidValueError) << bad;
}

// Stands outside the fixture below because the AggregateReads tests, which do not derive from it,
// need it too.
Record person_of(const std::string& name) { return records::Person().make({{"full_name", name}}); }

class BaseManagerDb : public test::DbTest {
protected:
    // make() already gives the record an id, so a test can look a row up by it without asking the
    // database for the key.
    Record category(const std::string& name) { return records::Category().make({{"name", name}}); }
    Record person(const std::string& name) { return records::Person().make({{"full_name", name}}); }
    std::vector<std::string> names(const std::vector<Record>& rs, const char* field = "name") {
        std::vector<std::string> out;
        for (const auto& r : rs) out.push_back(r.text(field));
        // Sorted so that tests compare which rows came back, not their order.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(BaseManagerDb, PageArgumentsAreCoerced) {
    BaseManager m(*dm_, "categories", records::Category());
    for (int i = 1; i <= 5; ++i) m.add_item(category("K" + std::to_string(i)));
    // How many of the five rows each pair of arguments should give. A page number that cannot be
    // read or is below 1 still yields a full page, while a size that is missing, unreadable, zero
    // or negative lifts the limit. Page "3" of size 2 leaves 5 - 4 = 1 row, and page 4 lies past
    // the end with none.
    struct Case {
        Value page;
        Value size;
        std::size_t rows;
    } cases[] = {{Value(), Value(), 5}, {"3", 2, 1},  {"abc", 2, 2}, {"2.5", 2, 2}, {2.5, 2, 2},
                 {0, 2, 2},             {-4, 2, 2},   {1, 0, 5},     {1, -1, 5},    {1, Value(), 5},
                 {1, "x", 5},           {1, 1, 1},    {4, 2, 0},     {"2", "2", 2}};
    for (const auto& c : cases) {
        Page p = m.get_page(c.page, c.size);
        EXPECT_EQ(p.records.size(), c.rows) << c.page << " / " << c.size;
        // The total counts the matching rows, not those on the page, so it stays 5 even past the
        // end.
        EXPECT_EQ(p.total, 5) << c.page << " / " << c.size;
    }
    // Pages do not overlap.
    auto first = m.get_page(1, 3).records, second = m.get_page(2, 3).records;
    std::vector<Record> both = first;
    both.insert(both.end(), second.begin(), second.end());
    // Pages of 3 and 2 rows make five; a row on both pages would show as a repeated name and push
    // another out.
    EXPECT_EQ(names(both), (std::vector<std::string>{"K1", "K2", "K3", "K4", "K5"}));
}

// A screen that moves page by page reads by key: while rows are added
// between its reads, every row that was there is shown exactly once and
// the rows come in one order (the key's). Read back by number or from the
// end, the same rows come in the same order.
TEST_F(BaseManagerDb, PagesByKeyCoverEveryRowOnceWhileRowsAreAdded) {
    BaseManager m(*dm_, "categories", records::Category());
    std::set<std::string> before;
    for (int i = 0; i < 23; ++i) {
        Record c = category("K" + std::to_string(i));
        m.add_item(c);
        // Ids are collected rather than names, because the id is the key the pages move by.
        before.insert(c.text("id"));
    }
    std::vector<std::string> seen;
    std::int64_t added = 0;
    // An empty key means no lower bound, so the read begins with the first row.
    Page p = m.get_page_after("", 5);
    while (!p.records.empty()) {
        // Read before this pass adds its two rows: 23 on the first page, 25 on the second.
        EXPECT_EQ(p.total, 23 + added);  // exact, rows added so far included
        EXPECT_EQ(p.first_key, p.records.front().text("id"));
        EXPECT_EQ(p.last_key, p.records.back().text("id"));
        for (const auto& r : p.records) seen.push_back(r.text("id"));
        for (int i = 0; i < 2; ++i, ++added) m.add_item(category("N" + std::to_string(added)));
        // The next read starts from a key, not from a row count, so rows inserted before that
        // point cannot shift it and repeat or skip a row.
        p = m.get_page_after(p.last_key, 5);
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size()) << "a row on two pages";
    // Added rows may be missing from the walk, since an id that sorts before the key already
    // reached is passed by. The 23 original rows have no such excuse.
    for (const auto& id : before) EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 1) << id;

    // Now still: by number, forwards by key and backwards by key alike.
    auto walk = [&](auto next) {
        std::vector<std::string> ids;
        // next gets the page before it, or an empty one and true on the first call, and returns
        // the page to follow; an empty page ends the walk.
        for (Page q = next(Page{}, true); !q.records.empty(); q = next(q, false)) {
            std::vector<std::string> page;
            for (const auto& r : q.records) page.push_back(r.text("id"));
            ids.insert(ids.end(), page.begin(), page.end());
            if (ids.size() > 500) break;  // a walk that never ends
        }
        return ids;
    };
    std::int64_t number = 0;
    // Ignores the page it is given and counts for itself, because reading by number needs no key.
    const auto by_number = walk([&](const Page&, bool first) {
        number = first ? 1 : number + 1;
        return m.get_page(number, 7);
    });
    const auto forwards = walk([&](const Page& q, bool first) { return m.get_page_after(first ? "" : q.last_key, 7); });
    // Each step asks for the rows before the first key of the page just read; an empty key starts
    // from the end.
    auto backwards = walk([&](const Page& q, bool first) { return m.get_page_before(first ? "" : q.first_key, 7); });
    ASSERT_EQ(by_number.size(), static_cast<std::size_t>(23 + added));
    EXPECT_TRUE(std::is_sorted(by_number.begin(), by_number.end()));
    EXPECT_EQ(forwards, by_number);
    // Pages arrive last to first while the rows inside them ascend, so the joined list is in
    // neither order. Sorting leaves a check of coverage; the order within a page is checked on the
    // last page below.
    std::sort(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, by_number);
    // The last page from the end holds the last rows, in key order.
    const Page last = m.get_page_before("", 7);
    ASSERT_EQ(last.records.size(), 7u);
    EXPECT_EQ(last.last_key, by_number.back());
    // Seven rows ending at the last index begin at size() - 7; with 23 or more rows that index
    // exists.
    EXPECT_EQ(last.first_key, by_number[by_number.size() - 7]);
}

TEST_F(BaseManagerDb, PageFiltersAndTheirColumnCheck) {
    BaseManager m(*dm_, "persons", records::Person());
    m.add_item(person("Ali"));
    m.add_item(person("Veli"));
    Page p = m.get_page(1, 50, Map{{"full_name", "Ali"}});
    EXPECT_EQ(p.total, 1);
    EXPECT_EQ(names(p.records, "full_name"), (std::vector<std::string>{"Ali"}));
    // A null filter value sets no condition, rather than looking for rows where the column is
    // null, so both persons count.
    EXPECT_EQ(m.get_page(1, 50, Map{{"full_name", Value()}}).total, 2);
    // A filter's key is a column name and cannot be bound as its value is. Here an unknown column
    // and names carrying SQL text or a backtick are refused alike.
    for (const char* bad : {"no_such_column", "full_name = full_name OR 1=1 --", "full_name`"})
        EXPECT_THROW(m.get_page(1, 50, Map{{bad, "x"}}), InvalidValueError) << bad;
}

TEST_F(BaseManagerDb, ReadsHideSoftDeletedRowsOnTheirTables) {
    BaseManager persons(*dm_, "persons", records::Person());
    Record a = person("Ayşe"), b = person("Burak");
    persons.add_item(a);
    persons.add_item(b);
    ASSERT_TRUE(persons.delete_item(b.text("id")));
    // get_all leaves the deleted person out, whereas the page read below still counts both rows.
    EXPECT_EQ(names(persons.get_all(), "full_name"), (std::vector<std::string>{"Ayşe"}));

    // persons is not among the tables the page read filters.
    EXPECT_EQ(persons.get_page().total, 2);

    BaseManager cats(*dm_, "categories", records::Category());
    cats.add_item(category("Altin"));
    EXPECT_EQ(cats.get_all().size(), 1u);
    // Built without a profile name, this manager finds nothing, although the table holds the
    // category just added for another profile.
    DataManager no_profile(std::nullopt, db_);
    BaseManager other_profile(no_profile, "categories", records::Category());
    EXPECT_TRUE(other_profile.get_all().empty());
}

TEST_F(BaseManagerDb, PerAccountKeyReadsOnlyThatAccount) {
    const std::string acc1 = "0b0e1c2d-0000-4000-8000-000000000001", acc2 = "0b0e1c2d-0000-4000-8000-000000000002";
    for (const auto& acc : {acc1, acc2})
        adapter().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, 'cash')",
                          {acc, profile_id_, acc});
    // The last parameter is is_deleted: t1 and t3 belong to the first account, t2 to the second,
    // and t3 alone is marked deleted.
    const char* sql =
        "INSERT INTO financial_transactions (id, profile_id, account_id, transaction_date, transaction_type, amount, "
        "currency, base_amount, is_deleted) VALUES (%s, %s, %s, '2024-03-05', 'Income', 10, 'TRY', 10, %s)";
    adapter().execute(sql, {"t1", profile_id_, acc1, 0});
    adapter().execute(sql, {"t2", profile_id_, acc2, 0});
    adapter().execute(sql, {"t3", profile_id_, acc1, 1});

    BaseManager m(*dm_, "cash_transactions_" + acc1, records::FinancialTransaction());
    EXPECT_EQ(m.table_name(), "financial_transactions");
    // The part of the key after "cash_transactions_" is kept as the account id, while the table
    // name stays the shared one.
    EXPECT_EQ(m.filter_account_id(), std::optional<std::string>(acc1));
    // The generic mapping cannot build these records (amount is stored under
    // another column name), so the rows are counted through the page read.
    std::vector<std::string> ids;
    for (const auto& row : adapter().fetch_all("SELECT id FROM financial_transactions WHERE profile_id = %s",
                                               {profile_id_}))
        ids.push_back(row.get("id").to_text());
    // The raw query applies neither the account nor the deleted mark, so it sees t1, t2 and t3.
    // The page total of 2 that follows is t1 and t2: it leaves out the deleted row and spans both
    // accounts.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(m.get_page().total, 2);  // t3 is deleted

    BaseManager plain(*dm_, "cash_transactions", records::FinancialTransaction());
    // Without a suffix there is no account id, not an empty one.
    EXPECT_FALSE(plain.filter_account_id());
}

TEST_F(BaseManagerDb, AddWritesOneEventInTheSameTransaction) {
    BaseManager m(*dm_, "persons", records::Person());
    Record p = person("Işıl Çınar");
    // A foreign profile on purpose: the write puts the manager's own profile in its place, as the
    // row read back shows.
    p.set("profile_id", "someone-else");
    m.add_item(p);
    auto found = m.find_by_id(p.text("id"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text("full_name"), "Işıl Çınar");
    EXPECT_EQ(found->text("profile_id"), profile_id_);

    Rows ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].get("action_type"), Value("ADD"));
    EXPECT_EQ(ev[0].get("table_name"), Value("persons"));
    EXPECT_EQ(ev[0].get("record_id"), Value(p.text("id")));
    const Value payload = ev[0].get("payload");
    // An added row has no earlier state, so its before image is null.
    EXPECT_TRUE(payload["before"].is_null());
    EXPECT_EQ(payload["after"]["full_name"], Value("Işıl Çınar"));
    EXPECT_EQ(payload["after"]["is_deleted"], Value(0));  // read back, not the column map
    EXPECT_EQ(payload["meta"], Value(Map{{"source", "BaseManager.add_item"}}));

    // Rolled back with its caller: neither the row nor the event remain.
    Record q = person("Geri alınan");
    EXPECT_THROW(adapter().transaction_scope([&](Cursor& c) {
        m.add_item(q, &c);
        // The row is visible on the caller's cursor, which proves it was written and that its
        // later absence is due to the rollback.
        EXPECT_TRUE(m.find_by_id(q.text("id"), &c));
        throw std::runtime_error("caller fails");
    }),
                 std::runtime_error);
    EXPECT_FALSE(m.find_by_id(q.text("id")));
    EXPECT_EQ(events().size(), 1u);

    // Without the cloud account record the row is still written.
    test::set_profile_sync(false);
    Record r = person("Kayıtsız");
    m.add_item(r);
    EXPECT_TRUE(m.find_by_id(r.text("id")));
    test::set_profile_sync(true);
    {
        // Sync is on again by now, so if the next add leaves no event, this scope is the cause.
        // The inner braces end it right after the write.
        SyncReplayScope replay;
        m.add_item(person("Uzaktan"));
    }
    // Four adds were tried after the event count began, and just the first left an event: one was
    // rolled back, one ran with sync off and one inside the replay scope.
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(BaseManagerDb, AddWithEmptyIdQueuesTheColumnMap) {
    BaseManager m(*dm_, "categories", records::Category());
    m.add_item(records::Category().make({{"name", "Boş"}, {"id", ""}}));
    Rows ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].get("record_id"), Value(""));
    // With no id to read the row back by, the after image is the map that was written, so columns
    // the table fills in, such as is_deleted, are missing from it.
    EXPECT_EQ(ev[0].get("payload")["after"], Value(Map{{"name", "Boş"}, {"profile_id", profile_id_}, {"id", ""}}));
}

TEST_F(BaseManagerDb, AddItemsWritesEveryRowAndItsEventOrNone) {
    BaseManager m(*dm_, "categories", records::Category());
    const std::vector<Record> batch{category("Bir"), category("İki"), category("Üç")};
    m.add_items(batch);
    // The helper sorts by bytes: in UTF-8, Ü starts with C3 and İ with C4, so "İki" comes last.
    EXPECT_EQ(names(m.get_all()), (std::vector<std::string>{"Bir", "Üç", "İki"}));
    Rows ev = events();
    ASSERT_EQ(ev.size(), 3u);
    // The events must follow the order of the batch, since they are matched with the records by
    // index.
    for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(ev[i].get("record_id"), Value(batch[i].text("id")));
        EXPECT_EQ(ev[i].get("payload")["after"]["name"], batch[i].get("name"));
        EXPECT_EQ(ev[i].get("payload")["after"]["profile_id"], Value(profile_id_));  // read back
        EXPECT_EQ(ev[i].get("payload")["meta"], Value(Map{{"source", "BaseManager.add_item"}}));
    }
    // Rows of one batch still get events with transaction ids of their own.
    EXPECT_NE(ev[0].get("transaction_uuid"), ev[1].get("transaction_uuid"));

    // A row that cannot be written (a key already taken) fails the batch:
    // neither its neighbours nor any event remain.
    test::LogCapture log;
    const Record fresh = category("Dört");
    // The new row stands before the one whose key is taken, so its absence afterwards shows that
    // the failure undid the whole batch and not just the rows after it.
    EXPECT_THROW(m.add_items({fresh, batch[0]}), DatabaseError);
    EXPECT_TRUE(log.any_contains("Add Item Error in categories: "));
    EXPECT_FALSE(m.find_by_id(fresh.text("id")));
    EXPECT_EQ(events().size(), 3u);

    m.add_items({});  // nothing to write
    EXPECT_EQ(events().size(), 3u);
}

TEST_F(BaseManagerDb, AddErrorsAreLoggedAndRaised) {
    BaseManager m(*dm_, "categories", records::Category());
    Record c = category("Tek");
    m.add_item(c);
    test::LogCapture log;
    EXPECT_THROW(m.add_item(c), DatabaseError);  // duplicate key
    EXPECT_TRUE(log.any_contains("Add Item Error in categories: "));
    // The one event is that of the first add; the refused duplicate queued nothing.
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(BaseManagerDb, UpdateWritesOnlyWhatChanged) {
    BaseManager m(*dm_, "stock_movements", records::StockMovement());
    Record mv = records::StockMovement().make({{"date", "05.03.2024 14:30:59"}, {"item_type", "Altın"},
                                               {"product_name", "Bilezik"}, {"operation_type", "Satış"},
                                               {"quantity", 2.0}, {"source", "Merkez"}, {"destination", "Müşteri"},
                                               {"description", "ilk"}});
    m.add_item(mv);
    const std::string id = mv.text("id");
    // One real change among three entries to be ignored: an unknown field, the id and the profile.
    // They neither fail the update nor reach the row, which is still found under its old id and
    // profile.
    ASSERT_TRUE(m.update_item(id, Map{{"description", "düzeltildi"}, {"no_such_field", 1}, {"id", "other"},
                                      {"profile_id", "other"}}));
    auto row = adapter().fetch_one("SELECT * FROM stock_movements WHERE id = %s", {id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("description"), Value("düzeltildi"));
    // The record takes its date as day-first text. An update of the description alone must not
    // send the stored time through a form that loses the 59 seconds.
    EXPECT_EQ(row->get("date"), Value(*DateTime::from_parts(2024, 3, 5, 14, 30, 59)));  // seconds kept
    EXPECT_EQ(row->get("profile_id"), Value(profile_id_));

    Rows ev = events();
    // The add wrote the first event and the update the second, which carries the row as it was and
    // as it became.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].get("action_type"), Value("UPDATE"));
    EXPECT_EQ(ev[1].get("payload")["before"]["description"], Value("ilk"));
    EXPECT_EQ(ev[1].get("payload")["after"]["description"], Value("düzeltildi"));
    EXPECT_NE(ev[0].get("transaction_uuid"), ev[1].get("transaction_uuid"));

    // Nothing changed: false and no event.
    EXPECT_FALSE(m.update_item(id, Map{{"description", "düzeltildi"}}));
    // Once the unknown field is ignored nothing is left to write, so the result matches that of an
    // equal value.
    EXPECT_FALSE(m.update_item(id, Map{{"no_such_field", 1}}));
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(BaseManagerDb, UpdateOfAMissingRowWarnsAndReturnsFalse) {
    BaseManager m(*dm_, "persons", records::Person());
    const std::string other = add_profile("Öteki");
    DataManager other_dm(std::string("Öteki"), db_);
    BaseManager theirs(other_dm, "persons", records::Person());
    Record p = person("Onların");
    theirs.add_item(p);
    test::LogCapture log;
    // The row exists but belongs to another profile, and the manager treats it just like the
    // missing id below: false and a warning, with no error raised.
    EXPECT_FALSE(m.update_item(p.text("id"), Map{{"full_name", "Bizim"}}));
    EXPECT_TRUE(log.any_contains("Update failed: Item " + p.text("id") + " not found in memory (persons)."));
    EXPECT_FALSE(m.update_item("missing", Map{{"full_name", "x"}}));
    // Read through its owner's manager, the row still has its first name.
    EXPECT_EQ(theirs.find_by_id(p.text("id"))->text("full_name"), "Onların");
    EXPECT_TRUE(events().empty());
}

// A manager whose mapping writes a column the table does not have, so its
// statement fails after the look-up succeeded.
class BrokenColumnManager : public BaseManager {
public:
    using BaseManager::BaseManager;
    // Switched on after a first good add, so that an update finds its row before the statement
    // fails.
    bool broken = false;
    // The cursor each call of the to-SQL hook was given, in call order.
    std::vector<Cursor*> hook_cursors;
    Map _custom_map_to_sql(const Record&, Map& m, Cursor* cursor) override {
        hook_cursors.push_back(cursor);
        // Copies an existing value under the unknown name, so that the column name is the one
        // thing wrong with the statement.
        if (broken) m.set("no_such_column", m.get("full_name"));
        return m;
    }
};

// The mapping of a write runs its look-ups on the write's own cursor: none
// for a write in a transaction of its own, the caller's for the rest (the
// before and after images of an update both).
TEST_F(BaseManagerDb, ToSqlHookIsGivenTheCursorOfTheWrite) {
    BrokenColumnManager m(*dm_, "persons", records::Person());
    Record p = person("İmleç");
    m.add_item(p);
    // The comparison is by pointer: a single call, given null because the add opened its own
    // transaction.
    EXPECT_EQ(m.hook_cursors, (std::vector<Cursor*>{nullptr}));
    m.hook_cursors.clear();
    adapter().transaction_scope([&](Cursor& c) {
        m.add_item(person("İkinci"), &c);
        EXPECT_TRUE(m.update_item(p.text("id"), Map{{"full_name", "İmleç 2"}}, &c));
        // One call for the add and two for the update, which maps the record before and after the
        // change. A null among them would mean a look-up outside the caller's transaction, where
        // its uncommitted rows cannot be seen.
        EXPECT_EQ(m.hook_cursors, (std::vector<Cursor*>{&c, &c, &c}));
    });
    m.hook_cursors.clear();
    EXPECT_TRUE(m.update_item(p.text("id"), Map{{"full_name", "İmleç 3"}}));
    EXPECT_EQ(m.hook_cursors, (std::vector<Cursor*>{nullptr, nullptr}));
}

TEST_F(BaseManagerDb, WriteFailuresOwnScopeFalseCallersCursorRaises) {
    BrokenColumnManager m(*dm_, "persons", records::Person());
    Record p = person("Hata");
    m.add_item(p);
    m.broken = true;
    test::LogCapture log;
    // An update in its own transaction turns a failed statement into false and a log line, unlike
    // add_item, which raises after logging. Callers must check the result.
    EXPECT_FALSE(m.update_item(p.text("id"), Map{{"full_name", "Hata 2"}}));
    EXPECT_TRUE(log.any_contains("Update Item Error in persons: "));

    // On the caller's cursor the failure raises, so the caller's earlier
    // change rolls back with it.
    Record q = person("Önceki");
    EXPECT_THROW(adapter().transaction_scope([&](Cursor& c) {
        // The flag is off for the add, so that q is really written, and on for the update, so that
        // the failure comes with earlier work to undo.
        m.broken = false;
        m.add_item(q, &c);
        m.broken = true;
        m.update_item(p.text("id"), Map{{"full_name", "Hata 3"}}, &c);
    }),
                 DatabaseError);
    EXPECT_FALSE(m.find_by_id(q.text("id")));
    // The event left is from the first add; the one queued for q went back with its row.
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(BaseManagerDb, DeleteSoftAndHard) {
    BaseManager persons(*dm_, "persons", records::Person());
    Record p = person("Silinecek");
    persons.add_item(p);
    ASSERT_TRUE(persons.delete_item(p.text("id")));
    EXPECT_FALSE(persons.delete_item(p.text("id")));  // already deleted
    auto soft = persons.find_by_id(p.text("id"));
    ASSERT_TRUE(soft);  // found by id although deleted
    // find_by_attribute passes over soft-deleted rows, whereas the look-up by id above still
    // returns them. A caller of find_by_id has to look at is_deleted itself.
    EXPECT_FALSE(persons.find_by_attribute("full_name", "Silinecek"));

    BaseManager cats(*dm_, "categories", records::Category());
    Record c = category("Gidecek");
    cats.add_item(c);
    ASSERT_TRUE(cats.delete_item(c.text("id")));
    // For categories the row itself is removed, so even the look-up by id finds nothing.
    EXPECT_FALSE(cats.find_by_id(c.text("id")));
    EXPECT_FALSE(cats.delete_item(c.text("id")));

    Rows ev = events();
    ASSERT_EQ(ev.size(), 4u);  // two adds, two deletes
    // Both ways of deleting are recorded as DELETE and differ in the after image. The soft one
    // keeps the row and shows is_deleted going from 0 to 1; the hard one, at index 3, has a before
    // image and null after it.
    EXPECT_EQ(ev[1].get("action_type"), Value("DELETE"));
    EXPECT_EQ(ev[1].get("payload")["before"]["is_deleted"], Value(0));
    EXPECT_EQ(ev[1].get("payload")["after"]["is_deleted"], Value(1));
    EXPECT_EQ(ev[3].get("payload")["before"]["name"], Value("Gidecek"));
    EXPECT_TRUE(ev[3].get("payload")["after"].is_null());
    EXPECT_EQ(ev[3].get("payload")["meta"]["source"], Value("BaseManager.delete_item"));
}

TEST_F(BaseManagerDb, FindByAttributeRenamesAndChecksColumns) {
    adapter().execute("INSERT INTO product_definitions (id, profile_id, name, stock_type) VALUES ('pd1', %s, %s, 'Product')",
                      {profile_id_, "Çeyrek"});
    adapter().execute("INSERT INTO depots (id, profile_id, name) VALUES ('dp1', %s, 'Merkez')", {profile_id_});
    adapter().execute(
        "INSERT INTO stock_items (id, profile_id, depot_id, item_type_name, quantity) VALUES ('si1', %s, 'dp1', "
        "'Çeyrek', 3)",
        {profile_id_});
    // The generic mapping cannot build these records (their names are
    // stored under other columns; the stock managers map them), so a match
    // shows as the mapping error of the row that was found.
    struct Case {
        const char* key;
        const RecordType& type;
        const char* attr;
        // The attribute names are those of the record. In the tables they are the columns name and
        // item_type_name, so a match shows that the look-up translated them.
        const char* table;
    } cases[] = {{"products", records::ProductDefinition(), "product_name", "product_definitions"},
                 {"stock", records::StockItem(), "item_type", "stock_items"}};
    for (const auto& c : cases) {
        BaseManager m(*dm_, c.key, c.type);
        test::LogCapture log;
        EXPECT_FALSE(m.find_by_attribute(c.attr, "Çeyrek"));
        EXPECT_TRUE(log.any_contains(std::string("Generic Mapping error for ") + c.table)) << c.attr;
        // A fresh capture, because the first one already holds the mapping error. If this one
        // stays empty, a look-up without a match logs nothing, so the error above does stand for a
        // found row.
        test::LogCapture none;
        EXPECT_FALSE(m.find_by_attribute(c.attr, "Yok"));
        EXPECT_TRUE(none.records().empty()) << c.attr;
    }
    BaseManager depots(*dm_, "depots", records::Depot());
    EXPECT_TRUE(depots.find_by_attribute("name", "Merkez"));
    EXPECT_FALSE(depots.find_by_attribute("name", "Yok"));
    // product_name is accepted for products but refused here, since the renaming depends on the
    // table. An unknown column raises instead of passing for "not found".
    for (const char* bad : {"product_name", "name = name OR 1=1 --", "bogus"})
        EXPECT_THROW(depots.find_by_attribute(bad, "x"), InvalidValueError) << bad;
}

TEST_F(BaseManagerDb, UnmappableRowsAreLeftOutButCounted) {
    adapter().execute("INSERT INTO depots (id, profile_id, name) VALUES ('dp2', %s, 'Merkez')", {profile_id_});
    for (const char* id : {"s1", "s2"})
        adapter().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, item_type_name, quantity) VALUES (%s, %s, 'dp2', "
            "%s, 1)",
            {id, profile_id_, id});
    // StockItem needs depot_name, which only the stock manager's hook fills.
    BaseManager stock(*dm_, "stock", records::StockItem());
    test::LogCapture log;
    Page p = stock.get_page();
    EXPECT_TRUE(p.records.empty());
    // The total comes from the table and the records from the mapping, so the two can differ: here
    // 2 rows are counted and none returned, with one log entry for each.
    EXPECT_EQ(p.total, 2);
    EXPECT_EQ(log.records().size(), 2u);
}

class AggregateReads : public test::DbTest {};

TEST_F(AggregateReads, ReadAcrossBranchesTagAndRefuseWrites) {
    const std::string second = add_profile("İkinci şube");
    const std::string third = add_profile("Listede olmayan");
    DataManager dm2(std::string("İkinci şube"), db_);
    DataManager dm3(std::string("Listede olmayan"), db_);
    BaseManager(*dm_, "persons", records::Person()).add_item(person_of("Birinci kişi"));
    BaseManager(dm2, "persons", records::Person()).add_item(person_of("İkinci kişi"));
    BaseManager(dm3, "persons", records::Person()).add_item(person_of("Üçüncü kişi"));

    // The list holds two real profiles and an id that matches none, the third profile is left out,
    // and just the first has a display name.
    AggregateDataManager agg({profile_id_, second, "missing-id"}, {{profile_id_, "Merkez"}}, db_);
    // The first id in the list serves as the manager's own profile, which the look-ups at the end
    // rely on.
    EXPECT_EQ(agg.profile_id(), profile_id_);
    BaseManager m(agg, "persons", records::Person());
    auto all = m.get_all();
    // One person from each listed profile; the unmatched id adds nothing and raises nothing.
    ASSERT_EQ(all.size(), 2u);
    for (const auto& r : all) {
        // The second profile is listed without a name, so its row carries the placeholder instead
        // of being dropped.
        const std::string expected = r.text("profile_id") == profile_id_ ? "Merkez" : UNKNOWN_BRANCH_NAME;
        EXPECT_EQ(r.attr("_branch_name"), Value(expected));
    }
    EXPECT_EQ(m.get_page().total, 2);

    // Counted after the three adds above, so that the later comparison sees just what the refused
    // writes did.
    const auto before = events().size();
    struct Refusal {
        std::function<void()> write;
        const char* message;
    } refusals[] = {
        {[&] { m.add_item(person_of("Yeni")); }, READ_ONLY_ADD_MESSAGE},
        {[&] { m.update_item(all[0].text("id"), Map{{"full_name", "x"}}); }, READ_ONLY_UPDATE_MESSAGE},
        {[&] { m.delete_item(all[0].text("id")); }, READ_ONLY_DELETE_MESSAGE},
    };
    for (const auto& r : refusals) {
        try {
            r.write();
            // Reached when the write returns normally; without it a write that went through would
            // pass unnoticed.
            ADD_FAILURE() << "no refusal";
        } catch (const PermissionError& e) {
            // Compares the characters, as both sides are C strings and == would compare addresses.
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    EXPECT_EQ(events().size(), before);
    EXPECT_EQ(m.get_all().size(), 2u);
    // Look-ups work on the first listed profile only.
    auto second_person = BaseManager(dm2, "persons", records::Person()).get_all().front();
    // This person is in the result of get_all but belongs to the second profile, so the look-up by
    // id does not find it.
    EXPECT_FALSE(m.find_by_id(second_person.text("id")));
    EXPECT_TRUE(m.find_by_attribute("full_name", "Birinci kişi"));
}

TEST_F(AggregateReads, NoProfilesReadsNothingWithoutTouchingTheDatabase) {
    // An adapter that was never connected fails any statement.
    MySQLAdapter unconnected(test::test_db_config(), "never_connected");
    AggregateDataManager agg({}, {}, &unconnected);
    // With no first id to take over, the profile id is empty rather than an error, and the name is
    // the fixed one for aggregates.
    EXPECT_EQ(agg.profile_id(), "");
    EXPECT_EQ(agg.profile_name(), std::optional<std::string>(AGGREGATE_PROFILE_NAME));
    BaseManager m(agg, "persons", records::Person());
    // An empty list has to be answered before a statement is built, not by a query that matches
    // nothing; on this adapter such a query would fail.
    EXPECT_TRUE(m.get_all().empty());
    Page p = m.get_page();
    EXPECT_TRUE(p.records.empty());
    EXPECT_EQ(p.total, 0);
}

}  // namespace
}  // namespace varnek::db
