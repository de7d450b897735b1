// The stock and money of a consideration's items moved one by one: gold
// items into or out of their depot by the mode, currency items as money
// rows, and a shortfall or a missing account refused.

#include <gtest/gtest.h>

#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// Calls the movement methods of PostingService directly and checks which stock and money rows
// result. Each call runs inside a transaction scope whose cursor is handed to the method, so a
// throw has to undo the items already moved. The first test covers gold items, whose direction
// follows the mode, and the second covers exchanges that also book currency items as money.
class MovementsTest : public PostingTest {
protected:
    // The base set-up must run first, because m is used right after it. The added "Çeyrek" gives
    // the tests a product of the "Ziynet" stock type with a purchase price of 4000.
    void SetUp() override {
        PostingTest::SetUp();
        m->ziynet_definitions.add_item(db::records::ProductDefinition().make(
            {{"product_name", "Çeyrek"}, {"default_purchase_price", 4000.0}, {"stock_type", "Ziynet"}}));
    }
    // An empty user map selects the fixture's default service; a filled one builds a service
    // limited to that user's allowed accounts and depots.
    void in_transaction(const std::function<void(PostingService&, db::Cursor&)>& work, Map user = {}) {
        PostingService s = user.empty() ? service() : service(std::move(user));
        data_->db().transaction_scope([&](db::Cursor& cursor) { work(s, cursor); });
    }
    // Batches already used up are skipped. The result is dereferenced unchecked, so the depot must
    // still hold some of that kind.
    double batch_cost(const std::string& depot_id, const std::string& kind) {
        return *db().fetch_one("SELECT purchase_price_base AS p FROM stock_items WHERE profile_id = %s AND "
                               "depot_id = %s AND stock_type = %s AND quantity > 0",
                               {profile_, depot_id, kind})
                    ->get("p")
                    .to_number();
    }
};

TEST_F(MovementsTest, GoldItemsOfAConsiderationMoveStockByTheMode) {
    // The first item names its own depot, while the second falls back to the default and gives its
    // amount as "1,5", read as 1.5. The money item must book no money row here, and the zero
    // amount moves nothing.
    const List items{Map{{"type", "Bilezik"}, {"amount", 2}, {"gram", 10}, {"depot", "Vitrin"}},
                     Map{{"type", "Bilezik"}, {"amount", "1,5"}}, money("TRY", 500),
                     Map{{"type", "Hurda"}, {"amount", 3}}, Map{{"type", "Bilezik"}, {"amount", 0}}};
    in_transaction([&](PostingService& s, db::Cursor& c) {
        s.process_bedel_gold_stock_movements("ProductPaidOut", items, "Merkez", c);
    });
    EXPECT_EQ(unbarcoded(vitrin), 2.0);
    EXPECT_EQ(unbarcoded(merkez), 1.5);
    EXPECT_EQ(batch_cost(vitrin, "Product"), 1500.0);
    EXPECT_EQ(count("financial_transactions"), 0);

    // Not a consideration mode: nothing moves.
    in_transaction([&](PostingService& s, db::Cursor& c) {
        s.process_bedel_gold_stock_movements("ProductOut", items, "Merkez", c);
    });
    EXPECT_EQ(unbarcoded(vitrin), 2.0);

    // Gold given out against goods bought; without a depot of its own and
    // no default it comes out of "Merkez".
    in_transaction([&](PostingService& s, db::Cursor& c) {
        s.process_bedel_gold_stock_movements("ScrapPaidIn", List{Map{{"type", "Bilezik"}, {"amount", 1}}}, "", c);
    });
    EXPECT_EQ(unbarcoded(merkez), 0.5);

    const auto before = counts();
    // "Merkez" is down to 0.5 after the last step, so taking out 1 more must throw.
    EXPECT_THROW(in_transaction([&](PostingService& s, db::Cursor& c) {
                     s.process_bedel_gold_stock_movements("ScrapPaidIn", List{Map{{"type", "Bilezik"}, {"amount", 1}}},
                                                          "Merkez", c);
                 }),
                 std::exception);
    EXPECT_EQ(counts(), before);
}

TEST_F(MovementsTest, ExchangeItemsBecomeMoneyRowsAndStockOfTheirKind) {
    // The list mixes a currency, two stock types and an unknown type. Each known product goes into
    // stock under its own kind, and the currency gives the single money row.
    const List items{money("TRY", 500), Map{{"type", "Bilezik"}, {"amount", 2}}, Map{{"type", "Çeyrek"}, {"amount", 3}},
                     Map{{"type", "Bilinmeyen"}, {"amount", 9}}};
    in_transaction([&](PostingService& s, db::Cursor& c) {
        s.process_exchange_movements("Ayşe Kaya", "05.03.2026", "ZiynetPaidOut", items, c);
    });
    const Rows money_rows = rows("financial_transactions");
    ASSERT_EQ(money_rows.size(), 1u);
    EXPECT_EQ(money_rows[0].get("transaction_type").to_text(), "Income");
    EXPECT_EQ(money_rows[0].get("account_id").to_text(), cash_id);
    EXPECT_EQ(money_rows[0].get("description").to_text(), "Bedelli işlem karşılığı (ZiynetPaidOut) - Ayşe Kaya");
    EXPECT_EQ(unbarcoded(merkez, "Product"), 2.0);
    EXPECT_EQ(unbarcoded(merkez, "Ziynet"), 3.0);
    EXPECT_EQ(batch_cost(merkez, "Ziynet"), 4000.0);

    in_transaction([&](PostingService& s, db::Cursor& c) {
        // In the opposite mode both directions turn: the money is an expense, and one "Çeyrek"
        // leaves stock, 3 − 1 = 2.
        s.process_exchange_movements("Ayşe Kaya", "05.03.2026", "ZiynetPaidIn",
                                     List{money("USD", 10), Map{{"type", "Çeyrek"}, {"amount", 1}}}, c);
    });
    // Sorted by amount, the new 10 comes before the earlier 500, so front() is the row just
    // written.
    EXPECT_EQ(rows("financial_transactions", "amount").front().get("transaction_type").to_text(), "Expense");
    EXPECT_EQ(unbarcoded(merkez, "Ziynet"), 2.0);

    // Currency items need a cash account the user may use.
    const auto before = counts();
    try {
        in_transaction(
            [&](PostingService& s, db::Cursor& c) {
                // The gold item stands before the currency item, so stock moved for it must be
                // undone when the missing cash account is noticed. This user is given a depot and
                // a card account only.
                s.process_exchange_movements("Ayşe Kaya", "05.03.2026", "ZiynetPaidOut",
                                             List{Map{{"type", "Çeyrek"}, {"amount", 1}}, money("TRY", 5)}, c);
            },
            Map{{"role", "employee"}, {"allowed_depots", List{merkez}}, {"allowed_card_accounts", List{card_id}}});
        // ADD_FAILURE() does not leave the test, so the counts are still compared afterwards.
        ADD_FAILURE() << "booked without a cash account";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), NO_VALID_ACCOUNT);
    }
    EXPECT_EQ(counts(), before);
}

}  // namespace
}  // namespace varnek::crm::test
