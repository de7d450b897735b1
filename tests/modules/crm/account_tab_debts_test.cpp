// Debt records added from the older account tab and payment breakdowns
// settled there: the rows they write, their refusals, all-or-nothing on a
// failed write, and two settlements at once.

#include <gtest/gtest.h>

#include <thread>

#include "core/datetime.h"
#include "modules/crm/account_tab_debts.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// Runs add_account_tab_debt and settle_account_tab_breakdown on a profile database, then reads the
// debt, money, stock and history rows back to check them. Entries come from small builders, and
// both calls get their managers through books(). Debts to be settled are seeded with open_debt,
// which goes through the debt manager alone, so no money or history row from the seeding blurs the
// later checks. Refusals and failed writes follow one pattern: take counts(), make the call fail,
// and expect the same counts() afterwards.
class AccountTabDebtsTest : public PostingTest {
protected:
    // The managers are matched to AccountTabBooks by position, so their order here has to follow
    // that type's declaration.
    AccountTabBooks books() {
        return AccountTabBooks{*data_,           m->debts,         m->history,       m->currency,
                               m->cash_accounts, m->card_accounts, m->cash_managers, m->card_managers,
                               m->products,      m->stock,         m->barcode_history};
    }
    // cash_switch is separate from the entry's own affect_cash. Money moves only when both are on,
    // and the tests turn them off one at a time.
    AddedDebtRecord add(const std::string& record_type, const Map& entry, bool cash_switch = true,
                        const std::string& person = "Ayşe Kaya") {
        return add_account_tab_debt(books(), {record_type, person, entry, cash_switch, "Borç"});
    }
    Map cash_entry(double amount, const std::string& currency = "USD", bool affect = true) {
        return Map{{"transaction_date", "05.03.2026"}, {"due_date", ""},       {"description", ""},
                   {"debt_type", "Cash"},              {"amount", amount},     {"currency", currency},
                   {"source_type", "cash"},            {"source_id", cash_id}, {"affect_cash", affect}};
    }
    // The entry carries no price. Its value has to come from the product's definition, so 2
    // "Bilezik" at 1500 are expected to be worth 3000.
    Map goods_entry(double quantity, const std::string& product = "Bilezik", bool affect = true) {
        return Map{{"transaction_date", "05.03.2026"}, {"due_date", "04.04.2026"}, {"description", "Emanet"},
                   {"debt_type", "Product"},           {"product_type", product},  {"quantity", quantity},
                   {"depot_name", "Merkez"},           {"affect_stock", affect}};
    }
    // Gives the cash account a balance to pay out from. The base amount equals the original
    // whatever the currency, so 100 USD also counts as 100 in base.
    void cash_in(double amount, const std::string& currency = "USD") {
        m->cash_managers.at(cash_id)->add_item(db::records::FinancialTransaction().make(
            {{"transaction_date", "01.03.2026"}, {"transaction_type", "Income"}, {"original_amount", amount},
             {"currency", currency}, {"base_amount", amount}}));
    }
    // The open amount is the whole total, with the base total set to the same figure even for a
    // USD debt. Dates are day first, as in "15.01.2026", and an empty date is allowed.
    std::string open_debt(double total, const std::string& date, const std::string& record_type = "Receivable",
                          const std::string& currency = "TRY", const std::string& debt_type = "Cash") {
        db::Record r = db::records::DebtRecord().make({{"record_type", record_type},
                                                      {"person_full_name", "Ayşe Kaya"},
                                                      {"transaction_date", date},
                                                      {"debt_type", debt_type},
                                                      {"original_amount", total},
                                                      {"currency", currency},
                                                      {"total_amount_base", total}});
        m->debts.add_item(r);
        return r.text("id");
    }
    // The lookup is dereferenced unchecked, so the id must belong to a stored debt, such as one
    // returned by open_debt.
    double paid(const std::string& id) { return m->debts.find_by_id(id)->get("paid_amount_base").to_number().value(); }
    bool closed(const std::string& id) { return m->debts.find_by_id(id)->get("is_paid").truthy(); }
    // The dialog's currency is fixed at TRY, so a debt opened in another currency should stay
    // untouched by settlements made through this helper.
    BreakdownSettled settle(const List& parts, const std::string& record_type = "Receivable", bool cash_switch = true) {
        return settle_account_tab_breakdown(books(), {record_type, "Ayşe Kaya", parts, "TRY", cash_switch});
    }
    // The same amount goes under four keys, so no conversion enters the expected figures. Any kind
    // other than "cash" gets the bank label.
    static Map money_part(const std::string& kind, const std::string& account, double amount,
                          const std::string& currency = "TRY") {
        return Map{{"method_type", kind}, {"account_id", account}, {"account_name", kind == "cash" ? "Kasa" : "Banka"},
                   {"amount", amount},    {"total_val", amount},   {"currency", currency},
                   {"amount_base", amount}, {"base_amount", amount}};
    }
    // For goods, account_id holds the product name rather than an account. The value is quantity
    // times unit price, so 2 pieces count as 3000 at the default 1500, whatever the pieces weigh.
    static Map goods_part(double quantity, const List& pieces, double unit_price = 1500) {
        return Map{{"method_type", "product"}, {"account_id", "Bilezik"},       {"product_name", "Bilezik"},
                   {"amount", quantity},       {"quantity", quantity},          {"unit_price", unit_price},
                   {"currency", "TRY"},        {"total_val", quantity * unit_price},
                   {"amount_base", quantity * unit_price}, {"depot_name", "Merkez"}, {"gold_details", pieces}};
    }
};

// The account is seeded with exactly the 100 USD that is lent. This shows that a payout may use up
// the full balance, and it leaves 0 for the refusal at the end.
TEST_F(AccountTabDebtsTest, AMoneyReceivableHandsOverTheBalanceItChecksAndWritesItsThreeRows) {
    cash_in(100);
    const AddedDebtRecord added = add("Receivable", cash_entry(100));
    EXPECT_TRUE(added.cash_effect);
    // Filtered by the debt's id because the seeding income row lies in the same table and would
    // otherwise be counted too.
    const Rows money = db().fetch_all(
        "SELECT * FROM financial_transactions WHERE profile_id = %s AND related_record_id = %s", {profile_, added.debt_id});
    ASSERT_EQ(money.size(), 1u);
    const Row& out = money[0];
    EXPECT_EQ(out.get("transaction_type").to_text(), "Expense");
    // The amount stays positive for money going out; the direction is carried by the transaction
    // type alone.
    EXPECT_EQ(out.get("amount").to_number(), 100);
    EXPECT_EQ(out.get("currency").to_text(), "USD");
    EXPECT_EQ(out.get("description").to_text(), "Ayşe Kaya kişisine borç verildi.");
    EXPECT_EQ(out.get("related_record_id").to_text(), added.debt_id);
    const auto debt = m->debts.find_by_id(added.debt_id);
    ASSERT_TRUE(debt);
    EXPECT_EQ(debt->text("debt_type"), "Cash");
    EXPECT_EQ(debt->get("total_amount_base").to_number(), 100);
    EXPECT_EQ(debt->text("due_date"), "");
    const Rows lines = rows("customer_history_events");
    ASSERT_EQ(lines.size(), 1u);
    // Lending to a person goes on the debt side of their account line and leaves the credit side
    // at 0. A payable does the reverse.
    EXPECT_EQ(lines[0].get("debt_original").to_number(), 100);
    EXPECT_EQ(lines[0].get("credit_original").to_number(), 0);
    EXPECT_EQ(lines[0].get("related_id").to_text(), added.debt_id);
    EXPECT_EQ(lines[0].get("description").to_text(), "Receivable kaydı oluşturuldu.");
    // The chosen day at the time of day of the writing.
    const std::string when = lines[0].get("event_date").to_text();
    EXPECT_EQ(when.substr(0, 10), "2026-03-05");
    EXPECT_NE(when.substr(11), "00:00:00");

    // Now the account holds nothing in USD: the next one is refused.
    const auto before = counts();
    try {
        add("Receivable", cash_entry(0.5));
        // FAIL() records the failure and returns from the test without throwing, so the catch
        // below sees only a refusal raised by add.
        FAIL() << "not refused";
    } catch (const AccountTabRefused& r) {
        EXPECT_EQ(r.title, "Uyarı");
        EXPECT_EQ(std::string(r.what()), "'Kasa' - Yetersiz Bakiye! Kasa işlemi yapılamadı.");
    }
    EXPECT_EQ(counts(), before);
}

// Borrowed money comes in, so no balance has to be seeded first. The entry's description is
// appended in brackets to the generated text.
TEST_F(AccountTabDebtsTest, APayableTakesTheMoneyInAndTheCashSwitchOrAMissingLedgerDecide) {
    Map entry = cash_entry(70, "TRY");
    entry.set("description", "Avans");
    add("Payable", entry);
    Rows money = rows("financial_transactions");
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].get("transaction_type").to_text(), "Income");
    EXPECT_EQ(money[0].get("description").to_text(), "Ayşe Kaya kişisinden borç alındı. (Avans)");
    EXPECT_EQ(rows("customer_history_events")[0].get("credit_original").to_number(), 70);

    // The switch off: the record and its line only.
    EXPECT_FALSE(add("Payable", cash_entry(5, "TRY"), false).cash_effect);
    EXPECT_FALSE(add("Payable", cash_entry(5, "TRY", false)).cash_effect);
    EXPECT_EQ(rows("financial_transactions").size(), 1u);
    EXPECT_EQ(rows("debt_records").size(), 3u);

    // An account that cannot be found is refused under the title "Hata", while a short balance in
    // the test above comes under "Uyarı". Both raise AccountTabRefused, so the title tells them
    // apart.
    Map elsewhere = cash_entry(5, "TRY");
    elsewhere.set("source_id", "no-such-account");
    const auto before = counts();
    try {
        add("Payable", elsewhere);
        FAIL() << "not refused";
    } catch (const AccountTabRefused& r) {
        EXPECT_EQ(r.title, "Hata");
        EXPECT_EQ(std::string(r.what()), "Seçilen kasa/hesap bulunamadı.");
    }
    EXPECT_EQ(counts(), before);
}

// Stock starts at 1.5, so lending 2 is refused. The message names the depot and the quantity it
// holds.
TEST_F(AccountTabDebtsTest, GoodsRecordsMoveStockAtThePurchasePriceOrAreRefusedForTooLittle) {
    m->stock.add_or_update_stock("Bilezik", 1.5, 1500, "Merkez");
    const auto before = counts();
    EXPECT_EQ(error_of([&] { add("Receivable", goods_entry(2)); }), "Yetersiz Stok! 'Merkez' deposunda 1.5 var.");
    EXPECT_EQ(counts(), before);

    // Without the stock effect nothing is checked.
    const AddedDebtRecord plain = add("Receivable", goods_entry(2, "Bilezik", false));
    const auto debt = m->debts.find_by_id(plain.debt_id);
    // A goods record has no money amount of its own: the original stays 0 and the value sits in
    // the base total, 2 × 1500 = 3000. Its history line names the product where a currency would
    // stand.
    EXPECT_EQ(debt->get("original_amount").to_number(), 0);
    EXPECT_EQ(debt->text("currency"), "EUR");
    EXPECT_EQ(debt->get("total_amount_base").to_number(), 3000);
    EXPECT_EQ(debt->text("due_date"), "04.04.2026");
    const Rows lines = rows("customer_history_events");
    EXPECT_EQ(lines.back().get("currency").to_text(), "Bilezik");
    EXPECT_EQ(lines.back().get("debt_original").to_number(), 0);

    // The record without the stock effect left the 1.5 alone, so lending 1 and then taking in 4
    // gives 1.5 − 1 + 4 = 4.5.
    add("Receivable", goods_entry(1));
    add("Payable", goods_entry(4));
    const auto held = m->stock.get_stock_by_type_and_depot("Bilezik", "Merkez");
    EXPECT_DOUBLE_EQ(held->get("quantity").to_number().value(), 4.5);
    // An undefined product comes in at 0 and has no value.
    const AddedDebtRecord unknown = add("Payable", goods_entry(3, "Yüzük"));
    EXPECT_EQ(m->debts.find_by_id(unknown.debt_id)->get("total_amount_base").to_number(), 0);
    EXPECT_EQ(m->stock.get_stock_by_type_and_depot("Yüzük", "Merkez")->get("quantity").to_number(), 3);

    // A depot that does not exist fails the whole record.
    Map nowhere = goods_entry(1);
    nowhere.set("depot_name", "Yok");
    const auto before_nowhere = counts();
    EXPECT_NE(error_of([&] { add("Payable", nowhere); }), "");
    EXPECT_EQ(counts(), before_nowhere);
}

// A debt for the person "N/A" is still stored but gets no history line. The rest fails one table
// at a time and expects every earlier write of the same record to be undone.
TEST_F(AccountTabDebtsTest, NoAccountLineForNAAndAFailedWriteLeavesNothing) {
    add("Receivable", cash_entry(10, "TRY", false), true, "N/A");
    EXPECT_EQ(rows("debt_records").size(), 1u);
    EXPECT_TRUE(rows("customer_history_events").empty());

    // With 500 TRY on hand, lending 10 passes the balance check, so the error expected below comes
    // from the blocked insert and not from a shortfall.
    cash_in(500, "TRY");
    // Each write of a money record, then of a goods record, fails in turn.
    for (const char* table : {"financial_transactions", "debt_records", "customer_history_events"}) {
        const auto before = counts();
        // The guard lasts for one pass of the loop, so only the named table refuses its insert
        // while the others still accept theirs.
        FailingWrites fail(table, "INSERT");
        EXPECT_NE(error_of([&] { add("Receivable", cash_entry(10, "TRY")); }), "") << table;
        EXPECT_EQ(counts(), before) << table;
    }
    // A payable brings goods in, so no stock is needed beforehand. As each failed pass leaves
    // nothing behind, the next one again has to insert its stock row.
    for (const char* table : {"stock_items", "debt_records", "customer_history_events"}) {
        const auto before = counts();
        FailingWrites fail(table, "INSERT");
        EXPECT_NE(error_of([&] { add("Payable", goods_entry(1)); }), "") << table;
        EXPECT_EQ(counts(), before) << table;
    }
}

TEST_F(AccountTabDebtsTest, ACollectionPaysOldestFirstByCalendarDateInTheDialogsCurrency) {
    // The later debt is stored first, and as plain text "02.03.2026" would also sort before
    // "15.01.2026". Only a comparison by calendar date pays the January debt first.
    const std::string later = open_debt(600, "02.03.2026");
    const std::string older = open_debt(600, "15.01.2026");
    const std::string undated = open_debt(50, "");
    // These three differ from the collected debts in currency, debt type or record type. They are
    // dated earliest on purpose: if one were let in, it would be paid first and the amounts below
    // would change.
    const std::string dollars = open_debt(600, "01.01.2026", "Receivable", "USD");
    const std::string goods = open_debt(600, "01.01.2026", "Receivable", "TRY", "Product");
    const std::string payable = open_debt(600, "01.01.2026", "Payable");
    // The "On Credit" part brings in no money, so the total is 1000 and not 1400. The oldest debt
    // takes 600 and the next gets the remaining 400, which leaves nothing for the undated one.
    const BreakdownSettled s = settle({money_part("cash", cash_id, 1000), Map{{"method_type", "On Credit"},
                                                                             {"amount_base", 400}}});
    EXPECT_TRUE(s.did_cash_transaction);
    EXPECT_EQ(s.total, 1000);
    // The changed ids come in the order of payment, and a debt paid only in part is listed as
    // well.
    EXPECT_EQ(s.changed, (std::vector<std::string>{older, later}));
    EXPECT_TRUE(closed(older));
    EXPECT_EQ(m->debts.find_by_id(older)->text("payment_date"), Date::today().format("%d.%m.%Y"));
    EXPECT_EQ(paid(later), 400);
    EXPECT_FALSE(closed(later));
    for (const std::string& id : {undated, dollars, goods, payable}) EXPECT_EQ(paid(id), 0) << id;

    const Rows money = rows("financial_transactions");
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].get("transaction_type").to_text(), "Income");
    EXPECT_EQ(money[0].get("description").to_text(), "Ayşe Kaya - Tahsilat (Kasa)");
    const Rows lines = rows("customer_history_events");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get("event_type").to_text(), "Tahsilat");
    EXPECT_EQ(lines[0].get("credit_original").to_number(), 1000);
    // The history line points to the money row it describes, not to one of the debts, since a
    // single payment can cover several.
    EXPECT_EQ(lines[0].get("related_id").to_text(), money[0].get("id").to_text());
}

TEST_F(AccountTabDebtsTest, OnlyBookedPartsSettleAndAPartWithoutLedgerFailsTheWhole) {
    const std::string debt = open_debt(500, "01.03.2026", "Payable");
    // The switch off: a card part moves nothing and settles nothing.
    const BreakdownSettled off = settle({money_part("card", card_id, 200)}, "Payable", false);
    EXPECT_FALSE(off.did_cash_transaction);
    EXPECT_EQ(off.total, 0);
    EXPECT_EQ(paid(debt), 0);
    EXPECT_TRUE(rows("financial_transactions").empty());
    EXPECT_TRUE(rows("customer_history_events").empty());

    const auto before = counts();
    EXPECT_NE(error_of([&] {
                  // The valid card part stands before the one with the unknown account, so a
                  // booking made for the first must not survive the failure of the second.
                  settle({money_part("card", card_id, 100), money_part("cash", "gone", 100)}, "Payable");
              }),
              "");
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(paid(debt), 0);

    // Beyond what is open the excess stays unapplied.
    settle({money_part("card", card_id, 520)}, "Payable");
    EXPECT_EQ(paid(debt), 500);
    EXPECT_TRUE(closed(debt));
    EXPECT_EQ(rows("financial_transactions")[0].get("transaction_type").to_text(), "Expense");
    EXPECT_EQ(rows("customer_history_events")[0].get("debt_original").to_number(), 520);
}

TEST_F(AccountTabDebtsTest, GoldPiecesComeInWithTheirHistoryAndGoOutByBarcode) {
    const std::string debt = open_debt(5000, "01.03.2026");
    // The codes and weights are deliberately untidy: " B-1 " must be stored trimmed, and "9,5"
    // with a comma must read as 9.5, so that 10.5 + 9.5 gives the 20.000 gr in the description.
    settle({goods_part(2, List{Map{{"barcode", " B-1 "}, {"gram", 10.5}, {"karat", "22"}},
                               Map{{"barcode", "B-2"}, {"gram", "9,5"}, {"karat", "22"}}})});
    const Rows stock = rows("stock_items", "unique_barcode");
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(stock[0].get("unique_barcode").to_text(), "B-1");
    EXPECT_EQ(stock[0].get("purchase_price_base").to_number(), 1500);
    const Rows history = db().fetch_all("SELECT * FROM barcode_history WHERE profile_id = %s ORDER BY barcode",
                                        {profile_});
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(paid(debt), 3000);
    const Rows lines = rows("customer_history_events");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get("event_type").to_text(), "Tahsilat (Ürünle)");
    EXPECT_EQ(lines[0].get("description").to_text(), "2.0 Bilezik (Merkez) karşılığı işlem. 20.000 gr.");
    EXPECT_EQ(lines[0].get("credit_original").to_number(), 3000);

    // A piece without a code or weight fails the whole breakdown.
    const auto before = counts();
    EXPECT_EQ(error_of([&] {
                  // A valid cash part leads the breakdown, so the refusal of the piece must also
                  // leave no money row for the 10.
                  settle({money_part("cash", cash_id, 10),
                          goods_part(1, List{Map{{"barcode", ""}, {"gram", 3}}})});
              }),
              std::string(PIECE_NEEDS_BARCODE_AND_GRAM) + "Bilezik");
    EXPECT_EQ(error_of([&] { settle({goods_part(1, List{Map{{"barcode", "B-9"}, {"gram", 0}}})}); }),
              std::string(PIECE_NEEDS_BARCODE_AND_GRAM) + "Bilezik");
    EXPECT_EQ(counts(), before);

    // Paying out: the pieces by barcode, sold to the person.
    const std::string payable = open_debt(1500, "01.03.2026", "Payable");
    // Piece B-2 pays off the 1500 payable at 1 × 1500. It leaves stock, so only B-1 remains, but
    // its barcode history stays and is marked as sold.
    settle({goods_part(1, List{Map{{"barcode", "B-2"}, {"gram", 9.5}}})}, "Payable");
    EXPECT_EQ(rows("stock_items").size(), 1u);
    EXPECT_TRUE(closed(payable));
    const auto sold = db().fetch_one("SELECT is_sold FROM barcode_history WHERE profile_id = %s AND barcode = 'B-2'",
                                     {profile_});
    EXPECT_TRUE(sold->get("is_sold").truthy());
    // More than the depot holds fails, as does a code not in stock.
    const auto before_out = counts();
    EXPECT_NE(error_of([&] { settle({goods_part(5, List{})}, "Payable"); }), "");
    EXPECT_NE(error_of([&] { settle({goods_part(1, List{Map{{"barcode", "B-7"}, {"gram", 1}}})}, "Payable"); }),
              "");
    EXPECT_EQ(counts(), before_out);
}

// One breakdown with a cash part and a gold piece writes to all five tables listed. The debt row
// already exists, so its failure has to be set on UPDATE instead of INSERT.
TEST_F(AccountTabDebtsTest, AFailedWriteAnywhereLeavesNothing) {
    const std::string debt = open_debt(500, "01.03.2026");
    for (const auto& [table, event] : std::vector<std::pair<const char*, const char*>>{
             {"financial_transactions", "INSERT"}, {"customer_history_events", "INSERT"},
             {"stock_items", "INSERT"}, {"barcode_history", "INSERT"}, {"debt_records", "UPDATE"}}) {
        const auto before = counts();
        FailingWrites fail(table, event);
        EXPECT_NE(error_of([&] {
                      settle({money_part("cash", cash_id, 100),
                              goods_part(1, List{Map{{"barcode", "N-1"}, {"gram", 4}}})});
                  }),
                  "")
            << table;
        EXPECT_EQ(counts(), before) << table;
        // Checked apart from counts(), because a payment changes an existing debt row and adds
        // none.
        EXPECT_EQ(paid(debt), 0) << table;
    }
}

// Both threads offer 100 for the same debt of 100, one in cash and one by card. Whichever comes
// second has to see the debt as already paid.
TEST_F(AccountTabDebtsTest, TwoSettlementsAtOnceNeverPayTheSameDebtTwice) {
    const std::string debt = open_debt(100, "01.03.2026");
    // Each thread fills its own slot, and the slots are read only after both joins, so no lock is
    // needed here.
    std::vector<std::string> changed[2];
    std::thread a([&] { changed[0] = settle({money_part("cash", cash_id, 100)}).changed; });
    std::thread b([&] { changed[1] = settle({money_part("card", card_id, 100)}).changed; });
    a.join();
    b.join();
    // Either thread may win, so the test looks at the sum: one settlement lists the debt and the
    // other lists nothing.
    EXPECT_EQ(changed[0].size() + changed[1].size(), 1u);
    EXPECT_EQ(paid(debt), 100);
    EXPECT_TRUE(closed(debt));
}

}  // namespace
}  // namespace varnek::crm::test
