// The money postings between the shop's accounts and the money side of a
// customer's exchange, booked by the posting service against the real
// server: the balance rule, the account lock within the profile, the shared
// id of two legs and whole rollbacks.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cash_db_fixture.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/money_posting_service.h"
#include "modules/stock/exchange_stock_legs.h"
#include "support/log_capture.h"

namespace varnek::cash::test {
namespace {

// Runs a MoneyPostingService against the database and judges it by what is left there: rows read
// back with plain SQL and balances summed by the ledgers. SetUp gives each test a cash account, a
// card account, a ledger for each and one service, so a test seeds money through a ledger, posts
// through the service and then counts rows. Failures inside a posting are forced by a trigger that
// refuses one leg. The customer exchange tests build on the same fixture, but post on a cursor
// opened by the test, so rollback there belongs to the caller.
class MoneyPostingTest : public CashDbTest {
protected:
    // The base SetUp has to come first, since the account and ledger helpers and data_ are
    // inherited. The ledgers need the account ids, so they follow the two inserts.
    void SetUp() override {
        CashDbTest::SetUp();
        kasa = add_cash_account("Kasa");
        banka = add_card_account("Banka");
        kasa_ledger = ledger(kasa);
        banka_ledger = ledger(banka, "card");
        service = std::make_unique<MoneyPostingService>(*data_, currency);
    }
    // Dereferences the ledger pointer, so it can be called only once SetUp has filled it.
    PostingAccount kasa_account() { return {kasa, *kasa_ledger}; }
    PostingAccount banka_account() { return {banka, *banka_ledger}; }
    // Sorting by type puts an "Expense" row ahead of an "Income" row, which is what lets tests
    // take at(0) as the outgoing leg. Rows of the same type have no fixed order among themselves.
    Rows rows_of(const std::string& account_id) {
        return db().fetch_all("SELECT * FROM financial_transactions WHERE account_id = %s ORDER BY transaction_type",
                              {account_id});
    }
    // A currency that was fully spent reads as 0.0 here, as the transfer test expects.
    double balance(FinancialTransactionManager& l, const std::string& c) { return l.calculate_balance().get(c); }
    // Makes the insert of one transaction type fail until the guard ends.
    struct RefusedLegs {
        // Joined into the trigger's SQL as a quoted literal, so it must not contain a quote
        // itself.
        std::string type;
        // The trigger raises an error before the row is stored, so the insert fails on the server
        // just as a real fault would. The trigger name is fixed, so two of these guards cannot be
        // alive together.
        explicit RefusedLegs(const std::string& t) : type(t) {
            db().execute("CREATE TRIGGER refuse_leg BEFORE INSERT ON financial_transactions FOR EACH ROW "
                         "BEGIN IF NEW.transaction_type = '" + type +
                         "' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'leg refused'; END IF; END");
        }
        // Dropping in the destructor removes the trigger even when an assertion or exception
        // leaves the block early. Left behind, it would refuse the legs of later tests too.
        ~RefusedLegs() { db().execute("DROP TRIGGER IF EXISTS refuse_leg"); }
    };

    // Declared ahead of the service that is constructed with it, so it is destroyed after that
    // service.
    CurrencyManager currency;
    std::string kasa, banka;
    std::unique_ptr<FinancialTransactionManager> kasa_ledger, banka_ledger;
    std::unique_ptr<MoneyPostingService> service;
};

TEST_F(MoneyPostingTest, DailyEntriesAndTheBalanceRuleOfAnExpense) {
    service->post_daily_entry(kasa_account(), {"02.03.2026", "Income", 100, "TRY", "vitrin"});
    const Rows income = rows_of(kasa);
    ASSERT_EQ(income.size(), 1u);
    EXPECT_EQ(income[0].get("transaction_type").to_text(), "Income");
    EXPECT_DOUBLE_EQ(income[0].get("amount").as_double(), 100.0);
    EXPECT_DOUBLE_EQ(income[0].get("base_amount").as_double(), 100.0);
    // The text date is read day first: "02.03.2026" is 2 March, not 3 February.
    EXPECT_EQ(income[0].get("transaction_date"), Value(Date{2026, 3, 2}));
    EXPECT_EQ(income[0].get("description").to_text(), "vitrin");
    // A daily entry has no second leg, so there is no shared id to store.
    EXPECT_TRUE(income[0].get("related_record_id").is_null());

    struct Case {
        double amount;
        std::string currency;
        bool stored;
        double balance_seen;
    };
    // The cases run in order on one account and depend on each other. The first two are refused
    // and leave 100 TRY in place, the third spends all of it, and the fourth then finds 0.
    const std::vector<Case> cases = {
        {100.01, "TRY", false, 100.0},
        {5, "USD", false, 0.0},  // never held
        {100, "TRY", true, 0.0},  // the whole balance may go
        {0.01, "TRY", false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " " + c.currency);
        // Counted anew for each case, because the accepted expense changes the number for the case
        // after it.
        const std::size_t before = rows_of(kasa).size();
        try {
            service->post_daily_entry(kasa_account(), {"02.03.2026", "Expense", c.amount, c.currency, "gider"});
            // Reached only when the posting did not throw, so an expense that should have been
            // refused fails here.
            EXPECT_TRUE(c.stored);
        } catch (const InsufficientBalanceError& e) {
            EXPECT_FALSE(c.stored);
            // The exception carries the balance in the currency asked for: 5 USD is refused with
            // 0.0 although 100 TRY are held.
            EXPECT_DOUBLE_EQ(e.balance(), c.balance_seen);
        }
        EXPECT_EQ(rows_of(kasa).size(), before + (c.stored ? 1 : 0));
    }
    // 100 in and 100 out leave no entry for TRY at all, rather than an entry of zero.
    EXPECT_TRUE(kasa_ledger->calculate_balance().empty());
}

TEST_F(MoneyPostingTest, AnAccountOutsideTheProfileIsRefusedAtTheLock) {
    // The account exists as a row, but under another profile, so a lookup by id alone would find
    // it.
    const std::string foreign = insert_account("Yabancı", "cash", new_profile());
    auto foreign_ledger = ledger(foreign);
    const PostingAccount other{foreign, *foreign_ledger};
    // Pairs an id that has no row with a ledger that does hold money. The posting can then be
    // refused only for the account, not for its balance.
    const PostingAccount missing{new_id(), *kasa_ledger};
    // Covers the 5 TRY of the transfers below, so a short balance cannot be the reason they fail.
    kasa_ledger->add_item(movement("01.03.2026", "Income", 50, "TRY"));

    const std::vector<std::pair<std::string, std::function<void()>>> postings = {
        {"daily", [&] { service->post_daily_entry(other, {"02.03.2026", "Income", 5, "TRY", ""}); }},
        {"transfer to", [&] { service->post_account_transfer(kasa_account(), other, {"02.03.2026", 5, "TRY", "", ""}); }},
        {"transfer from a missing row",
         [&] { service->post_account_transfer(missing, banka_account(), {"02.03.2026", 5, "TRY", "", ""}); }},
        {"exchange", [&] {
             // The foreign account stands on the outgoing side here, while in the first transfer
             // above it is the receiving one.
             service->post_currency_exchange(other, banka_account(), {"02.03.2026", 1, "USD", 34, "TRY", "", ""});
         }},
    };
    for (const auto& [label, post] : postings) {
        SCOPED_TRACE(label);
        try {
            post();
            // Records the failure without leaving the test, so the remaining postings are still
            // tried.
            ADD_FAILURE() << "posted";
        } catch (const InvalidValueError& e) {
            EXPECT_STREQ(e.what(), ACCOUNT_NOT_IN_PROFILE);
        }
    }
    EXPECT_TRUE(rows_of(foreign).empty());
    // The one row is the seeded income: the transfer that named kasa as its source wrote no
    // expense before the other account was refused.
    EXPECT_EQ(rows_of(kasa).size(), 1u);
    EXPECT_TRUE(rows_of(banka).empty());
}

TEST_F(MoneyPostingTest, ATransferWritesTwoLinkedLegsOrNothing) {
    // Exactly the amount transferred next, so the transfer also shows that the whole balance may
    // go.
    kasa_ledger->add_item(movement("01.03.2026", "Income", 300, "EUR"));
    const std::string id =
        service->post_account_transfer(kasa_account(), banka_account(), {"02.03.2026", 300, "EUR", "giden", "gelen"});
    // The length of a UUID written as 32 hex digits and four hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_DOUBLE_EQ(balance(*kasa_ledger, "EUR"), 0.0);
    EXPECT_DOUBLE_EQ(balance(*banka_ledger, "EUR"), 300.0);
    const Row out = rows_of(kasa).at(0);  // "Expense" sorts before "Income"
    const Row in = rows_of(banka).at(0);
    EXPECT_EQ(out.get("transaction_type").to_text(), "Expense");
    EXPECT_EQ(in.get("transaction_type").to_text(), "Income");
    EXPECT_EQ(out.get("related_record_id").to_text(), id);
    EXPECT_EQ(in.get("related_record_id").to_text(), id);
    EXPECT_EQ(out.get("description").to_text(), "giden");
    EXPECT_EQ(in.get("description").to_text(), "gelen");
    EXPECT_EQ(in.get("transaction_date"), Value(Date{2026, 3, 2}));

    // Nothing left: refused, with the balance the account holds.
    try {
        service->post_account_transfer(kasa_account(), banka_account(), {"02.03.2026", 0.01, "EUR", "", ""});
        ADD_FAILURE() << "posted";
    } catch (const InsufficientBalanceError& e) {
        EXPECT_DOUBLE_EQ(e.balance(), 0.0);
    }
    // The second leg fails: the first is rolled back with it.
    {
        // The transfer now runs from banka, which holds 300 EUR, so the balance rule passes. The
        // expense leg goes in, and only the income leg meets the trigger.
        RefusedLegs refuse("Income");
        EXPECT_THROW(service->post_account_transfer(banka_account(), kasa_account(), {"02.03.2026", 10, "EUR", "", ""}),
                     DatabaseError);
    }
    // Kasa keeps the seeded income and the first transfer's expense, banka that transfer's income.
    // The refused and the failed transfer added nothing.
    EXPECT_EQ(rows_of(kasa).size(), 2u);
    EXPECT_EQ(rows_of(banka).size(), 1u);
}

TEST_F(MoneyPostingTest, ACurrencyExchangeMayTakeTheBalanceBelowZero) {
    kasa_ledger->add_item(movement("01.03.2026", "Income", 50, "USD"));
    const std::string id = service->post_currency_exchange(
        kasa_account(), banka_account(), {"02.03.2026", 100.5, "USD", 3417, "TRY", "çıkış", "giriş"});
    // 50 held less 100.5 given is -50.5. The same amount as a transfer would be refused, since an
    // exchange is not held to the balance.
    EXPECT_DOUBLE_EQ(balance(*kasa_ledger, "USD"), -50.5);
    EXPECT_DOUBLE_EQ(balance(*banka_ledger, "TRY"), 3417.0);
    const Row out = rows_of(kasa).at(0);
    const Row in = rows_of(banka).at(0);
    EXPECT_EQ(out.get("currency").to_text(), "USD");
    EXPECT_EQ(in.get("currency").to_text(), "TRY");
    EXPECT_DOUBLE_EQ(in.get("base_amount").as_double(), 3417.0);
    EXPECT_EQ(out.get("related_record_id").to_text(), id);
    EXPECT_EQ(in.get("related_record_id").to_text(), id);

    // One account on both sides is allowed; a failing leg leaves nothing.
    service->post_currency_exchange(kasa_account(), kasa_account(), {"02.03.2026", 1, "USD", 34, "TRY", "", ""});
    // Two rows from before, plus an expense in USD and an income in TRY on the same account.
    EXPECT_EQ(rows_of(kasa).size(), 4u);
    {
        // Only the incoming leg is refused, so the count below shows whether the outgoing one on
        // kasa was taken back with it.
        RefusedLegs refuse("Income");
        EXPECT_THROW(service->post_currency_exchange(kasa_account(), banka_account(),
                                                     {"02.03.2026", 1, "USD", 34, "TRY", "", ""}),
                     DatabaseError);
    }
    EXPECT_EQ(rows_of(kasa).size(), 4u);
}

// Two expenses that each take the whole balance at the same time: the lock
// lets the second read the balance only after the first committed, so one
// of them is refused.
TEST_F(MoneyPostingTest, ConcurrentExpensesCannotBothTakeTheWholeBalance) {
    kasa_ledger->add_item(movement("01.03.2026", "Income", 100, "TRY"));
    // Three outcomes are counted apart, so that a deadlock or a lost connection is not mistaken
    // for a proper refusal.
    std::atomic<int> stored{0}, refused{0}, failed{0};
    // Each thread builds its own currency manager, service and ledger, leaving the database to
    // settle the race instead of shared objects in memory.
    auto expense = [&] {
        try {
            CurrencyManager own_currency;
            MoneyPostingService own(*data_, own_currency);
            auto own_ledger = ledger(kasa);
            own.post_daily_entry({kasa, *own_ledger}, {"02.03.2026", "Expense", 100, "TRY", ""});
            ++stored;
        } catch (const InsufficientBalanceError&) {
            ++refused;
        } catch (...) {
            // An exception that escaped a thread function would end the whole test program, so
            // everything else is caught and counted.
            ++failed;
        }
    };
    std::thread a(expense), b(expense);
    a.join();
    b.join();
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_TRUE(kasa_ledger->calculate_balance().empty());
}

// A stock ledger that defines only "Çeyrek" and records the writes that
// reach it.
class RecordingStockLegs : public stock::ExchangeStockLegs {
public:
    // Holds successful stock writes in the order they came, without amounts. The test keeps its
    // own pointer to the object to read them afterwards.
    std::vector<std::string> calls;
    // An unknown name gives no definition, which the service turns into a refusal. This is how the
    // test makes a stock side fail.
    std::optional<stock::StockDefinition> find_definition(stock::StockType, const std::string& name) override {
        if (name != "Çeyrek") return std::nullopt;
        return stock::StockDefinition{4000, "TRY"};
    }
    // Accepts every depot, so a depot can never be the cause of a refusal in these tests.
    bool depot_exists(const std::string&, db::Cursor*) override { return true; }
    bool remove_stock(stock::StockType, const std::string& item, double, const std::string& depot,
                      db::Cursor*) override {
        calls.push_back("out " + item + " " + depot);
        return true;
    }
    void add_or_update_stock(stock::StockType, const std::string& item, double, double, const std::string& depot,
                             db::Cursor*) override {
        calls.push_back("in " + item + " " + depot);
    }
    // Leaves a different mark, so comparing the whole list of calls also shows that this path was
    // not taken.
    void add_stock_item(stock::StockType, const Map&, db::Cursor*) override { calls.push_back("weighed"); }
};

// Adds builders for the two sides of an exchange and a wrapper that supplies the transaction,
// which the service expects from its caller.
class CustomerExchangeTest : public MoneyPostingTest {
protected:
    // The ledger may be null, which stands for no account having been chosen. The role is free
    // text, so a test can also pair a ledger with a role that does not fit it.
    ExchangeSide money(const std::string& currency, double amount, FinancialTransactionManager* l,
                       const std::string& role = "cash") {
        return ExchangeSide{currency, amount, 0, role, l, ""};
    }
    // Has no ledger; an empty depot stands for none having been chosen.
    static ExchangeSide goods(const std::string& item, double amount, const std::string& depot) {
        return ExchangeSide{item, amount, 0, "depot", nullptr, depot};
    }
    // Runs the posting inside a transaction of its own. An exception from the service passes
    // through and rolls back whatever was written on the cursor.
    std::string post(const CustomerExchange& e) {
        return db().transaction([&](db::Cursor& c) { return service->post_customer_exchange(e, &c); });
    }
};

TEST_F(CustomerExchangeTest, MoneyLegsOnTheCallersCursorUnderOneId) {
    const std::string id = post({money("USD", 1500, kasa_ledger.get()), money("TRY", 51000, banka_ledger.get(), "card"),
                                 "05.03.2026", ""});
    const Row out = rows_of(kasa).at(0);
    const Row in = rows_of(banka).at(0);
    EXPECT_EQ(out.get("transaction_type").to_text(), "Expense");
    EXPECT_EQ(in.get("transaction_type").to_text(), "Income");
    // An empty description falls back to the word "Çeviri". The amount has a comma between
    // thousands and no decimals when whole, so 1500 becomes "1,500".
    EXPECT_EQ(out.get("description").to_text(), "Çeviri (Çıkan: 1,500 USD)");
    EXPECT_EQ(in.get("description").to_text(), "Çeviri (Giren: 51,000 TRY)");
    EXPECT_EQ(out.get("transaction_date"), Value(Date{2026, 3, 5}));
    EXPECT_EQ(out.get("related_record_id").to_text(), id);
    EXPECT_EQ(in.get("related_record_id").to_text(), id);

    // No date: today; a description of its own.
    post({money("EUR", 1, kasa_ledger.get()), money("EUR", 1, banka_ledger.get()), "", "Ayşe"});
    // Narrowed to EUR because kasa now has two expenses, which rows_of would return in no fixed
    // order.
    const Rows outs = db().fetch_all("SELECT * FROM financial_transactions WHERE account_id = %s AND currency = 'EUR'",
                                     {kasa});
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].get("transaction_date"), Value(Date::today()));
    EXPECT_EQ(outs[0].get("description").to_text(), "Ayşe (Çıkan: 1 EUR)");

    // The caller's rollback takes both legs.
    EXPECT_THROW(db().transaction_scope([&](db::Cursor& c) {
        service->post_customer_exchange({money("USD", 1, kasa_ledger.get()), money("TRY", 34, banka_ledger.get()),
                                         "05.03.2026", ""},
                                        &c);
        // Thrown after both legs were written, so only the rollback of the surrounding scope can
        // remove them.
        throw InvalidValueError("later step failed");
    }),
                 InvalidValueError);
    // The two rows are those of the USD and EUR exchanges above.
    EXPECT_EQ(rows_of(kasa).size(), 2u);
    EXPECT_EQ(rows_of(banka).size(), 2u);
}

TEST_F(CustomerExchangeTest, MissingDataIsRefusedBeforeAnyWrite) {
    // Each case spoils one value on one side and keeps the rest fit. The empty date and
    // description are not the cause, as both are accepted elsewhere.
    const std::vector<std::pair<std::string, CustomerExchange>> cases = {
        {"no out type", {money("", 1, kasa_ledger.get()), money("TRY", 1, banka_ledger.get()), "", ""}},
        {"no in type", {money("USD", 1, kasa_ledger.get()), money("", 1, banka_ledger.get()), "", ""}},
        {"zero out", {money("USD", 0, kasa_ledger.get()), money("TRY", 1, banka_ledger.get()), "", ""}},
        {"negative in", {money("USD", 1, kasa_ledger.get()), money("TRY", -1, banka_ledger.get()), "", ""}},
    };
    for (const auto& [label, exchange] : cases) {
        SCOPED_TRACE(label);
        try {
            post(exchange);
            ADD_FAILURE() << "posted";
        } catch (const InvalidValueError& e) {
            EXPECT_STREQ(e.what(), EXCHANGE_MISSING_DATA);
        }
    }
    EXPECT_TRUE(rows_of(kasa).empty());
    EXPECT_TRUE(rows_of(banka).empty());
}

TEST_F(CustomerExchangeTest, SidesThatAreNeitherMoneyNorStockAreSkippedAndStockNeedsTheLedger) {
    varnek::test::LogCapture log;
    // A skipped leg raises no error: the exchange goes through and only the log tells that nothing
    // was booked.
    post({money("USD", 10, nullptr), goods("Bilezik", 2, ""), "", ""});
    EXPECT_TRUE(log.any_contains("Exchange source currency leg skipped (no cash/card account selected)."));
    EXPECT_TRUE(log.any_contains("Exchange destination stock leg skipped (no depot selected)."));
    // The role decides the kind of leg, not the ledger. Kasa's ledger is given on both sides, yet
    // "depot" is treated as stock and "wallet" as money without an account.
    post({money("Bilezik", 1, kasa_ledger.get(), "depot"), money("EUR", 5, kasa_ledger.get(), "wallet"), "", ""});
    EXPECT_TRUE(log.any_contains("Exchange source stock leg skipped (no depot selected)."));
    EXPECT_TRUE(log.any_contains("Exchange destination currency leg skipped (no cash/card account selected)."));
    EXPECT_TRUE(rows_of(kasa).empty());

    // A depot side without a stock ledger is refused, and the money leg
    // before it goes back with the caller's scope.
    try {
        // The outgoing money leg comes first and is written before the stock side is refused, so
        // an empty kasa afterwards proves the rollback.
        post({money("USD", 10, kasa_ledger.get()), goods("Bilezik", 2, "Vitrin"), "", ""});
        ADD_FAILURE() << "posted";
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "Stok hareketi yapılamadı: stok defteri yok.");
    }
    EXPECT_TRUE(rows_of(kasa).empty());

    auto legs = std::make_shared<RecordingStockLegs>();
    // Replaces the service from SetUp with one that has a stock ledger, so the same kinds of
    // exchange now reach the stock calls.
    service = std::make_unique<MoneyPostingService>(*data_, currency, legs);
    post({goods("Çeyrek", 2, "Vitrin"), goods("Çeyrek", 1, "Arka"), "", ""});
    try {
        post({money("USD", 10, kasa_ledger.get()), goods("Bilezik", 2, "Vitrin"), "", ""});
        ADD_FAILURE() << "posted";
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "Ürün tanımı bulunamadı: Bilezik");  // no definition anywhere
    }
    // Only the "Çeyrek" exchange shows up, outgoing side first. "Bilezik" was refused before any
    // stock write was tried.
    EXPECT_EQ(legs->calls, (std::vector<std::string>{"out Çeyrek Vitrin", "in Çeyrek Arka"}));
    EXPECT_TRUE(rows_of(kasa).empty());
}

}  // namespace
}  // namespace varnek::cash::test
