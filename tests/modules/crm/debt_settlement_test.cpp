// Settling one debt over the real managers: in money by cash and card
// parts, in goods by pieces or an unbarcoded quantity, the refusals that
// write nothing, a failure forced at each write, and two settlements of
// one debt at once. Also the correction and deletion of a record.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/debt_settlement.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// Fixture that stores debts made from field maps and bundles the managers inherited from
// PostingTest for the settlement functions. A test makes a debt with add_debt, settles it through
// books() for money or goods() for goods, then looks the debt up again and reads the rows written
// beside it, so the checks rest on the effects of a settlement and not only on what it returns.
// Since refusal turns an exception into text, a case can expect a refusal and still go on to
// compare the row counts.
class SettlementTest : public PostingTest {
protected:
    // The given fields are laid over the defaults before the record is made, so a test names only
    // what differs from an unpaid cash receivable in TRY. No amount is among the defaults: a test
    // that leaves out total_amount_base gets a debt without a value, which the goods tests rely
    // on. The id is read from the made record, as no test passes one in.
    std::string add_debt(Map fields) {
        Map base{{"record_type", "Receivable"}, {"person_full_name", "Ayşe Kaya"},
                 {"transaction_date", "01.03.2026"}, {"debt_type", "Cash"}, {"currency", "TRY"}};
        for (const auto& [k, v] : fields) base.set(k, v);
        db::Record r = db::records::DebtRecord().make(base);
        m->debts.add_item(r);
        return r.text("id");
    }
    // A payment part as the settlement takes it. The amount is in the part's own currency, and
    // counted is what it is worth in the base currency, by default the same number. part("cash",
    // id, 100, "USD", 3400.004) carries 100 as its amount and 3400.004 as its base value.
    static Map part(const std::string& method, const std::string& account, double amount,
                    const std::string& currency = "TRY", std::optional<double> counted = std::nullopt) {
        // The base value is stored under both amount_base and base_amount, and the amount under
        // both total_val and amount. Keep the pairs equal, or the outcome would hang on which key
        // is read.
        const double base = counted.value_or(amount);
        return Map{{"method_type", method}, {"account_id", account}, {"total_val", amount}, {"amount", amount},
                   {"currency", currency},  {"amount_base", base},   {"base_amount", base}};
    }
    // Filled by position, so the order here must follow that of SettlementBooks.
    SettlementBooks books() {
        return {*data_, m->debts, m->history, m->currency, m->cash_managers, m->card_managers};
    }
    // Filled by position like books(), with stock, products and barcode history in place of the
    // cash and card managers.
    GoodsBooks goods() {
        return {*data_, m->debts, m->history, m->currency, m->stock, m->products, m->barcode_history};
    }
    // Looks the record up at each call, so a test sees the state after the settlement. The result
    // is dereferenced directly, hence the id must be that of a stored debt.
    db::Record debt(const std::string& id) { return *m->debts.find_by_id(id); }
    // A field without a number reads as -1. No expected amount in these tests is negative, so a
    // missing value fails the comparison and cannot pass for 0.
    double num(const std::string& id, const char* field) { return debt(id).get(field).to_number().value_or(-1); }
    // The text of what a settlement raised, "" when it went through.
    template <typename F>
    static std::string refusal(F&& f) {
        // Catches std::exception and not SettlementRefused alone, so errors raised below the
        // settlement, such as a stock shortfall, come back as text as well.
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // Runs the settlement twice at once: one books, the other finds the
    // debt closed.
    template <typename F>
    static void race(F&& settle) {
        // Both threads write these counters, hence atomic.
        std::atomic<int> booked{0}, closed{0};
        auto run = [&] {
            try {
                // Booked counts only a settlement that returned, as the increment comes after the
                // call.
                settle();
                ++booked;
            } catch (const SettlementRefused& e) {
                // A refusal with another text counts on neither side, so the totals below come out
                // short and the test fails. An exception of another type is not caught here and
                // would end the process from inside the thread.
                if (std::string(e.what()) == DEBT_ALREADY_CLOSED) ++closed;
            }
        };
        // Which thread wins is left open; only the totals are checked. Both must be joined before
        // this function returns, as they use the counters and settle by reference.
        std::thread a(run), b(run);
        a.join();
        b.join();
        EXPECT_EQ(booked.load(), 1);
        EXPECT_EQ(closed.load(), 1);
    }
    // The weight is in grams and the karat is fixed, since no case here turns on it.
    static Map piece(const std::string& barcode, double gram) {
        return Map{{"barcode", barcode}, {"gram", gram}, {"karat", "22"}};
    }
};

// ---- money --------------------------------------------------------------------

TEST_F(SettlementTest, CashAndCardPartsCollectAReceivableAndCloseIt) {
    // With 40 of 100 already paid, 60 is left, which the parts of 35 and 25 meet exactly.
    const std::string id = add_debt({{"total_amount_base", 100.0}, {"original_amount", 100.0},
                                     {"paid_amount_base", 40.0}, {"description", "Bilezik kalanı"}});
    const auto result = settle_money_debt(books(), id, List{part("cash", cash_id, 35), part("card", card_id, 25)},
                                          "TRY", true);
    // The result counts this settlement alone, 35 + 25 = 60, while the debt's paid amount is the
    // running total, 40 + 60 = 100.
    EXPECT_DOUBLE_EQ(result.total_paid_base, 60);
    EXPECT_DOUBLE_EQ(num(id, "paid_amount_base"), 100);
    EXPECT_TRUE(debt(id).get("is_paid").truthy());
    EXPECT_EQ(debt(id).text("payment_date"), Date::today().format("%d.%m.%Y"));

    // A part goes to the manager its method_type names, under its own account: one row in the cash
    // account and one in the card account.
    const auto cash_rows = m->cash_managers.at(cash_id)->get_all();
    const auto card_rows = m->card_managers.at(card_id)->get_all();
    ASSERT_EQ(cash_rows.size(), 1u);
    ASSERT_EQ(card_rows.size(), 1u);
    EXPECT_EQ(cash_rows[0].text("transaction_type"), "Income");
    // The money row puts the person and the kind of payment before the debt's description. The
    // account line, checked further down, carries the description alone, because it has columns of
    // its own for the other two.
    EXPECT_EQ(cash_rows[0].text("description"), "Ayşe Kaya - Tahsilat (Bilezik kalanı)");
    EXPECT_EQ(cash_rows[0].text("related_id"), id);
    // Sorting by credit puts the cash line (35) before the card line (25), which the index checks
    // below depend on.
    const Rows lines = rows("customer_history_events", "credit_original DESC");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].get("event_type").to_text(), "Tahsilat");
    // The links form a chain: the account line points to its money row, and the money row points
    // to the debt.
    EXPECT_EQ(lines[0].get("related_id").to_text(), cash_rows[0].text("id"));
    EXPECT_EQ(lines[1].get("related_id").to_text(), card_rows[0].text("id"));
    EXPECT_EQ(lines[0].get("description").to_text(), "Bilezik kalanı");
}

TEST_F(SettlementTest, APayableInAnotherCurrencyPaysOutAndCountsItsConvertedValue) {
    const std::string id = add_debt({{"record_type", "Payable"}, {"total_amount_base", 3400.0}});
    // The part is worth 0.004 more than the 3400 that is left. Such a small excess is accepted,
    // and the paid amount stops at the total, 3400, not 3400.004. An excess of 50 is refused in
    // RefusedPaymentsWriteNothing.
    settle_money_debt(books(), id, List{part("cash", cash_id, 100, "USD", 3400.004)}, "TRY", true);
    EXPECT_DOUBLE_EQ(num(id, "paid_amount_base"), 3400);
    const auto movement = m->cash_managers.at(cash_id)->get_all().at(0);
    // A payable turns the direction round: the money leaves the account as an Expense, in the
    // currency it was paid in.
    EXPECT_EQ(movement.text("transaction_type"), "Expense");
    EXPECT_EQ(movement.text("currency"), "USD");
    // This debt has no description, so a fixed text takes its place, both here and on the account
    // line.
    EXPECT_EQ(movement.text("description"), "Ayşe Kaya - Ödeme (Borç kapatma)");
    const Row line = rows("customer_history_events").at(0);
    EXPECT_EQ(line.get("event_type").to_text(), "Ödeme");
    EXPECT_EQ(line.get("description").to_text(), "Borç kapatma");
    // The account line records the 100 USD that was handed over, not its converted value of 3400,
    // and on the debt side because the record is a payable.
    EXPECT_DOUBLE_EQ(line.get("debt_original").to_number().value(), 100);
    EXPECT_EQ(line.get("currency").to_text(), "USD");
}

TEST_F(SettlementTest, WithoutTheCashSwitchOnlyTheAccountLinesAreWritten) {
    const std::string id = add_debt({{"total_amount_base", 50.0}});
    // With the last argument false no money row is written and the account is not looked up. The
    // same unknown account on a card part is refused when the switch is true.
    settle_money_debt(books(), id, List{part("cash", "no-such-account", 50)}, "TRY", false);
    EXPECT_TRUE(debt(id).get("is_paid").truthy());
    EXPECT_EQ(count("financial_transactions"), 0);
    const Row line = rows("customer_history_events").at(0);
    // There is no money row for the line to point to, and the debt's id is not put in its place.
    EXPECT_TRUE(line.get("related_id").is_null());
}

TEST_F(SettlementTest, RefusedPaymentsWriteNothing) {
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    // Taken after the debt is stored, so the debt belongs to the baseline and any further row
    // shows as a difference.
    const auto before = counts();
    // In the two mixed cases a valid cash part of 60 comes first, which shows that one bad part
    // refuses the whole payment and the good part is not booked on its own. A part on credit is
    // refused even at amount 0. In the last case 150 is offered for a debt of 100, and the message
    // ends with what is left, "100".
    const struct {
        List parts;
        std::string text;
    } cases[] = {
        {List{}, NO_VALID_PAYMENT},
        {List{part("cash", cash_id, 0), part("card", card_id, -5)}, NO_VALID_PAYMENT},
        {List{part("cash", cash_id, 60), part("Product", "", 40)}, ONLY_CASH_OR_CARD},
        {List{part("cash", cash_id, 60), part("On Credit", "", 0)}, CREDIT_PART_REFUSED},
        {List{part("card", "no-such-account", 100)}, SETTLEMENT_ACCOUNT_NOT_FOUND},
        {List{part("cash", cash_id, 150)}, std::string(PAYMENT_ABOVE_REMAINDER) + "100"},
    };
    // The cases share one debt, which works only because a refusal leaves it open and unpaid for
    // the next.
    for (const auto& c : cases) {
        EXPECT_EQ(refusal([&] { settle_money_debt(books(), id, c.parts, "TRY", true); }), c.text);
        EXPECT_EQ(counts(), before) << c.text;
        EXPECT_DOUBLE_EQ(num(id, "paid_amount_base"), 0);
    }
}

TEST_F(SettlementTest, AClosedOrNearlyClosedDebtIsRefusedAsClosed) {
    const std::string paid = add_debt({{"total_amount_base", 100.0}, {"paid_amount_base", 100.0}, {"is_paid", true}});
    // Here is_paid is not set, but only 100 - 99.9995 = 0.0005 is left, which is too little to
    // count as open.
    const std::string nearly = add_debt({{"total_amount_base", 100.0}, {"paid_amount_base", 99.9995}});
    for (const std::string& id : {paid, nearly}) {
        // A try block of its own in place of refusal(), because the title of the exception is
        // checked along with its text.
        try {
            settle_money_debt(books(), id, List{part("cash", cash_id, 1)}, "TRY", true);
            ADD_FAILURE() << "settled";
        } catch (const SettlementRefused& e) {
            EXPECT_STREQ(e.what(), DEBT_ALREADY_CLOSED);
            EXPECT_EQ(e.title, "Bilgi");
        }
    }
    EXPECT_EQ(count("financial_transactions"), 0);
}

TEST_F(SettlementTest, AGoodsDebtByItsMoneyEquivalentClosesInFull) {
    // One debt without a value and one worth 300, for the same two pieces, so that equal payments
    // show how the value steers the booked amount.
    const std::string unvalued = add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"},
                                           {"product_quantity", 2.0}});
    const std::string valued = add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"},
                                         {"product_quantity", 2.0}, {"total_amount_base", 300.0}});
    settle_goods_debt_by_money(books(), unvalued, List{part("cash", cash_id, 250)}, "TRY", true);
    settle_goods_debt_by_money(books(), valued, List{part("cash", cash_id, 250)}, "TRY", true);
    // Without a value on the debt, the 250 received becomes its paid amount. With a value of 300,
    // the paid amount is set to 300 although 250 came in, since the parties take the money as
    // settling the goods in full.
    EXPECT_DOUBLE_EQ(num(unvalued, "paid_amount_base"), 250);
    EXPECT_DOUBLE_EQ(num(valued, "paid_amount_base"), 300);
    for (const std::string& id : {unvalued, valued}) {
        EXPECT_TRUE(debt(id).get("is_paid").truthy());
        // The quantity is closed along with the amount; otherwise the two pieces would still look
        // owed.
        EXPECT_DOUBLE_EQ(num(id, "paid_quantity"), 2);
    }
    EXPECT_EQ(rows("customer_history_events").at(0).get("description").to_text(),
              "Bilezik borcu nakit karşılığı ile kapatıldı.");
}

TEST_F(SettlementTest, AFailureAtAnyWriteOfAMoneySettlementLeavesNothing) {
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    const auto before = counts();
    // One entry for each table a money settlement writes to. Add an entry when a settlement starts
    // writing to another table.
    for (const auto& [table, event] : {std::pair{"financial_transactions", "INSERT"},
                                       std::pair{"customer_history_events", "INSERT"},
                                       std::pair{"debt_records", "UPDATE"}}) {
        // Local to the loop body, so a failure ends with its turn and the next table fails on its
        // own.
        FailingWrites fail(table, event);
        // Two parts mean several writes, so whichever write fails, those done before it have to be
        // rolled back for the counts to match.
        EXPECT_ANY_THROW(settle_money_debt(books(), id, List{part("cash", cash_id, 60), part("card", card_id, 40)},
                                           "TRY", true))
            << table;
        EXPECT_EQ(counts(), before) << table;
        EXPECT_DOUBLE_EQ(num(id, "paid_amount_base"), 0) << table;
    }
}

TEST_F(SettlementTest, TwoSettlementsOfOneDebtAtOnceBookItsMoneyOnce) {
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    // Both threads offer the full 100. Booked twice, it would leave two money rows for a debt of
    // 100.
    race([&] { settle_money_debt(books(), id, List{part("cash", cash_id, 100)}, "TRY", true); });
    EXPECT_EQ(count("financial_transactions"), 1);
    EXPECT_DOUBLE_EQ(num(id, "paid_amount_base"), 100);
}

// ---- goods --------------------------------------------------------------------

TEST_F(SettlementTest, PlansOfGoodsDebts) {
    // Gümüş goes by quantity and Bilezik by whole pieces. A remainder of 1.001 - 1.0 counts as
    // nothing left while 0.0011 still gives a plan, so the limit lies at about 0.001. More paid
    // than owed (2 - 3) and a blank product type also end as nothing left. For Bilezik 5 - 2 gives
    // 3 pieces, while 2.5 and 0.4 are refused and not rounded.
    const struct {
        Map fields;
        std::string refusal;  // "" for a plan
        int pieces;
        double quantity;
    } cases[] = {
        {{{"debt_type", "Cash"}}, NOT_A_GOODS_DEBT, 0, 0},
        {{{"product_type", "Gümüş"}, {"product_quantity", 1.001}, {"paid_quantity", 1.0}}, NOTHING_LEFT_IN_GOODS, 0, 0},
        {{{"product_type", "Gümüş"}, {"product_quantity", 0.0005}}, NOTHING_LEFT_IN_GOODS, 0, 0},
        {{{"product_type", "Gümüş"}, {"product_quantity", 0.0011}}, "", 0, 0.0011},
        {{{"product_type", "Gümüş"}, {"product_quantity", 2.0}, {"paid_quantity", 3.0}}, NOTHING_LEFT_IN_GOODS, 0, 0},
        {{{"product_type", "  "}, {"product_quantity", 2.0}}, NOTHING_LEFT_IN_GOODS, 0, 0},
        {{{"product_type", "Bilezik"}, {"product_quantity", 5.0}, {"paid_quantity", 2.0}}, "", 3, 3},
        {{{"product_type", "Bilezik"}, {"product_quantity", 2.5}}, GOLD_NOT_WHOLE, 0, 0},
        {{{"product_type", "Bilezik"}, {"product_quantity", 0.4}}, GOLD_NOT_WHOLE, 0, 0},
    };
    for (const auto& c : cases) {
        // Goods is the default here and the case's fields are laid over it, which lets the first
        // case turn the debt back into a cash one.
        Map fields{{"debt_type", "Product"}};
        for (const auto& [k, v] : c.fields) fields.set(k, v);
        const db::Record record = debt(add_debt(fields));
        // Declared outside the lambda so that the plan outlives the call to refusal(), which
        // returns only the text.
        GoodsSettlementPlan plan;
        const std::string text = refusal([&] { plan = plan_goods_settlement(goods(), record); });
        EXPECT_EQ(text, c.refusal) << record.text("product_type") << " " << record.text("product_quantity");
        // After a refusal the plan was not assigned, so there is nothing in it to compare; the
        // zeros in those cases are only fillers.
        if (!text.empty()) continue;
        EXPECT_EQ(plan.pieces, c.pieces);
        // The quantity comes from subtracting doubles, so it is compared within a margin.
        EXPECT_NEAR(plan.quantity, c.quantity, 1e-9);
        EXPECT_EQ(plan.defined, c.pieces > 0);
    }
    const db::Record gold = debt(add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"},
                                           {"product_quantity", 1.0}}));
    // The debt has no total, so the 1500 cannot have been worked out from it.
    EXPECT_DOUBLE_EQ(plan_goods_settlement(goods(), gold).unit_cost, 1500);
}

TEST_F(SettlementTest, ShortageOfUndefinedGoodsHandedOver) {
    // Against the 3.0 owed, Merkez is short by 0.00005 and Vitrin by 0.5.
    m->stock.add_or_update_stock("Gümüş", 2.99995, 0, "Merkez");
    m->stock.add_or_update_stock("Gümüş", 2.5, 0, "Vitrin");
    const db::Record record = debt(add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                             {"product_type", "Gümüş"}, {"product_quantity", 3.0}}));
    const auto plan = plan_goods_settlement(goods(), record);
    // A gap of 0.00005 is passed over, so a rounding remainder in the ledger does not block the
    // handover.
    EXPECT_EQ(goods_payment_shortage(goods(), plan, false, "Merkez"), "");
    EXPECT_EQ(goods_payment_shortage(goods(), plan, false, "Vitrin"), "Yetersiz stok. 'Vitrin' deposunda 2.500 adet var.");
    // A depot without any stock of the product reads as holding 0.000 and gives the ordinary
    // shortage text, not an error about the depot.
    EXPECT_EQ(goods_payment_shortage(goods(), plan, false, "Depo Yok"),
              "Yetersiz stok. 'Depo Yok' deposunda 0.000 adet var.");
    // With the flag true the same gap of 0.5 in Vitrin is no shortage.
    EXPECT_EQ(goods_payment_shortage(goods(), plan, true, "Vitrin"), "");
}

TEST_F(SettlementTest, GoldPiecesTakenBackComeIntoStockWithTheirHistory) {
    // 5 owed less 2 already returned leaves 3, so exactly three pieces have to be listed below.
    const std::string id = add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"},
                                     {"product_quantity", 5.0}, {"paid_quantity", 2.0}, {"total_amount_base", 7500.0}});
    const auto result = settle_debt_in_goods(
        goods(), {id, "Vitrin", List{piece("B-1", 2.5), piece(" B-2 ", 2.5), piece("B-3", 2.5)}});
    // The weight is the sum over the pieces, 3 x 2.5 = 7.500 gr.
    EXPECT_EQ(result.description, "Bilezik fiziksel alındı - Depo: Vitrin - 7.500 gr");
    const auto pieces = m->stock.get_pieces_in_depot("Bilezik", "Vitrin");
    ASSERT_EQ(pieces.size(), 3u);
    // The same 1500 that the plan gives as the unit cost of Bilezik.
    EXPECT_DOUBLE_EQ(pieces[0].get("purchase_price_base").to_number().value(), 1500);
    // The barcode was passed as " B-2 " and is found without the spaces, so it is trimmed before
    // it is stored.
    EXPECT_EQ(m->stock.find_by_barcode("B-2").size(), 1u);
    const Rows history = rows("barcode_history");
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].get("buy_method").to_text(), "Ürün Borcu Tahsilatı");
    EXPECT_EQ(history[0].get("buy_from").to_text(), "Ayşe Kaya");

    const db::Record closed = debt(id);
    EXPECT_TRUE(closed.get("is_paid").truthy());
    EXPECT_DOUBLE_EQ(num(id, "paid_quantity"), 5);
    // No money moved, yet the paid amount rises to the full 7500 so that the record is closed in
    // value as well as in quantity.
    EXPECT_DOUBLE_EQ(num(id, "paid_amount_base"), 7500);
    const Row line = rows("customer_history_events").at(0);
    EXPECT_EQ(line.get("event_type").to_text(), "Alacak Kapatma (Ürün)");
    // The line counts the 3 pieces of this settlement, not the 5 now returned in all, and names
    // the product in the currency column. An account total must therefore not add such a line to
    // money.
    EXPECT_DOUBLE_EQ(line.get("credit_original").to_number().value(), 3);
    EXPECT_EQ(line.get("currency").to_text(), "Bilezik");
    // Goods make no money row, so here the line points straight to the debt.
    EXPECT_EQ(line.get("related_id").to_text(), id);
}

TEST_F(SettlementTest, GoldPiecesHandedOverLeaveStockAsSold) {
    // The pieces must lie in the chosen depot before they can be handed over; the refusal test
    // below tries one from another depot.
    add_piece(merkez, "P-1", 3.1);
    add_piece(merkez, "P-2", 2.9);
    const std::string id = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                     {"product_type", "Bilezik"}, {"product_quantity", 2.0}});
    const auto result = settle_debt_in_goods(goods(), {id, "Merkez", List{piece("P-1", 3.1), piece("P-2", 2.9)}});
    EXPECT_EQ(result.description, "Bilezik fiziksel verildi - Depo: Merkez - 6.000 gr");
    EXPECT_TRUE(m->stock.get_pieces_in_depot("Bilezik", "Merkez").empty());
    // The pieces are gone from stock, but their history rows stay and are marked as sold, so a
    // barcode can still be traced to the person who got it.
    const Rows sold = db().fetch_all(
        "SELECT sell_to, sell_method FROM barcode_history WHERE profile_id = %s AND is_sold = 1", {profile_});
    ASSERT_EQ(sold.size(), 2u);
    EXPECT_EQ(sold[0].get("sell_method").to_text(), "Ürün Borcu Ödemesi");
    EXPECT_EQ(sold[0].get("sell_to").to_text(), "Ayşe Kaya");
    const Row line = rows("customer_history_events").at(0);
    EXPECT_EQ(line.get("event_type").to_text(), "Borç Ödeme (Ürün)");
    // Handing goods over reduces what is owed to the person, so the count of 2 stands on the debt
    // side.
    EXPECT_DOUBLE_EQ(line.get("debt_original").to_number().value(), 2);
}

TEST_F(SettlementTest, UndefinedGoodsMoveAsAQuantity) {
    const std::string in = add_debt({{"debt_type", "Product"}, {"product_type", "Gümüş"}, {"product_quantity", 1.5}});
    // The piece list is empty because these goods have no barcodes; the quantity comes from the
    // debt itself.
    EXPECT_EQ(settle_debt_in_goods(goods(), {in, "Merkez", {}}).description,
              "Gümüş fiziksel alındı - Depo: Merkez - 1.500 adet");
    const auto held = m->stock.get_stock_by_type_and_depot("Gümüş", "Merkez");
    ASSERT_TRUE(held);
    EXPECT_DOUBLE_EQ(held->get("quantity").to_number().value(), 1.5);

    // Draws on the 1.5 the first settlement brought in and leaves 0.5, so the two halves of this
    // test cannot change places.
    const std::string out = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"}, {"product_type", "Gümüş"},
                                      {"product_quantity", 1.0}});
    EXPECT_EQ(settle_debt_in_goods(goods(), {out, "Merkez", {}}).description,
              "Gümüş fiziksel verildi - Depo: Merkez - 1.000 adet");
    EXPECT_DOUBLE_EQ(m->stock.get_stock_by_type_and_depot("Gümüş", "Merkez")->get("quantity").to_number().value(),
                     0.5);
    EXPECT_TRUE(debt(out).get("is_paid").truthy());
}

TEST_F(SettlementTest, RefusedGoodsSettlementsChangeNothing) {
    // Lies in Vitrin on purpose: the last refusal asks for it from Merkez.
    add_piece(vitrin, "V-1", 3.0);
    const std::string in = add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"}, {"product_quantity", 2.0}});
    const std::string out = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                      {"product_type", "Bilezik"}, {"product_quantity", 1.0}});
    const std::string silver = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                         {"product_type", "Gümüş"}, {"product_quantity", 4.0}});
    const auto before = counts();
    // The receivable is owed two pieces, so listing one is not enough. Where the second piece
    // lacks a barcode or a weight, the valid N-1 before it must not stay in stock. The unknown
    // depot comes with complete pieces, so nothing else can cause that refusal. The payable needs
    // a barcode that is not blank, and no Gümüş was stocked for the 4.0 owed.
    const struct {
        GoodsSettlement settlement;
        std::string text;
    } cases[] = {
        {{in, "Merkez", List{piece("N-1", 2.0)}}, GOLD_DETAILS_MISSING},
        {{in, "Merkez", List{piece("N-1", 2.0), piece("", 2.0)}}, std::string(PIECE_WITHOUT_BARCODE_OR_GRAM) + "Bilezik"},
        {{in, "Merkez", List{piece("N-1", 2.0), piece("N-2", 0)}}, std::string(PIECE_WITHOUT_BARCODE_OR_GRAM) + "Bilezik"},
        {{in, "Depo Yok", List{piece("N-1", 2.0), piece("N-2", 2.0)}}, "Depo bulunamadı: Depo Yok"},
        {{out, "Merkez", List{piece(" ", 3.0)}}, NO_OUTGOING_BARCODE},
        {{silver, "Merkez", {}}, ""},  // a shortfall, in the stock ledger's words
    };
    for (const auto& c : cases) {
        const std::string text = refusal([&] { settle_debt_in_goods(goods(), c.settlement); });
        // An empty text means that some refusal has to come, without fixing its wording here.
        if (c.text.empty())
            EXPECT_NE(text, "");
        else
            EXPECT_EQ(text, c.text);
        EXPECT_EQ(counts(), before) << c.text;
    }
    // Pieces that lie in another depot than the one chosen.
    EXPECT_NE(refusal([&] { settle_debt_in_goods(goods(), {out, "Merkez", List{piece("V-1", 3.0)}}); }), "");
    EXPECT_EQ(counts(), before);
    for (const std::string& id : {in, out, silver}) EXPECT_FALSE(debt(id).get("is_paid").truthy());
}

TEST_F(SettlementTest, AFailureAtAnyWriteOfAGoodsSettlementLeavesNothing) {
    const std::string id = add_debt({{"debt_type", "Product"}, {"product_type", "Bilezik"}, {"product_quantity", 2.0}});
    const auto before = counts();
    // Taking goods in inserts both the pieces and their history; handing them over, in the next
    // test, deletes and updates instead, so the two directions need separate lists.
    for (const auto& [table, event] : {std::pair{"stock_items", "INSERT"}, std::pair{"barcode_history", "INSERT"},
                                       std::pair{"debt_records", "UPDATE"},
                                       std::pair{"customer_history_events", "INSERT"}}) {
        FailingWrites fail(table, event);
        // F-1 and F-2 are used again in each turn, which relies on the failed turn before having
        // left neither of them behind.
        EXPECT_ANY_THROW(settle_debt_in_goods(goods(), {id, "Merkez", List{piece("F-1", 2), piece("F-2", 2)}}))
            << table;
        EXPECT_EQ(counts(), before) << table;
        EXPECT_FALSE(debt(id).get("is_paid").truthy()) << table;
    }
}

TEST_F(SettlementTest, AFailureAtAnyWriteOfHandingPiecesOverLeavesThemInStock) {
    add_piece(merkez, "P-1", 3.1);
    const std::string id = add_debt({{"record_type", "Payable"}, {"debt_type", "Product"},
                                     {"product_type", "Bilezik"}, {"product_quantity", 1.0}});
    const auto before = counts();
    // The piece's removal and its sale mark are separate writes. If one stood without the other,
    // the piece would be gone with no buyer, or sold and still in stock.
    for (const auto& [table, event] : {std::pair{"stock_items", "DELETE"}, std::pair{"barcode_history", "UPDATE"},
                                       std::pair{"debt_records", "UPDATE"},
                                       std::pair{"customer_history_events", "INSERT"}}) {
        FailingWrites fail(table, event);
        EXPECT_ANY_THROW(settle_debt_in_goods(goods(), {id, "Merkez", List{piece("P-1", 3.1)}})) << table;
        EXPECT_EQ(counts(), before) << table;
        // Equal counts do not show where a piece lies, so the depot is asked for it as well.
        EXPECT_EQ(m->stock.get_pieces_in_depot("Bilezik", "Merkez").size(), 1u) << table;
    }
}

TEST_F(SettlementTest, TwoGoodsSettlementsOfOneDebtAtOnceMoveTheGoodsOnce) {
    const std::string id = add_debt({{"debt_type", "Product"}, {"product_type", "Gümüş"}, {"product_quantity", 2.0}});
    // Each settlement would bring in 2.0, so 4.0 in stock would mean that both were booked.
    race([&] { settle_debt_in_goods(goods(), {id, "Merkez", {}}); });
    EXPECT_DOUBLE_EQ(m->stock.get_stock_by_type_and_depot("Gümüş", "Merkez")->get("quantity").to_number().value(), 2);
    EXPECT_EQ(count("customer_history_events"), 1);
}

// ---- corrections ----------------------------------------------------------------

TEST_F(SettlementTest, AnEditWritesDatesDescriptionAndTheAmountWithItsBaseTotal) {
    const std::string id = add_debt({{"total_amount_base", 100.0}, {"original_amount", 100.0},
                                     {"due_date", "01.04.2026"}});
    // An empty due_date is a value to write and clears the date, whereas a key left out, as in the
    // second edit, is not touched.
    update_debt_record(books(), id,
                       Map{{"transaction_date", "02.03.2026"}, {"due_date", ""}, {"description", "Düzeltildi"},
                           {"original_amount", 12.5}, {"currency", "EUR"}});
    const db::Record edited = debt(id);
    EXPECT_EQ(edited.text("transaction_date"), "02.03.2026");
    EXPECT_EQ(edited.text("due_date"), "");
    EXPECT_EQ(edited.text("description"), "Düzeltildi");
    EXPECT_DOUBLE_EQ(num(id, "original_amount"), 12.5);
    // The base total takes the entered 12.5 as it is, with no conversion, even though the currency
    // changes to EUR in the same edit.
    EXPECT_DOUBLE_EQ(num(id, "total_amount_base"), 12.5);
    EXPECT_EQ(edited.text("currency"), "EUR");
    // The same values again change nothing and are no failure.
    update_debt_record(books(), id, Map{{"transaction_date", "02.03.2026"}, {"description", "Düzeltildi"}});
}

TEST_F(SettlementTest, AnAmountEditOfAPaidIntoRecordIsRefused) {
    // The 10 already paid is what stands in the way; the edit above changes the amount of a record
    // with nothing paid.
    const std::string id = add_debt({{"total_amount_base", 100.0}, {"original_amount", 100.0},
                                     {"paid_amount_base", 10.0}});
    EXPECT_NE(refusal([&] { update_debt_record(books(), id, Map{{"original_amount", 50.0}, {"currency", "TRY"}}); }),
              "");
    EXPECT_DOUBLE_EQ(num(id, "total_amount_base"), 100);
    // An unknown id raises an error of its own kind, so an edit that finds no record is told apart
    // from one that changes nothing.
    EXPECT_THROW(update_debt_record(books(), "no-such-id", Map{{"description", "x"}}), NotFoundError);
}

TEST_F(SettlementTest, ADeletedRecordLeavesTheTables) {
    const std::string id = add_debt({{"total_amount_base", 100.0}});
    delete_debt_record(books(), id);
    EXPECT_TRUE(m->debts.get_debts_by_type("Receivable").empty());
    // Deleting the same id again raises an error and does not pass silently as already done.
    EXPECT_THROW(delete_debt_record(books(), id), NotFoundError);
}

}  // namespace
}  // namespace varnek::crm::test
