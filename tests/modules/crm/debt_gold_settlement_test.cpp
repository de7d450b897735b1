// Settling one debt with gold parts, each in its own transaction, and the
// one-line summary of open debts.

#include <gtest/gtest.h>

#include "modules/crm/debt_gold_settlement.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// Tests paying off a debt with pieces of gold, where one call moves stock, raises the paid amount
// of the debt and writes an account line. The fixture gathers the managers into the books the
// settlement works on, stores a debt and settles part of it in the depot "Merkez"; the tests then
// read the tables directly. Money debts are valued at the product's purchase or sale price
// depending on the direction, goods debts at their own value per unit. The last test covers the
// text summary, which works on records in memory.
class GoldSettlementTest : public PostingTest {
protected:
    GoldSettlementBooks books() {
        return GoldSettlementBooks{*data_, m->debts, m->history, m->currency, m->products, m->stock};
    }
    // Stores a debt whose original and base amounts are the same, and returns its id. A cash debt
    // gets a null product; another type is a debt of "Bilezik" with the given quantity.
    std::string debt(const std::string& record_type, double total, const std::string& debt_type = "Cash",
                     double quantity = 0, double paid = 0) {
        db::Record r = db::records::DebtRecord().make({{"record_type", record_type},
                                                      {"person_full_name", "Ayşe Kaya"},
                                                      {"transaction_date", "01.03.2026"},
                                                      {"debt_type", debt_type},
                                                      {"original_amount", total},
                                                      {"currency", "TRY"},
                                                      {"total_amount_base", total},
                                                      {"paid_amount_base", paid},
                                                      {"product_type", debt_type == "Cash" ? Value() : Value("Bilezik")},
                                                      {"product_quantity", quantity}});
        m->debts.add_item(r);
        return r.text("id");
    }
    GoldPartSettled settle(const std::string& id, double quantity, const std::string& product = "Bilezik") {
        return settle_debt_with_gold_part(books(), id, product, quantity, "Merkez");
    }
    // Reads the raw row, so the id has to belong to a stored debt: the result is dereferenced
    // without a check.
    Row record(const std::string& id) { return *db().fetch_one("SELECT * FROM debt_records WHERE id = %s", {id}); }
};

TEST_F(GoldSettlementTest, AMoneyReceivableTakesTheGoldInAtItsPurchasePrice) {
    const std::string id = debt("Receivable", 5000);
    const GoldPartSettled s = settle(id, 2);
    // Two pieces at the purchase price of 1500 make 3000, which leaves 2000 of the 5000 open.
    EXPECT_EQ(s.value, 3000);
    EXPECT_FALSE(s.is_paid);
    const auto held = m->stock.get_stock_by_type_and_depot("Bilezik", "Merkez");
    EXPECT_EQ(held->get("quantity").to_number(), 2);
    EXPECT_EQ(rows("stock_items")[0].get("purchase_price_base").to_number(), 1500);
    EXPECT_EQ(record(id).get("paid_amount_base").to_number(), 3000);
    const Rows lines = rows("customer_history_events");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get("event_type").to_text(), "ödeme (Altınla)");
    // Gold received from the person lowers what they owe, so its value goes on the credit side.
    EXPECT_EQ(lines[0].get("credit_original").to_number(), 3000);
    EXPECT_EQ(lines[0].get("debt_original").to_number(), 0);
    EXPECT_EQ(lines[0].get("description").to_text(), "2.000 Bilezik (Merkez)");
    EXPECT_EQ(lines[0].get("related_id").to_text(), id);

    // Within 0.01 of the total the debt is paid, with today's date.
    const std::string near = debt("Receivable", 1500.005);
    // One piece is worth 1500 and leaves 0.005 open, which is inside the tolerance.
    EXPECT_TRUE(settle(near, 1).is_paid);
    EXPECT_EQ(record(near).get("payment_date").to_text(), Date::today().iso());
}

TEST_F(GoldSettlementTest, APayableHandsOverAtTheSalePriceOrIsRefusedWithoutStock) {
    const std::string id = debt("Payable", 1800);
    const auto before = counts();
    // A payable gives gold away, so the depot must hold enough of it; none has been added yet.
    EXPECT_EQ(error_of([&] { settle(id, 1); }), GOLD_STOCK_SHORT);
    EXPECT_EQ(counts(), before);
    // Yüzük is not in stock either, yet the error names the missing definition, so that check
    // comes before the one on stock.
    EXPECT_EQ(error_of([&] { settle(id, 1, "Yüzük"); }), std::string(GOLD_DEFINITION_MISSING) + "Yüzük");
    EXPECT_EQ(counts(), before);

    // Stock is entered at 1500, but the piece handed over counts as 1800, the sale price. One
    // piece therefore closes the whole debt and two of the three remain.
    m->stock.add_or_update_stock("Bilezik", 3, 1500, "Merkez");
    const GoldPartSettled s = settle(id, 1);
    EXPECT_EQ(s.value, 1800);
    EXPECT_TRUE(s.is_paid);
    EXPECT_EQ(m->stock.get_stock_by_type_and_depot("Bilezik", "Merkez")->get("quantity").to_number(), 2);
    // The refused attempts wrote no line, so the last row belongs to this settlement. Gold handed
    // over goes on the debit side, the opposite of a receivable.
    EXPECT_EQ(rows("customer_history_events").back().get("debt_original").to_number(), 1800);
}

TEST_F(GoldSettlementTest, AGoodsDebtIsValuedPerUnitAndOneWithoutQuantityIsRefused) {
    const std::string id = debt("Receivable", 4000, "Product", 4);
    // 4000 for 4 units gives 1000 per unit, and the product's purchase price of 1500 plays no
    // part.
    EXPECT_EQ(settle(id, 1).value, 1000);
    // The goods come in at the debt's own value per unit.
    EXPECT_EQ(rows("stock_items")[0].get("purchase_price_base").to_number(), 1000);
    // Gold counts towards a goods debt through the paid amount alone; the paid quantity stays at
    // 0.
    EXPECT_EQ(record(id).get("paid_quantity").to_number(), 0);
    const std::string empty = debt("Receivable", 4000, "Product", 0);
    const auto before = counts();
    // With a quantity of 0 there is no value per unit to work out, so the settlement is refused
    // before anything is written.
    EXPECT_EQ(error_of([&] { settle(empty, 1); }), GOODS_DEBT_WITHOUT_QUANTITY);
    EXPECT_EQ(counts(), before);

    // A failed account line leaves the stock and the debt as they were.
    FailingWrites fail("customer_history_events", "INSERT");
    EXPECT_NE(error_of([&] { settle(id, 1); }), "");
    EXPECT_EQ(counts(), before);
    // Still the 1000 of the first part: had the debt update survived the failed line, this would
    // read 2000.
    EXPECT_EQ(record(id).get("paid_amount_base").to_number(), 1000);
}

TEST_F(GoldSettlementTest, TheSummaryOfOpenDebts) {
    // Builds a record without storing it, since the summary takes a list of records and needs no
    // database.
    const auto record_of = [](const std::string& type, double total, double paid, const std::string& currency,
                              double qty = 0, double paid_qty = 0, bool is_paid = false) {
        return db::records::DebtRecord().make({{"record_type", "Receivable"},
                                               {"person_full_name", "Ayşe Kaya"},
                                               {"transaction_date", "01.03.2026"},
                                               {"debt_type", type},
                                               {"total_amount_base", total},
                                               {"paid_amount_base", paid},
                                               {"currency", currency},
                                               {"product_type", type == "Cash" ? Value() : Value("Çeyrek <b>")},
                                               {"product_quantity", qty},
                                               {"paid_quantity", paid_qty},
                                               {"is_paid", is_paid}});
    };
    // 1000 - 250 leaves 750 TRY. The USD debt has 0 left and gets no entry.
    EXPECT_EQ(debt_summary_string({record_of("Cash", 1000, 250, "TRY"), record_of("Cash", 100, 100, "USD")}),
              "750 TRY");
    // Goods are shown as the quantity left, 3 - 1 = 2, with three decimals. Entries are joined
    // with <br>, so the text is markup and the product name has to be escaped.
    EXPECT_EQ(debt_summary_string({record_of("Cash", 1000, 250, "TRY"), record_of("Cash", 100, 100, "USD"),
                                   record_of("Product", 0, 0, "EUR", 3, 1)}),
              "750 TRY<br>2.000 Çeyrek &lt;b&gt;");
    // Paid beyond its total, 10 - 20 is below zero and is left out rather than shown as a negative
    // debt.
    EXPECT_EQ(debt_summary_string({record_of("Cash", 10, 20, "TRY")}), "");
    // A goods debt closed by money is no longer open.
    EXPECT_EQ(debt_summary_string({record_of("Product", 0, 0, "EUR", 3, 0, true)}), "");
}

}  // namespace
}  // namespace varnek::crm::test
