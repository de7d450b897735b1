// Corrections and deletions of an account line with its main record:
// which rows change, the change events, the person and account checks,
// and all-or-nothing when a write fails.

#include <gtest/gtest.h>

#include "modules/crm/history_edit.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// Fixture that inserts account lines and their main records by plain SQL, so a test can tie a line
// to any row: the right one, another person's or none. An edit or deletion then goes through the
// history manager on a freshly loaded line, and the tests compare the rows, the row counts and the
// change events queued since a mark taken just before the call.
class HistoryEditTest : public PostingTest {
protected:
    // Currency and related id are Values so that a test can pass null for a line without a main
    // record. The time is fixed at 2026-03-05 14:30:00; the test of an unchanged edit repeats it
    // exactly.
    std::string line(const std::string& person, double debt, double credit, const Value& currency,
                     const Value& related, const std::string& description = "Eski") {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO customer_history_events (id, profile_id, person_full_name, event_date, event_type, "
            "description, debt_original, credit_original, currency, related_id) "
            "VALUES (%s, %s, %s, '2026-03-05 14:30:00', 'Borç', %s, %s, %s, %s, %s)",
            {id, profile_, person, description, debt, credit, currency, related});
        return id;
    }
    // The total goes into both original_amount and total_amount_base, so a correction has to move
    // both to keep them equal.
    std::string debt(const std::string& person, double total, const std::string& currency = "TRY",
                     const std::string& description = "Eski") {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO debt_records (id, profile_id, record_type, person_full_name, transaction_date, "
            "debt_category, original_amount, currency, total_amount_base, description) "
            "VALUES (%s, %s, 'Receivable', %s, '2026-03-05', 'Cash', %s, %s, %s, %s)",
            {id, profile_, person, total, currency, total, description});
        return id;
    }
    std::string money(const std::string& person, double amount, const std::string& account) {
        const std::string id = new_id();
        // Money rows know their person by id, while lines, debts and sales carry the full name. A
        // person without a row in persons gives a null id.
        const auto who = db().fetch_one("SELECT id FROM persons WHERE profile_id = %s AND full_name = %s",
                                        {profile_, person});
        db().execute(
            "INSERT INTO financial_transactions (id, profile_id, account_id, transaction_date, transaction_type, "
            "amount, currency, base_amount, description, related_person_id) "
            "VALUES (%s, %s, %s, '2026-03-05', 'Income', %s, 'TRY', %s, 'Eski', %s)",
            {id, profile_, account, amount, amount, who ? who->get("id") : Value()});
        return id;
    }
    // Serves sales and repair_records, which share these columns. A table name cannot be bound as
    // a parameter, so it is joined into the statement; pass literals only.
    std::string sale(const std::string& person, const char* table = "sales") {
        const std::string id = new_id();
        db().execute(std::string("INSERT INTO ") + table + " (id, profile_id, customer_full_name) VALUES (%s, %s, %s)",
                     {id, profile_, person});
        return id;
    }
    // Loads the line anew for each call, because edits and deletions take the record itself. The
    // line must still exist.
    db::Record loaded(const std::string& id) { return *m->history.find_by_id(id); }
    Row row(const std::string& table, const std::string& id) {
        return *db().fetch_one("SELECT * FROM " + table + " WHERE id = %s", {id});
    }
    // For rows that may be gone after a deletion, where row() would have nothing to dereference.
    bool exists(const std::string& table, const std::string& id) {
        return db().fetch_one("SELECT id FROM " + table + " WHERE id = %s", {id}).has_value();
    }
    // Differs from the inserted rows in date, text, amount and currency, so each of these can be
    // seen to arrive. The trailing 123 is a part below the second.
    HistoryLineEdit correction(double amount = 1250.5, const std::string& currency = "USD") {
        return HistoryLineEdit{*DateTime::from_parts(2026, 4, 2, 14, 30, 0, 123), "Yeni", amount, currency};
    }
    // Without a scope no account is refused in these tests.
    HistoryLineOutcome edit(const std::string& id, const HistoryLineEdit& e, const AccountScope& scope = nullptr) {
        return edit_history_line(*data_, m->history, loaded(id), e, scope);
    }
    // The tables the events of the profile name, in order, with their action.
    std::vector<std::string> event_tables() {
        std::vector<std::string> out;
        for (const Row& e : events())
            out.push_back(e.get("table_name").to_text() + " " + e.get("action_type").to_text());
        return out;
    }
};

TEST_F(HistoryEditTest, ACorrectionReachesTheDebtRecordOrTheMoneyRowOfThePerson) {
    const std::string d = debt("Ayşe Kaya", 1500);
    const std::string l = line("Ayşe Kaya", 1500, 0, "TRY", d);
    // Marked after the rows are in place, so that only events of the edit itself come after it.
    const std::size_t before = events().size();
    const HistoryLineOutcome out = edit(l, correction());
    EXPECT_EQ(out.main_table, "debt_records");
    const Row edited = row("customer_history_events", l);
    // The first 19 characters reach to the seconds and leave out the fraction the correction
    // carries.
    EXPECT_EQ(edited.get("event_date").to_text().substr(0, 19), "2026-04-02 14:30:00");
    // The edit brings one amount and no side. It lands on the side that held a value, here debt,
    // and the other stays 0.
    EXPECT_EQ(edited.get("debt_original").to_number(), 1250.5);
    EXPECT_EQ(edited.get("credit_original").to_number(), 0);
    EXPECT_EQ(edited.get("currency").to_text(), "USD");
    EXPECT_EQ(edited.get("description").to_text(), "Yeni");
    const Row record = row("debt_records", d);
    EXPECT_EQ(record.get("original_amount").to_number(), 1250.5);
    // The base total takes the same number as the amount, without conversion, although the
    // currency changes from TRY to USD.
    EXPECT_EQ(record.get("total_amount_base").to_number(), 1250.5);
    EXPECT_EQ(record.get("currency").to_text(), "USD");
    // The record keeps a day only, so the time of the correction is dropped.
    EXPECT_EQ(record.get("transaction_date").to_text(), "2026-04-02");
    const auto tables = event_tables();
    // The line's event comes before that of its main record, and there are no others.
    EXPECT_EQ(std::vector<std::string>(tables.begin() + static_cast<long>(before), tables.end()),
              (std::vector<std::string>{"customer_history_events UPDATE", "debt_records UPDATE"}));
    EXPECT_EQ(events().back().get("payload").as_map().get("meta").as_map().get("source").to_text(),
              "CRMManager._acc_tab_edit_record");

    const std::string f = money("Ayşe Kaya", 300, cash_id);
    // The line stands on the credit side, so the corrected 280 has to replace the 300 there and
    // not appear as a debt.
    const std::string credit_line = line("Ayşe Kaya", 0, 300, "TRY", f);
    EXPECT_EQ(edit(credit_line, correction(280, "TRY")).main_table, "financial_transactions");
    EXPECT_EQ(row("customer_history_events", credit_line).get("credit_original").to_number(), 280);
    const Row moved = row("financial_transactions", f);
    EXPECT_EQ(moved.get("amount").to_number(), 280);
    // As with debts, the base amount follows the entered amount.
    EXPECT_EQ(moved.get("base_amount").to_number(), 280);
    EXPECT_EQ(moved.get("description").to_text(), "Yeni");
}

TEST_F(HistoryEditTest, OnlyTheLineChangesWhenItsMainRecordIsNoDebtOrMoneyOfThePerson) {
    const std::string other_debt = debt("Veli Can", 100);
    const std::string other_money = money("Veli Can", 100, cash_id);
    struct Case {
        const char* name;
        Value related;
    };
    // Five ways for a line to have no main record that an edit may change: a record of a kind that
    // edits leave alone, two that belong to Veli Can, an id that matches no row, and null.
    const Case cases[] = {{"a sale", sale("Ayşe Kaya")},   {"another person's debt", other_debt},
                          {"another person's money", other_money}, {"a gone row", new_id()},
                          {"no related id", Value()}};
    for (const Case& c : cases) {
        const std::string l = line("Ayşe Kaya", 100, 0, "TRY", c.related);
        const std::size_t before = events().size();
        const HistoryLineOutcome out = edit(l, correction());
        EXPECT_FALSE(out.main_table) << c.name;
        // One event more means that the line alone was queued.
        EXPECT_EQ(events().size(), before + 1) << c.name;
        EXPECT_EQ(row("customer_history_events", l).get("debt_original").to_number(), 1250.5) << c.name;
    }
    // Checked after the loop: the corrections to Ayşe Kaya's lines must not have reached the
    // records of the other person.
    EXPECT_EQ(row("debt_records", other_debt).get("original_amount").to_number(), 100);
    EXPECT_EQ(row("financial_transactions", other_money).get("amount").to_number(), 100);
}

TEST_F(HistoryEditTest, AGoodsLineKeepsItsRecordsValueAndAnUnchangedEditQueuesTheLineOnly) {
    const std::string d = debt("Ayşe Kaya", 3000, "EUR");
    // A goods line has the product name as its currency and 0 on both sides, so there is no side
    // for an amount to go to.
    const std::string goods = line("Ayşe Kaya", 0, 0, "Bilezik", d);
    // The 7 TRY is dropped for the line and the record alike, which keeps the debt at 3000 EUR;
    // only the text, and what else is not a value, can pass on.
    edit(goods, correction(7, "TRY"));
    const Row kept = row("debt_records", d);
    EXPECT_EQ(kept.get("original_amount").to_number(), 3000);
    EXPECT_EQ(kept.get("currency").to_text(), "EUR");
    EXPECT_EQ(kept.get("description").to_text(), "Yeni");
    const Row l = row("customer_history_events", goods);
    EXPECT_EQ(l.get("debt_original").to_number(), 0);
    EXPECT_EQ(l.get("credit_original").to_number(), 0);

    // The same values again: the line's event, none for the record.
    const std::string same = debt("Ayşe Kaya", 1500, "TRY", "Kira");
    // Text, amount and currency match the debt and the edit below, so the correction finds nothing
    // to change.
    const std::string unchanged = line("Ayşe Kaya", 1500, 0, "TRY", same, "Kira");
    const std::size_t before = events().size();
    const HistoryLineOutcome out = edit(
        unchanged, HistoryLineEdit{*DateTime::from_parts(2026, 3, 5, 14, 30, 0), "Kira", 1500, "TRY"});
    EXPECT_FALSE(out.line_changed);
    EXPECT_FALSE(out.main_table);
    // The line is queued even when nothing in it changed, while the record is queued only on a
    // real change.
    EXPECT_EQ(events().size(), before + 1);
}

TEST_F(HistoryEditTest, AMoneyRowOfAnAccountOutsideTheScopeIsRefusedAndAFailedWriteLeavesAll) {
    const std::string f = money("Ayşe Kaya", 300, card_id);
    const std::string l = line("Ayşe Kaya", 0, 300, "TRY", f);
    const auto before = counts();
    // Allows the cash account alone, while the money row was booked to the card account.
    const AccountScope only_cash = [this](const std::string& id) { return id == cash_id; };
    EXPECT_EQ(error_of([&] { edit(l, correction(), only_cash); }), HISTORY_EDIT_ACCOUNT_REFUSED);
    // The refusal covers the line too. Had it been corrected alone, it would no longer agree with
    // its money row.
    EXPECT_EQ(row("customer_history_events", l).get("credit_original").to_number(), 300);
    EXPECT_EQ(counts(), before);

    const std::string d = debt("Ayşe Kaya", 1500);
    const std::string dl = line("Ayşe Kaya", 1500, 0, "TRY", d);
    // The queue of change events is in the list because it belongs to the same unit: a correction
    // that cannot be queued must not stand, or the queue would miss a change.
    for (const auto& [table, event] : std::vector<std::pair<const char*, const char*>>{
             {"customer_history_events", "UPDATE"}, {"debt_records", "UPDATE"}, {"local_sync_queue", "INSERT"}}) {
        // Taken before the failure is set up, so the two do not disturb each other.
        const auto before_write = counts();
        FailingWrites fail(table, event);
        EXPECT_NE(error_of([&] { edit(dl, correction()); }), "") << table;
        EXPECT_EQ(counts(), before_write) << table;
        EXPECT_EQ(row("customer_history_events", dl).get("debt_original").to_number(), 1500) << table;
        EXPECT_EQ(row("debt_records", d).get("original_amount").to_number(), 1500) << table;
    }
}

TEST_F(HistoryEditTest, DeletingRemovesTheLineAndThePersonsMainRecordOutright) {
    struct Case {
        const char* name;
        std::string related;
        const char* table;  // the main row's, or null when none goes
    };
    const std::string others_sale = sale("Veli Can");
    // Four kinds of main record go with their line, two more than an edit reaches: sales and
    // repairs. Another person's sale, an id that matches no row and an empty id leave only the
    // line to delete.
    const Case cases[] = {
        {"money", money("Ayşe Kaya", 50, cash_id), "financial_transactions"},
        {"debt", debt("Ayşe Kaya", 50), "debt_records"},
        {"sale", sale("Ayşe Kaya"), "sales"},
        {"repair", sale("Ayşe Kaya", "repair_records"), "repair_records"},
        {"another person's sale", others_sale, nullptr},
        {"a gone row", new_id(), nullptr},
        {"none", "", nullptr},
    };
    for (const Case& c : cases) {
        // An empty string in the case stands for null in the column, as a line without a main
        // record has no id at all.
        const std::string l = line("Ayşe Kaya", 50, 0, "TRY", c.related.empty() ? Value() : Value(c.related));
        const std::size_t before = events().size();
        const HistoryLineOutcome out = delete_history_line(*data_, m->history, loaded(l));
        EXPECT_TRUE(out.line_changed) << c.name;
        EXPECT_FALSE(exists("customer_history_events", l)) << c.name;
        const auto tables = event_tables();
        // The line's event is expected first in each case; that of the main record follows only
        // where one was deleted.
        std::vector<std::string> expected{"customer_history_events DELETE"};
        if (c.table) {
            EXPECT_EQ(out.main_table, c.table) << c.name;
            EXPECT_FALSE(exists(c.table, c.related)) << c.name;
            expected.push_back(std::string(c.table) + " DELETE");
        } else {
            EXPECT_FALSE(out.main_table) << c.name;
        }
        EXPECT_EQ(std::vector<std::string>(tables.begin() + static_cast<long>(before), tables.end()), expected)
            << c.name;
    }
    // Its line was deleted in the loop, but the sale belongs to Veli Can and has to outlive it.
    EXPECT_TRUE(exists("sales", others_sale));
}

TEST_F(HistoryEditTest, AFailedDeletionLeavesTheLineAndItsRecord) {
    const std::string d = debt("Ayşe Kaya", 80);
    const std::string l = line("Ayşe Kaya", 80, 0, "TRY", d);
    // Another line of the same record stays after it goes.
    const std::string twin = line("Ayşe Kaya", 80, 0, "TRY", d);
    // Fails the line's deletion, the record's deletion and the queueing in turn. Whichever comes
    // first, neither row may be missing afterwards.
    for (const auto& [table, event] : std::vector<std::pair<const char*, const char*>>{
             {"customer_history_events", "DELETE"}, {"debt_records", "DELETE"}, {"local_sync_queue", "INSERT"}}) {
        const auto before = counts();
        FailingWrites fail(table, event);
        // Loading the line again in each turn works only because the failed deletion before it
        // left the line in place.
        EXPECT_NE(error_of([&] { delete_history_line(*data_, m->history, loaded(l)); }), "") << table;
        EXPECT_EQ(counts(), before) << table;
    }
    // The same call succeeds once no write is made to fail, which shows that the errors above came
    // from the forced failures.
    delete_history_line(*data_, m->history, loaded(l));
    EXPECT_FALSE(exists("debt_records", d));
    // The twin still carries the id of the debt that is now gone. Such a line is the "gone row"
    // case above and can still be edited or deleted on its own.
    EXPECT_TRUE(exists("customer_history_events", twin));
}

}  // namespace
}  // namespace varnek::crm::test
