// The quick payment over the real managers: the spread oldest first, the
// tolerance of the open total, the currency rule and that a failure at any
// write leaves nothing behind.

#include <gtest/gtest.h>

#include <thread>

#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/debt_payment.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// Drives the quick payment with the real managers: one call spreads an amount over a person's open
// money debts, books a cash movement and writes an account line. The fixture adds debts, makes a
// payment for one fixed person and reads back what each debt has been paid and whether it is
// closed. The tests work through the order of the spread, the tolerance around the open total,
// which debts take part, and the side on which a payable is booked. The last two check that a
// failure or a second payment at the same moment leaves the books consistent.
class QuickPaymentTest : public PostingTest {
protected:
    // The base total equals the original amount in each currency, so the expected sums need no
    // exchange rate.
    std::string add_debt(const std::string& person, const std::string& date, double total, double paid = 0.0,
                         const std::string& currency = "TRY", const std::string& record_type = "Receivable",
                         const std::string& debt_type = "Cash", bool is_paid = false) {
        db::Record r = db::records::DebtRecord().make({{"record_type", record_type},
                                                       {"person_full_name", person},
                                                       {"transaction_date", date},
                                                       {"debt_type", debt_type},
                                                       {"original_amount", total},
                                                       {"currency", currency},
                                                       {"total_amount_base", total},
                                                       {"paid_amount_base", paid},
                                                       {"product_quantity", 0.0},
                                                       {"is_paid", is_paid}});
        m->debts.add_item(r);
        return r.text("id");
    }
    QuickPaymentResult pay(double amount, const std::string& record_type = "Receivable",
                           const std::string& currency = "TRY") {
        // The person is fixed, so a debt under another name should stay untouched. "Ödeme" becomes
        // the description of the cash movement, and the last two texts are joined into that of the
        // account line.
        QuickPayment p{"Ayşe Kaya", record_type, amount, currency, "Ödeme", "Borç ödemesi", "cash", "Nakit - Kasa"};
        return apply_quick_payment({*data_, m->debts, m->history, m->currency, *m->cash_managers.at(cash_id)}, p);
    }
    std::vector<db::Record> movements() { return m->cash_managers.at(cash_id)->get_all(); }
    // The id must be that of a stored debt, because the result of the lookup is dereferenced
    // directly.
    double paid(const std::string& id) { return m->debts.find_by_id(id)->get("paid_amount_base").to_number().value(); }
    bool closed(const std::string& id) { return m->debts.find_by_id(id)->get("is_paid").truthy(); }
    // Returns why a payment was refused. An exception of another type passes through and fails the
    // test by itself.
    QuickPaymentRefused::Reason refusal(double amount, const std::string& currency = "TRY") {
        try {
            pay(amount, "Receivable", currency);
        } catch (const QuickPaymentRefused& e) {
            return e.reason;
        }
        // Reached only when the payment went through. The failure is recorded first, and the
        // reason returned after it merely gives the function a value.
        ADD_FAILURE() << "payment of " << amount << " was booked";
        return QuickPaymentRefused::Reason::no_open_debt;
    }
};

TEST_F(QuickPaymentTest, PaysOldestCalendarDateFirstAndLeavesOnePartlyPaid) {
    const std::string jan = add_debt("Ayşe Kaya", "05.01.2025", 100);
    const std::string dec = add_debt("Ayşe Kaya", "12.12.2024", 100);
    // A debt without a date comes after all dated ones, so the payment runs out before reaching
    // it.
    const std::string undated = add_debt("Ayşe Kaya", "", 100);
    const auto result = pay(150);
    // Compared as text, "05.01.2025" would come before "12.12.2024"; the calendar puts December
    // first. Of the 150, December takes 100 and closes, and January takes the remaining 50.
    EXPECT_EQ(result.changed, (std::vector<std::string>{dec, jan}));
    EXPECT_TRUE(closed(dec));
    EXPECT_DOUBLE_EQ(paid(jan), 50);
    EXPECT_FALSE(closed(jan));
    EXPECT_DOUBLE_EQ(paid(undated), 0);
    EXPECT_EQ(m->debts.find_by_id(dec)->text("payment_date"), Date::today().format("%d.%m.%Y"));
    // A debt that is only partly paid gets no payment date.
    EXPECT_EQ(m->debts.find_by_id(jan)->text("payment_date"), "");

    const auto movement = movements();
    ASSERT_EQ(movement.size(), 1u);
    EXPECT_EQ(movement[0].text("transaction_type"), "Income");
    EXPECT_EQ(movement[0].text("description"), "Ödeme");
    EXPECT_EQ(movement[0].text("id"), result.transaction_id);
    const Rows lines = rows("customer_history_events");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].get("credit_original").to_number().value(), 150);
    EXPECT_DOUBLE_EQ(lines[0].get("debt_original").to_number().value(), 0);
    EXPECT_EQ(lines[0].get("description").to_text(), "cash - Nakit - Kasa");
    // The account line points to the cash movement, not to a debt, since one payment can cover
    // several debts.
    EXPECT_EQ(lines[0].get("related_id").to_text(), result.transaction_id);
}

TEST_F(QuickPaymentTest, OpenTotalTolerance) {
    add_debt("Ayşe Kaya", "01.01.2025", 60);
    add_debt("Ayşe Kaya", "02.01.2025", 40);
    // 60 + 40 = 100 is open. An amount of 100.02 is over by more than a cent and is refused before
    // a movement is booked; 100.005 below is within the tolerance.
    EXPECT_EQ(refusal(100.02), QuickPaymentRefused::Reason::exceeds_open_total);
    EXPECT_EQ(count("financial_transactions"), 0);
    const auto result = pay(100.005);
    EXPECT_EQ(result.changed.size(), 2u);
    for (const auto& id : result.changed) EXPECT_TRUE(closed(id));
    // The movement keeps the amount as paid, including the 0.005 that no debt could take up.
    EXPECT_NEAR(movements()[0].get("original_amount").to_number().value_or(0), 100.005, 1e-9);
}

TEST_F(QuickPaymentTest, ARecordWithinACentOfItsTotalCloses) {
    const std::string id = add_debt("Ayşe Kaya", "01.01.2025", 100);
    // This leaves 0.005 open, less than a cent, and the debt counts as paid.
    pay(99.995);
    EXPECT_TRUE(closed(id));
}

TEST_F(QuickPaymentTest, OnlyThePersonsOpenMoneyDebtsInThePaymentCurrencyTakePart) {
    const std::string usd = add_debt("Ayşe Kaya", "01.01.2024", 100, 0, "USD");
    const std::string goods = add_debt("Ayşe Kaya", "01.01.2024", 100, 0, "TRY", "Receivable", "Product");
    const std::string payable = add_debt("Ayşe Kaya", "01.01.2024", 100, 0, "TRY", "Payable");
    const std::string other = add_debt("Veli Can", "01.01.2024", 100);
    const std::string done = add_debt("Ayşe Kaya", "01.01.2024", 100, 100, "TRY", "Receivable", "Cash", true);
    // Older than `mine` but with nothing left to pay. It takes no share of the payment, is not
    // listed as changed and stays unmarked.
    const std::string full = add_debt("Ayşe Kaya", "02.01.2024", 100, 100);  // paid but not marked
    const std::string mine = add_debt("Ayşe Kaya", "03.01.2025", 100);
    // 100 USD never closes a TRY debt, nor the other way round.
    EXPECT_EQ(pay(100).changed, std::vector<std::string>{mine});
    // What is left open in TRY is the debt paid in full but not marked.
    EXPECT_EQ(refusal(50), QuickPaymentRefused::Reason::exceeds_open_total);
    // No EUR debt exists, which is a different reason from the TRY case above, where an unmarked
    // debt exists but has 0 left to pay.
    EXPECT_EQ(refusal(50, "EUR"), QuickPaymentRefused::Reason::no_open_debt);
    EXPECT_EQ(refusal(100.5, "USD"), QuickPaymentRefused::Reason::exceeds_open_total);
    for (const auto& id : {usd, goods, payable, other, full}) EXPECT_FALSE(closed(id)) << id;
    // The USD debt was untouched by the TRY payment and the refusals, so it can still be paid in
    // full in its own currency.
    EXPECT_EQ(pay(100, "Receivable", "USD").changed, std::vector<std::string>{usd});
}

TEST_F(QuickPaymentTest, APayableIsPaidAsAnExpenseOnTheDebitSide) {
    const std::string id = add_debt("Ayşe Kaya", "01.01.2025", 80, 0, "TRY", "Payable");
    pay(80, "Payable");
    EXPECT_TRUE(closed(id));
    EXPECT_EQ(movements()[0].text("transaction_type"), "Expense");
    // Paying out what is owed to the person goes on the debit side, while a payment received is a
    // credit.
    EXPECT_DOUBLE_EQ(rows("customer_history_events")[0].get("debt_original").to_number().value(), 80);
}

TEST_F(QuickPaymentTest, AFailureAtAnyWriteLeavesNothing) {
    add_debt("Ayşe Kaya", "01.01.2025", 60);
    add_debt("Ayşe Kaya", "02.01.2025", 40);
    const auto before = counts();
    const std::pair<const char*, const char*> writes[] = {{"financial_transactions", "INSERT"},
                                                         {"customer_history_events", "INSERT"},
                                                         {"debt_records", "UPDATE"}};
    for (const auto& [table, event] : writes) {
        // The UPDATE case is made to fail midway. Paying 100 sets the first debt to 60, which
        // passes, and the second to 40, which is below 50 and is refused. The first update must
        // then be undone as well.
        FailingWrites fail(table, event, event == std::string("UPDATE") ? "NEW.paid_amount_base < 50" : "TRUE");
        EXPECT_ANY_THROW(pay(100)) << table;
        EXPECT_EQ(counts(), before) << table;
        // A changed paid amount would not alter the number of debts, so the sum is checked
        // separately. The -1 keeps a missing sum from passing as 0.
        EXPECT_EQ(db().fetch_one("SELECT SUM(paid_amount_base) AS p FROM debt_records WHERE profile_id = %s",
                                 {profile_})->get("p").to_number().value_or(-1), 0)
            << table;
    }
}

TEST_F(QuickPaymentTest, TwoPaymentsAtOnceNeverPayTheSameDebtTwice) {
    const std::string id = add_debt("Ayşe Kaya", "01.01.2025", 100);
    // Both threads add to these counters, hence the atomics.
    std::atomic<int> booked{0}, refused{0};
    auto run = [&] {
        try {
            pay(100);
            ++booked;
        } catch (const QuickPaymentRefused&) {
            // Only a refusal is caught. Another exception leaving the thread function would end
            // the whole test program.
            ++refused;
        }
    };
    // Each payment alone covers the full debt. If both could read the open total before either
    // wrote, both would be booked, so the second has to see the result of the first.
    std::thread a(run), b(run);
    a.join();
    b.join();
    EXPECT_EQ(booked.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_DOUBLE_EQ(paid(id), 100);
    // The refused payment left no cash movement behind.
    EXPECT_EQ(count("financial_transactions"), 1);
}

}  // namespace
}  // namespace varnek::crm::test
