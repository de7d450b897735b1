// The money ledger's table managers against a real server: the mapping of
// transaction rows (current and older layouts), balances per currency, the
// date-range list, account kinds and pending scheduled transactions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/db/aggregate_data_manager.h"
#include "core/errors.h"
#include "modules/cash/cash_db_fixture.h"
#include "modules/cash/scheduled_transaction_manager.h"
#include "support/log_capture.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::cash::test {
namespace {

// Gives each test its own cash account and a ledger manager bound to it. The base fixture supplies
// the database, the profile and the helpers used below. Here movement() builds a record in the
// manager's field names, while stored() reads a row in the table's column names.
class LedgerTest : public CashDbTest {
protected:
    // The order matters: the account is added through the base fixture, so that must be set up
    // first, and the ledger is built last because it needs the account's id.
    void SetUp() override {
        CashDbTest::SetUp();
        account_ = add_cash_account("Kasa");
        ledger_ = ledger(account_);
    }
    std::string account_;
    std::unique_ptr<FinancialTransactionManager> ledger_;
};

TEST_F(LedgerTest, AddedTransactionIsStoredUnderTheAccountAndReadsBack) {
    const std::string person = add_person("Ayşe Yılmaz");
    db::Record rec = movement("19.12.2026", "Income", 1500.25, "USD", "Satış", Value("Ayşe Yılmaz"),
                              Value("11111111-2222-3333-4444-555555555555"));
    ledger_->add_item(rec);

    // The raw row is checked before the mapped record. A write mistake and a read mistake that
    // cancel each other out would pass a round trip, but not this look at the columns.
    const Row row = stored(rec.text("id"));
    EXPECT_EQ(row.get("account_id").to_text(), account_);
    EXPECT_EQ(row.get("profile_id").to_text(), profile_);
    // The day-first text "19.12.2026" has to arrive as a real date, not as text.
    EXPECT_EQ(row.get("transaction_date"), Value(Date{2026, 12, 19}));
    EXPECT_DOUBLE_EQ(row.get("amount").as_double(), 1500.25);
    EXPECT_EQ(row.get("related_person_id").to_text(), person);
    EXPECT_EQ(row.get("related_record_id").to_text(), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(row.get("is_deleted").as_int(), 0);

    auto back = ledger_->find_by_id(rec.text("id"));
    // A fatal assertion, because the lines after it dereference the optional.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text("transaction_date"), "19.12.2026");
    EXPECT_EQ(back->text("transaction_type"), "Income");
    EXPECT_DOUBLE_EQ(back->real("original_amount"), 1500.25);
    EXPECT_DOUBLE_EQ(back->real("base_amount"), 1500.25);
    EXPECT_EQ(back->text("person_full_name"), "Ayşe Yılmaz");
    EXPECT_EQ(back->text("related_id"), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(back->text("account_id"), account_);
    // Stored time stamps read back year first, so their texts sort in time order.
    EXPECT_EQ(back->text("created_at").size(), 19u);
    // In a year-first stamp such as "2026-12-19 10:00:00", index 4 is the first dash and the whole
    // text has 19 characters. A day-first text of the same length would have a digit there.
    EXPECT_EQ(back->text("created_at")[4], '-');
}

TEST_F(LedgerTest, PersonIsLinkedByIdOnlyWhenTheProfileHasThatName) {
    add_person("Ali Veli");
    // The name exists, but under a second profile. A look-up that left out the profile would link
    // this person and break the fourth case.
    add_person("Başka Şube Kişisi", new_profile());
    struct Case {
        Value name;
        bool linked;
    };
    // Empty and null names are legal input: the transaction is still stored, only without a
    // person.
    const std::vector<Case> cases = {
        {Value("Ali Veli"), true},
        {Value("ali veli"), true},  // the database's collation ignores letter case
        {Value("Nobody"), false},
        {Value("Başka Şube Kişisi"), false},
        {Value(""), false},
        {Value(), false},
    };
    for (const auto& c : cases) {
        db::Record rec = movement("01.02.2026", "Expense", 5, "TRY", "", c.name);
        ledger_->add_item(rec);
        // The stored link and the name read back must agree. For "Nobody" the link is null and the
        // name reads as null too, so an unmatched name does not survive the round trip.
        EXPECT_EQ(stored(rec.text("id")).get("related_person_id").is_null(), !c.linked) << c.name.to_text();
        EXPECT_EQ(ledger_->find_by_id(rec.text("id"))->get("person_full_name").is_null(), !c.linked);
    }
}

// The person is inserted in a transaction that is still open, so the name can be resolved only if
// the look-up runs on the same cursor as the insert.
TEST_F(LedgerTest, OnTheCallersCursorItsOwnNewPersonIsLinked) {
    std::string person;
    db::Record on_cursor = movement("01.02.2026", "Income", 5, "TRY", "", Value("Yeni Müşteri"));
    db::Record later = movement("01.02.2026", "Income", 6, "TRY", "", Value("Yeni Müşteri"));
    db().transaction_scope([&](db::Cursor& c) {
        person = new_id();
        c.execute("INSERT INTO persons (id, profile_id, full_name) VALUES (%s, %s, 'Yeni Müşteri')",
                  {person, profile_});
        // Passing the cursor puts both the person look-up and the new row inside the caller's
        // transaction. On another connection the uncommitted person would not be visible, and the
        // link would be stored as null.
        ledger_->add_item(on_cursor, &c);
    });
    EXPECT_EQ(stored(on_cursor.text("id")).get("related_person_id").to_text(), person);
    // The cursor is not kept past its call.
    ledger_->add_item(later);
    EXPECT_EQ(stored(later.text("id")).get("related_person_id").to_text(), person);
}

TEST_F(LedgerTest, APersonIdThatMatchesNoPersonReadsWithoutPerson) {
    db::Record rec = movement("01.02.2026", "Income", 10, "TRY");
    ledger_->add_item(rec);
    const std::string stale = new_id();
    // Written straight to the table, because add_item stores only ids it has found by name and so
    // cannot produce a link that leads nowhere.
    db().execute("UPDATE financial_transactions SET related_person_id = %s WHERE id = %s", {stale, rec.text("id")});

    auto back = ledger_->find_by_id(rec.text("id"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->get("person_full_name").is_null());
    // An update looks the person up again by name: the link that leads
    // nowhere is stored as none.
    EXPECT_TRUE(ledger_->update_item(rec.text("id"), {{"description", Value("düzeltildi")}}));
    const Row row = stored(rec.text("id"));
    EXPECT_EQ(row.get("description").to_text(), "düzeltildi");
    EXPECT_TRUE(row.get("related_person_id").is_null()) << row.get("related_person_id");
    // A link to a person that is there stays as it is.
    const std::string person = add_person("Kalıcı Kişi");
    // The counterpart to the stale link: an update that changes only the description must not lose
    // a valid person, even though the name is looked up again.
    db::Record linked = movement("01.02.2026", "Income", 10, "TRY", "", Value("Kalıcı Kişi"));
    ledger_->add_item(linked);
    EXPECT_TRUE(ledger_->update_item(linked.text("id"), {{"description", Value("ikinci")}}));
    EXPECT_EQ(stored(linked.text("id")).get("related_person_id").to_text(), person);
}

// An amount that is no finite number is refused before any statement,
// whether it came as a text or as a double, on a write of its own or on
// the caller's cursor; signed amounts stay allowed.
TEST_F(LedgerTest, AmountsThatAreNoFiniteNumberAreRefused) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // Each pair holds the amount and the text the error message must quote. The quote is the input
    // as given, so " NaN " keeps its spaces although it is recognised as not a number. "1e999"
    // looks like a plain number but exceeds the range of a double. For real doubles the expected
    // text comes from Value itself, so the test does not fix how they are spelled.
    const std::pair<Value, std::string> amounts[] = {
        {Value("nan"), "nan"},   {Value(" NaN "), " NaN "}, {Value("inf"), "inf"}, {Value("-Infinity"), "-Infinity"},
        {Value("1e999"), "1e999"}, {Value(nan), Value(nan).to_text()}, {Value(-inf), Value(-inf).to_text()},
    };
    for (const auto& [amount, text] : amounts) {
        SCOPED_TRACE(text);
        // One field is spoiled at a time while the other stays at 10, which shows that each amount
        // is checked on its own.
        for (const char* field : {"original_amount", "base_amount"}) {
            db::Record rec = movement("01.02.2026", "Income", 10, "TRY");
            rec.set(field, amount);
            // The message names the field in the user's language, so the expected label depends on
            // which amount was spoiled.
            const std::string what = std::string(field) == "original_amount" ? "İşlem tutarı" : "İşlem baz tutarı";
            // Written as try and catch because the message is compared too. ADD_FAILURE reports
            // the case where nothing is thrown, which would otherwise pass unnoticed.
            try {
                ledger_->add_item(rec);
                ADD_FAILURE() << "stored " << field;
            } catch (const InvalidValueError& e) {
                EXPECT_EQ(std::string(e.what()), what + " geçerli bir sayı değil: " + text);
            }
            // The same record again on a caller's cursor: the error has to travel out through
            // transaction_scope to the caller and not be swallowed on the way.
            EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) { ledger_->add_item(rec, &c); }),
                         InvalidValueError);
            // Looked up after both attempts, so neither the separate write nor the one in the
            // scope may have left a row.
            EXPECT_FALSE(db().fetch_one("SELECT id FROM financial_transactions WHERE id = %s", {rec.text("id")}));
        }
    }
    db::Record rec = movement("01.02.2026", "Income", 10, "TRY");
    ledger_->add_item(rec);
    // An update passes the same check as an insert, and a refused one leaves the old amount of 10
    // in place.
    EXPECT_THROW(ledger_->update_item(rec.text("id"), {{"original_amount", Value("nan")}}), InvalidValueError);
    EXPECT_DOUBLE_EQ(stored(rec.text("id")).get("amount").as_double(), 10.0);
    // A correction below zero is an amount like any other.
    db::Record correction = movement("01.02.2026", "Expense", -25.5, "TRY");
    ledger_->add_item(correction);
    EXPECT_DOUBLE_EQ(stored(correction.text("id")).get("amount").as_double(), -25.5);
}

TEST_F(LedgerTest, RenamingThePersonOnAnUpdateLinksTheNewPerson) {
    add_person("Eski Ad");
    const std::string fresh = add_person("Yeni Ad");
    db::Record rec = movement("01.02.2026", "Income", 10, "TRY", "", Value("Eski Ad"));
    ledger_->add_item(rec);
    // The change holds only a name. The manager has to turn it into the matching person's id,
    // replacing the link that add_item made for the old name.
    EXPECT_TRUE(ledger_->update_item(rec.text("id"), {{"person_full_name", Value("Yeni Ad")}}));
    EXPECT_EQ(stored(rec.text("id")).get("related_person_id").to_text(), fresh);
}

TEST_F(LedgerTest, BalancePerCurrencyLeavesOutNearZeroNets) {
    struct Move {
        const char* type;
        double amount;
        const char* currency;
    };
    // Worked nets: TRY is 1500 - 200 - 50 = 1250, USD 0.0005, EUR 1 - 1.001 = -0.001 and GBP
    // 0.0011. Only TRY and GBP lie more than 0.001 away from zero, so two entries remain.
    const std::vector<Move> moves = {
        {"Income", 1500, "TRY"},     {"Expense", 200, "TRY"},     {"Refund", 50, "TRY"},  // any other type is an outflow
        {"Income", 0.0005, "USD"},                                                          // within 0.001: left out
        {"Income", 1, "EUR"},        {"Expense", 1.001, "EUR"},                             // -0.001: left out
        {"Income", 0.0011, "GBP"},                                                          // kept
    };
    for (const auto& m : moves) ledger_->add_item(movement("01.03.2026", m.type, m.amount, m.currency));
    // If deleted rows were counted, TRY would come to 2249 instead of 1250.
    db::Record gone = movement("01.03.2026", "Income", 999, "TRY");
    ledger_->add_item(gone);
    ASSERT_TRUE(ledger_->delete_item(gone.text("id")));

    const Balances b = ledger_->calculate_balance();
    // The count is what proves that USD and EUR were left out. Asking for a missing currency gives
    // 0.0, so the get("USD") check below could not tell an absent entry from a zero one.
    ASSERT_EQ(b.entries.size(), 2u);
    EXPECT_DOUBLE_EQ(b.get("TRY"), 1250.0);
    EXPECT_NEAR(b.get("GBP"), 0.0011, 1e-9);
    EXPECT_DOUBLE_EQ(b.get("USD"), 0.0);
    // The deleted row is still found by id, but is neither listed nor counted.
    EXPECT_TRUE(ledger_->find_by_id(gone.text("id")));
    for (const auto& r : ledger_->get_all()) EXPECT_NE(r.text("id"), gone.text("id"));
}

TEST_F(LedgerTest, AnAccountThatNetsToZeroEverywhereHasAnEmptyBalance) {
    ledger_->add_item(movement("01.03.2026", "Income", 100, "USD"));
    ledger_->add_item(movement("02.03.2026", "Expense", 100, "USD"));
    EXPECT_TRUE(ledger_->calculate_balance().empty());
    // An account id that matches nothing is no error: it gives an empty balance, just like an
    // account whose movements cancel out.
    EXPECT_TRUE(ledger("no-such-account")->calculate_balance().empty());
}

// Follows one expense of 30 against a committed income of 100: 70 is seen on the scope's own
// cursor, and 100 outside it until the scope commits.
TEST_F(LedgerTest, BalanceOnTheScopesCursorSeesItsUncommittedRows) {
    ledger_->add_item(movement("01.03.2026", "Income", 100, "TRY"));
    db().transaction_scope([&](db::Cursor& cursor) {
        ledger_->add_item(movement("01.03.2026", "Expense", 30, "TRY"), &cursor);
        EXPECT_DOUBLE_EQ(ledger_->calculate_balance(&cursor).get("TRY"), 70.0);
        // Without the cursor the balance is read outside the open transaction, so the expense does
        // not count yet and the result is still 100.
        EXPECT_DOUBLE_EQ(ledger_->calculate_balance().get("TRY"), 100.0);
    });
    // The scope has committed on its normal return, so the plain read now gives 70 as well.
    EXPECT_DOUBLE_EQ(ledger_->calculate_balance().get("TRY"), 70.0);
}

TEST_F(LedgerTest, DateRangeListIsNewestFirstAndIncludesBothBounds) {
    struct Row_ {
        const char* date;
        const char* created;
        const char* label;
    };
    // "b" and "c" share a transaction date and differ only in their creation time, so they show
    // the second sort key: the later one, "c", comes first.
    const std::vector<Row_> rows = {
        {"10.01.2026", "2026-01-10 09:00:00", "a"}, {"12.01.2026", "2026-01-12 08:00:00", "b"},
        {"12.01.2026", "2026-01-12 18:00:00", "c"}, {"15.01.2026", "2026-01-15 10:00:00", "d"},
        {"20.01.2026", "2026-01-20 10:00:00", "e"},
    };
    for (const auto& r : rows) {
        db::Record rec = movement(r.date, "Income", 1, "TRY", r.label);
        ledger_->add_item(rec);
        // The creation time is overwritten by hand because rows added in a quick loop could get
        // equal stamps, which would leave the order of "b" and "c" open.
        db().execute("UPDATE financial_transactions SET created_at = %s WHERE id = %s", {r.created, rec.text("id")});
    }
    // Dated inside the ranges without a lower bound, so the row would show up in those lists if
    // deleted rows were not filtered out.
    db::Record gone = movement("11.01.2026", "Income", 1, "TRY", "deleted");
    ledger_->add_item(gone);
    ledger_->delete_item(gone.text("id"));
    // Another account's rows never show.
    ledger(add_cash_account("Diğer"))->add_item(movement("12.01.2026", "Income", 1, "TRY", "other"));

    // Joins the one-letter descriptions in list order, so a single string comparison checks both
    // which rows came back and how they are sorted. A missing bound leaves that side of the range
    // open.
    auto labels = [&](std::optional<Date> from, std::optional<Date> to) {
        std::string out;
        for (const auto& r : ledger_->get_filtered_transactions(from, to)) out += r.text("description");
        return out;
    };
    EXPECT_EQ(labels(std::nullopt, Date{2026, 1, 15}), "dcba");
    // Both bounds fall on days that have rows: "d" on the 15th and "b" and "c" on the 12th must
    // all be there. Excluding either bound would shorten the string.
    EXPECT_EQ(labels(Date{2026, 1, 12}, Date{2026, 1, 15}), "dcb");
    EXPECT_EQ(labels(Date{2026, 1, 16}, std::nullopt), "e");
    EXPECT_EQ(labels(std::nullopt, std::nullopt), "edcba");
}

TEST_F(LedgerTest, ReadFailuresAreLoggedAndGiveEmptyResults) {
    // Capturing starts before the failing read, so that its message is caught.
    varnek::test::LogCapture log;
    // A person look-up on a table that is gone fails inside the list read.
    ledger_->add_item(movement("01.03.2026", "Income", 1, "TRY"));
    // The row needs a person id, even one that matches nobody, so that the list read has a person
    // to look up and runs into the missing table.
    db().execute("UPDATE financial_transactions SET related_person_id = %s WHERE account_id = %s",
                 {new_id(), account_});
    db().execute("RENAME TABLE persons TO persons_away");
    const auto rows = ledger_->get_filtered_transactions();
    // The table gets its name back before anything is checked, so the database has its usual
    // layout again whatever the checks find.
    db().execute("RENAME TABLE persons_away TO persons");
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(log.any_contains("SQL Filtreleme hatası (" + account_ + "): "));
}

// Older databases name the amount, person and link columns differently.
TEST(LegacyLayout, AmountAndPersonNameColumnsOfOlderLayoutsAreUsed) {
    // The test alters tables, so it works in a schema of its own and not in the fixture's
    // database.
    auto db = varnek::test::make_test_adapter(varnek::test::unique_schema("cash_legacy"));
    db->execute("ALTER TABLE financial_transactions CHANGE amount original_amount DECIMAL(19,4) DEFAULT 0");
    db->execute("ALTER TABLE financial_transactions DROP COLUMN related_person_id");
    db->execute("ALTER TABLE financial_transactions ADD COLUMN person_full_name VARCHAR(150)");
    db->execute("ALTER TABLE financial_transactions CHANGE related_record_id related_id CHAR(36)");
    // The adapter remembers each table's columns. The cache has to be cleared after the ALTERs and
    // before the manager is used, or it could choose its columns from the old layout.
    db->invalidate_table_columns_cache();
    const std::string profile = new_id(), account = new_id();
    db->execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {profile, "Eski Şube"});
    // The account row first carries the profile's id as its own. The next statement changes it to
    // the account id that the ledger name is built from.
    db->execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Kasa', 'cash')",
                {profile, profile});
    db->execute("UPDATE financial_accounts SET id = %s WHERE profile_id = %s", {account, profile});
    db::DataManager dm(profile, db.get());
    // The ledger's name carries the account: the id follows the "cash_transactions_" prefix.
    FinancialTransactionManager m(dm, "cash_transactions_" + account);
    EXPECT_EQ(m.amount_column(), "original_amount");
    EXPECT_EQ(m.person_column(), std::optional<std::string>("person_full_name"));
    EXPECT_EQ(m.related_record_column(), std::optional<std::string>("related_id"));

    db::Record rec = db::records::FinancialTransaction().make({{"transaction_date", "05.05.2025"},
                                                               {"transaction_type", "Income"},
                                                               {"original_amount", 42.5},
                                                               {"currency", "EUR"},
                                                               {"base_amount", 42.5},
                                                               {"person_full_name", "  Mehmet Demir  "},
                                                               {"related_id", "rel-1"}});
    // This layout holds the name itself in place of a person id. No person called Mehmet Demir was
    // added here, yet the name is stored, with the spaces around it trimmed.
    m.add_item(rec);
    const Row row = *db->fetch_one("SELECT * FROM financial_transactions WHERE id = %s", {rec.text("id")});
    EXPECT_DOUBLE_EQ(row.get("original_amount").as_double(), 42.5);
    EXPECT_EQ(row.get("person_full_name").to_text(), "Mehmet Demir");
    EXPECT_EQ(row.get("related_id").to_text(), "rel-1");
    // The sum has to run over the renamed column as well, not only the single-row mapping.
    EXPECT_DOUBLE_EQ(m.calculate_balance().get("EUR"), 42.5);
    auto back = m.find_by_id(rec.text("id"));
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->real("original_amount"), 42.5);
    EXPECT_EQ(back->text("person_full_name"), "Mehmet Demir");
    EXPECT_EQ(back->text("related_id"), "rel-1");
}

// With nowhere to put them, the person's name and the link are dropped without an error: the
// insert succeeds and both fields read back as null.
TEST(LegacyLayout, WithoutPersonAndLinkColumnsBothAreDropped) {
    auto db = varnek::test::make_test_adapter(varnek::test::unique_schema("cash_bare"));
    db->execute("ALTER TABLE financial_transactions DROP COLUMN related_person_id, DROP COLUMN related_record_id");
    db->invalidate_table_columns_cache();
    const std::string profile = new_id(), account = new_id();
    db->execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {profile, "Yalın Şube"});
    db->execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Kasa', 'cash')",
                {account, profile});
    db::DataManager dm(profile, db.get());
    FinancialTransactionManager m(dm, "cash_transactions_" + account);
    // An empty optional is how the manager says that the layout has no such column.
    EXPECT_FALSE(m.person_column());
    EXPECT_FALSE(m.related_record_column());
    db::Record rec = db::records::FinancialTransaction().make({{"transaction_date", "05.05.2025"},
                                                               {"transaction_type", "Income"},
                                                               {"original_amount", 1.0},
                                                               {"currency", "TRY"},
                                                               {"base_amount", 1.0},
                                                               {"person_full_name", "Biri"},
                                                               {"related_id", "x"}});
    m.add_item(rec);
    auto back = m.find_by_id(rec.text("id"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->get("person_full_name").is_null());
    EXPECT_TRUE(back->get("related_id").is_null());
}

TEST_F(CashDbTest, AllBranchesViewReadsEveryListedProfileAndRefusesWrites) {
    const std::string second = new_profile();
    const std::string account = add_cash_account("Ortak Kasa");
    // Inserted with plain SQL because the two rows of this one account belong to different
    // profiles. The combined balance is 100 + 50 = 150, while a single profile would give only one
    // of the amounts.
    db().execute("INSERT INTO financial_transactions (id, profile_id, account_id, transaction_date, transaction_type,"
                 " amount, currency) VALUES (%s, %s, %s, '2026-01-01', 'Income', 100, 'TRY'),"
                 " (%s, %s, %s, '2026-01-02', 'Income', 50, 'TRY')",
                 {new_id(), profile_, account, new_id(), second, account});
    db().execute("INSERT INTO scheduled_transactions (id, profile_id, due_date, transaction_type, amount, currency,"
                 " description, target) VALUES (%s, %s, '2026-02-01', 'Expense', 5, 'TRY', 'kira', 'Kira')",
                 {new_id(), profile_});

    db::AggregateDataManager all({profile_, second}, {{profile_, "A"}, {second, "B"}}, &db());
    FinancialTransactionManager m(all, "cash_transactions_" + account);
    EXPECT_DOUBLE_EQ(m.calculate_balance().get("TRY"), 150.0);
    EXPECT_EQ(m.get_filtered_transactions().size(), 2u);
    EXPECT_THROW(m.add_item(movement("01.01.2026", "Income", 1, "TRY")), PermissionError);
    // No transaction has the id "x", and the call still throws instead of returning false: the
    // refusal does not depend on whether the row exists.
    EXPECT_THROW(m.delete_item("x"), PermissionError);
    // The combined view lists no scheduled transactions, although one was inserted above for a
    // profile it covers.
    EXPECT_TRUE(ScheduledTransactionManager(all).get_pending_transactions().empty());

    // No listed profiles must mean no rows, not an unfiltered read: the account still has its two
    // movements, yet the balance and the list come back empty.
    db::AggregateDataManager none({}, {}, &db());
    FinancialTransactionManager empty(none, "cash_transactions_" + account);
    EXPECT_TRUE(empty.calculate_balance().empty());
    EXPECT_TRUE(empty.get_filtered_transactions().empty());
    EXPECT_TRUE(ScheduledTransactionManager(none).get_pending_transactions().empty());
}

// Cash is the fallback kind: accounts with an empty or null type belong to the cash manager, and
// "CARD" counts as card despite its capitals.
TEST_F(CashDbTest, EachAccountManagerKeepsItsOwnKind) {
    const std::string blank = insert_account("Boş Tür", "");
    const std::string null_type = insert_account("Tür Yok", Value());
    const std::string upper_card = insert_account("Büyük Kart", "CARD");
    const std::string cash = add_cash_account("Kasa");
    const std::string card = add_card_account("Banka");

    // Ids are compared as sets, so the test does not depend on the order in which get_all returns
    // the accounts.
    auto ids = [](const std::vector<db::Record>& list) {
        std::set<std::string> out;
        for (const auto& r : list) out.insert(r.text("id"));
        return out;
    };
    EXPECT_EQ(ids(cash_accounts_->get_all()), (std::set<std::string>{blank, null_type, cash}));
    EXPECT_EQ(ids(card_accounts_->get_all()), (std::set<std::string>{upper_card, card}));

    EXPECT_FALSE(cash_accounts_->find_by_id(card));
    // For an account of the other kind an update reports false and writes nothing, which the
    // unchanged name in the table confirms.
    EXPECT_FALSE(cash_accounts_->update_item(card, {{"name", Value("Yeni")}}));
    EXPECT_EQ(db().fetch_one("SELECT name FROM financial_accounts WHERE id = %s", {card})->get("name").to_text(),
              "Banka");
    // Deleting goes by id alone, whatever the kind.
    EXPECT_TRUE(cash_accounts_->delete_item(card));
    // Two card accounts less the one just deleted through the cash manager leaves only the one
    // typed "CARD".
    EXPECT_TRUE(card_accounts_->get_all().size() == 1);
}

TEST_F(CashDbTest, NewAccountsCarryTheirKindAndDuplicatesAreLiveSameKindOnly) {
    db::Record kasa = db::records::CashAccount().make({{"name", "Merkez Kasa"}});
    cash_accounts_->add_item(kasa);
    // The record was made with a name only, so the type in the table has to come from the manager
    // or the record definition, not from the caller.
    EXPECT_EQ(db().fetch_one("SELECT type FROM financial_accounts WHERE id = %s", {kasa.text("id")})->get("type"),
              Value("cash"));
    const std::string deleted = add_cash_account("Eski Kasa");
    cash_accounts_->delete_item(deleted);
    add_card_account("Ziraat");

    // Stored as "Merkez Kasa", so the match ignores letter case.
    EXPECT_TRUE(cash_accounts_->find_live_by_name("merkez kasa"));
    // A deleted account does not block its name: the look-up passes over it, and the name can be
    // used again.
    EXPECT_FALSE(cash_accounts_->find_live_by_name("Eski Kasa"));
    // The same name may exist once per kind. "Ziraat" is a card account, so the cash manager does
    // not report it while the card manager does.
    EXPECT_FALSE(cash_accounts_->find_live_by_name("Ziraat"));
    EXPECT_TRUE(card_accounts_->find_live_by_name("Ziraat"));
    EXPECT_FALSE(card_accounts_->find_live_by_name("Merkez Kasa"));
}

TEST_F(CashDbTest, PendingScheduledTransactionsOfTheProfile) {
    ScheduledTransactionManager scheduled(*data_);
    // The items differ only in description and status, so whether one is listed depends on its
    // status and on whether it was deleted.
    auto item = [](const char* description, const char* status) {
        return db::records::ScheduledTransaction().make({{"due_date", "01.04.2026"},
                                                        {"transaction_type", "Expense"},
                                                        {"amount", 250.0},
                                                        {"currency", "TRY"},
                                                        {"description", description},
                                                        {"target", "Kira"},
                                                        {"status", status}});
    };
    db::Record rent = item("kira", "Pending");
    scheduled.add_item(rent);
    scheduled.add_item(item("ödendi", "Completed"));
    // This one is pending but deleted, so it shows that the status alone is not enough to be
    // listed.
    db::Record gone = item("silindi", "Pending");
    scheduled.add_item(gone);
    scheduled.delete_item(gone.text("id"));

    const auto pending = scheduled.get_pending_transactions();
    // Fatal on a mismatch, since the checks below index the first element and an empty list would
    // be read out of bounds.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].text("id"), rent.text("id"));
    // The due date comes back in the day-first form in which it was given.
    EXPECT_EQ(pending[0].text("due_date"), "01.04.2026");
}

}  // namespace
}  // namespace varnek::cash::test
