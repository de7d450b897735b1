// The money and stock legs of a customer's exchange, booked on the cursor of
// the customer-statement posting. The stock side is a recording fake of the
// stock ledger's interface.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "modules/stock/exchange_stock_legs.h"
#include "ui/finance/finance_fixture.h"

namespace varnek::finance::test {
namespace {

using stock::StockDefinition;
using stock::StockType;

// Runs customer exchanges that have one leg going out and one coming in, each either money or
// stock. Money legs are checked as rows in the transactions table; stock legs end in this fake,
// which writes each change request down as a line of text. The test class hands the fake to the
// controller and posts exchanges inside one database scope, so an error in either leg undoes the
// rows of both. The last test leaves the cursor out to show the difference.
class FakeStockLegs : public stock::ExchangeStockLegs {
public:
    // Keyed by type and name together, so one name can be defined under two types with different
    // costs.
    std::map<std::pair<StockType, std::string>, StockDefinition> definitions;
    std::set<std::string> depots{"Merkez Depo"};
    std::map<std::string, double> on_hand;  // item → quantity in Merkez Depo
    std::vector<std::string> calls;

    std::optional<StockDefinition> find_definition(StockType kind, const std::string& name) override {
        auto it = definitions.find({kind, name});
        if (it == definitions.end()) return std::nullopt;
        return it->second;
    }
    bool depot_exists(const std::string& depot, db::Cursor*) override { return depots.count(depot) > 0; }
    bool remove_stock(StockType kind, const std::string& item, double qty, const std::string& depot,
                      db::Cursor*) override {
        calls.push_back("remove " + kind_name(kind) + " " + item + " " + repr_float(qty) + " " + depot);
        // The call is recorded before this check, so refused removals show up in the list too. An
        // item never put on hand counts as zero, and a refusal returns before anything is
        // subtracted.
        if (!depots.count(depot) || on_hand[item] < qty) return false;
        on_hand[item] -= qty;
        return true;
    }
    // Only records the call. Stock coming in does not raise on_hand, so later removals see just
    // what the test put there.
    void add_or_update_stock(StockType kind, const std::string& item, double qty, double cost,
                             const std::string& depot, db::Cursor*) override {
        calls.push_back("merge " + kind_name(kind) + " " + item + " " + repr_float(qty) + " @" + repr_float(cost) +
                        " " + depot);
    }
    void add_stock_item(StockType kind, const Map& f, db::Cursor*) override {
        calls.push_back("new " + kind_name(kind) + " " + f.get("item_type").to_text() + " " +
                        f.get("quantity").to_text() + " " + f.get("quantity_gr").to_text() + "g @" +
                        f.get("purchase_price_base").to_text() + " '" + f.get("unique_barcode").to_text() + "' " +
                        f.get("depot_name").to_text());
    }
    static std::string kind_name(StockType k) {
        return k == StockType::PRODUCT ? "gold" : k == StockType::ZIYNET ? "ziynet" : "scrap";
    }
};

class CrmExchangeTest : public FinanceTest {
protected:
    void SetUp() override {
        fake = std::make_shared<FakeStockLegs>();
        // Has to be set before the base SetUp, which builds the controller and passes it this
        // pointer. The accounts come afterwards because adding one refreshes the controller's
        // lists.
        stock_legs = fake;
        FinanceTest::SetUp();
        kasa = account("cash", "Kasa");
        banka = account("card", "Banka");
        fake->definitions[{StockType::PRODUCT, "Bilezik"}] = {2500, "TRY"};
        // Çeyrek is defined both as ziynet at 4000 and as a product at 3900, so the recorded type
        // and cost tell which definition was used.
        fake->definitions[{StockType::ZIYNET, "Çeyrek"}] = {4000, "TRY"};
        fake->definitions[{StockType::PRODUCT, "Çeyrek"}] = {3900, "TRY"};
        fake->definitions[{StockType::SCRAP, "Hurda 14"}] = {1500, "TRY"};
    }
    // An account reference is a two-element list: the role, then the account id or depot name.
    static Value ref(const char* role, const std::string& id) { return Value(List{Value(role), Value(id)}); }
    Map exchange(const Value& out_type, const Value& out_amount, const Value& out_account, const Value& in_type,
                 const Value& in_amount, const Value& in_account) {
        return Map{{"out_type", out_type}, {"out_amount", out_amount}, {"out_account", out_account},
                   {"in_type", in_type},   {"in_amount", in_amount},   {"in_account", in_account}};
    }
    // Runs the exchange in one scope, as the customer-statement posting does.
    void post(const Map& data) {
        // An exception from the controller leaves through the scope, which rolls back what was
        // written on this cursor.
        db().transaction_scope([&](db::Cursor& c) { fm->_execute_exchange_transaction_from_crm(data, &c); });
    }
    std::shared_ptr<FakeStockLegs> fake;
    std::string kasa, banka;
};

TEST_F(CrmExchangeTest, MoneyLegsShareOneNewIdAndDescribeWhatMoved) {
    // The incoming amount is given as text and is still read as the number 51000.
    post(exchange("USD", 1500, ref("cash", kasa), "TRY", "51000", ref("card", banka)));
    Map second = exchange("USD", 1, ref("cash", kasa), "EUR", 1, ref("card", banka));
    second.set("description", "  Ayşe çevirisi ");
    second.set("date", "05.03.2026");
    post(second);

    // Sorting by falling amount puts the first exchange at index 0 (1500 and 51000) and the second
    // at index 1 (1 and 1).
    const Rows out = db().fetch_all(
        "SELECT * FROM financial_transactions WHERE account_id = %s ORDER BY amount DESC", {kasa});
    const Rows in = db().fetch_all(
        "SELECT * FROM financial_transactions WHERE account_id = %s ORDER BY amount DESC", {banka});
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(out[0].get("transaction_type").to_text(), "Expense");
    // With no description given, the text starts with a default word, and the amount gets a
    // thousands separator: 1500 becomes "1,500". A given description is trimmed and takes the
    // place of that word.
    EXPECT_EQ(out[0].get("description").to_text(), "Çeviri (Çıkan: 1,500 USD)");
    EXPECT_EQ(in[0].get("description").to_text(), "Çeviri (Giren: 51,000 TRY)");
    EXPECT_EQ(in[0].get("transaction_type").to_text(), "Income");
    EXPECT_DOUBLE_EQ(in[0].get("base_amount").as_double(), 51000.0);
    // Without a date the rows get today's; the second exchange's "05.03.2026" is read day first,
    // as 5 March.
    EXPECT_EQ(out[0].get("transaction_date"), Value(Date::today()));
    // The shared id ties the two legs of one exchange together. Its 36 characters are the length
    // of a UUID written with hyphens.
    EXPECT_EQ(out[0].get("related_record_id"), in[0].get("related_record_id"));
    EXPECT_EQ(out[0].get("related_record_id").to_text().size(), 36u);
    EXPECT_NE(out[0].get("related_record_id"), out[1].get("related_record_id"));
    EXPECT_EQ(out[1].get("description").to_text(), "Ayşe çevirisi (Çıkan: 1 USD)");
    EXPECT_EQ(out[1].get("transaction_date"), Value(Date{2026, 3, 5}));
}

TEST_F(CrmExchangeTest, AccountReferencesAreReadLooselyAndBadOnesCountAsNone) {
    struct Case {
        std::string label;
        Value out_account;
        bool booked;
    };
    // The role is matched after trimming and lowercasing, and elements past the second are
    // ignored. A reference that cannot be used raises no error: its leg is logged and skipped.
    const std::vector<Case> cases = {
        {"capitals and blanks", Value(List{Value(" CASH "), Value(kasa)}), true},
        {"extra elements", Value(List{Value("cash"), Value(kasa), Value("x")}), true},
        {"a map", Value(Map{{"cash", kasa}}), false},
        {"a text", Value("cash"), false},
        {"one element", Value(List{Value("cash")}), false},
        {"no ledger for the id", ref("cash", new_id()), false},
        {"unknown role", ref("wallet", kasa), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t before = rows_of(kasa).size();
        // Created anew for each case, so a skip line from an earlier case cannot satisfy this one.
        varnek::test::LogCapture log;
        post(exchange("USD", 10, c.out_account, "TRY", 340, ref("card", banka)));
        EXPECT_EQ(rows_of(kasa).size(), before + (c.booked ? 1 : 0));
        EXPECT_EQ(log.any_contains("Exchange source currency leg skipped (no cash/card account selected)."), !c.booked);
    }
    EXPECT_EQ(rows_of(banka).size(), cases.size());  // the in leg ran every time
}

TEST_F(CrmExchangeTest, LegsThatFitNeitherCaseAreSkippedWithTheirLogLines) {
    varnek::test::LogCapture log;
    // USD needs a cash or card account but gets a depot, and Bilezik needs a depot but gets a cash
    // account, so neither leg runs. The next exchange swaps the two sides to reach the other two
    // log lines.
    post(exchange("USD", 10, ref("depot", "Merkez Depo"), "Bilezik", 2, ref("cash", kasa)));
    EXPECT_TRUE(log.any_contains("Exchange source currency leg skipped (no cash/card account selected)."));
    EXPECT_TRUE(log.any_contains("Exchange destination stock leg skipped (no depot selected)."));
    post(exchange("Bilezik", 1, Value(), "EUR", 5, ref("depot", "")));
    EXPECT_TRUE(log.any_contains("Exchange source stock leg skipped (no depot selected)."));
    EXPECT_TRUE(log.any_contains("Exchange destination currency leg skipped (no cash/card account selected)."));
    EXPECT_TRUE(rows_of(kasa).empty());
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(CrmExchangeTest, StockLegsPickTheirStockTypeAndUnitCost) {
    // "Yok Böyle" has stock but no definition, which leads to the fallback type on the way out.
    fake->on_hand = {{"Çeyrek", 5}, {"Hurda 14", 10}, {"Yok Böyle", 3}};
    post(exchange("Çeyrek", 2, ref("depot", "Merkez Depo"), "Çeyrek", 1, ref("depot", "Merkez Depo")));
    post(exchange("Hurda 14", 4, ref("depot", "Merkez Depo"), "Bilezik", 3, ref("depot", "Merkez Depo")));
    Map weighed = exchange("Yok Böyle", 1, ref("depot", "Merkez Depo"), "Bilezik", 1, ref("depot", "Merkez Depo"));
    // A weight in grams makes the incoming item a new stock entry of its own instead of merging it
    // into the existing quantity.
    weighed.set("in_gram", "7.5");
    post(weighed);
    // The whole list is compared in order, so it also fixes that the outgoing leg runs before the
    // incoming one.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{
                               "remove ziynet Çeyrek 2.0 Merkez Depo",      // Ziynet first on the way out
                               "merge gold Çeyrek 1.0 @3900.0 Merkez Depo",  // gold products first on the way in
                               "remove scrap Hurda 14 4.0 Merkez Depo",
                               "merge gold Bilezik 3.0 @2500.0 Merkez Depo",
                               "remove gold Yok Böyle 1.0 Merkez Depo",  // no definition: gold products
                               "new gold Bilezik 1.0 7.5g @2500.0 '' Merkez Depo",
                           }));
}

TEST_F(CrmExchangeTest, StockThatDoesNotMoveRollsTheWholePostingBack) {
    fake->on_hand = {{"Bilezik", 1}};
    struct Case {
        std::string label;
        Map data;
    };
    // The first two cases fail on the outgoing stock leg. In the last two the USD expense belongs
    // to the outgoing leg and the failure to the incoming one, so the empty cash account shows
    // that no half of an exchange stays behind.
    const std::vector<Case> cases = {
        {"shortfall", exchange("Bilezik", 2, ref("depot", "Merkez Depo"), "USD", 100, ref("cash", kasa))},
        {"unknown source depot", exchange("Bilezik", 1, ref("depot", "Yok"), "USD", 100, ref("cash", kasa))},
        {"unknown definition", exchange("USD", 100, ref("cash", kasa), "Tanımsız", 1, ref("depot", "Merkez Depo"))},
        {"unknown target depot", exchange("USD", 100, ref("cash", kasa), "Bilezik", 1, ref("depot", "Yok"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(post(c.data), InvalidValueError);
        EXPECT_TRUE(rows_of(kasa).empty());
    }
    // The fake has no rollback of its own. The quantity is still 1 because both removals, 2
    // against 1 on hand and 1 from an unknown depot, were refused before subtracting.
    EXPECT_EQ(fake->on_hand["Bilezik"], 1.0);
}

TEST_F(CrmExchangeTest, InvalidInputIsRefusedBeforeAnyWrite) {
    struct Case {
        std::string label;
        Map data;
        std::string message;
    };
    const std::string missing = "Eksik veri: Miktar veya tür girilmedi.";
    // Missing, blank, zero and negative values share one message, while text that is not a usable
    // number is quoted back in a different one. A comma is not accepted as the decimal sign.
    const std::vector<Case> cases = {
        {"no out type", exchange(Value(), 1, ref("cash", kasa), "TRY", 1, ref("card", banka)), missing},
        {"blank in type", exchange("USD", 1, ref("cash", kasa), "  ", 1, ref("card", banka)), missing},
        {"zero amount", exchange("USD", 0, ref("cash", kasa), "TRY", 1, ref("card", banka)), missing},
        {"empty amount", exchange("USD", "", ref("cash", kasa), "TRY", 1, ref("card", banka)), missing},
        {"negative amount", exchange("USD", 5, ref("cash", kasa), "TRY", -1, ref("card", banka)), missing},
        {"decimal comma", exchange("USD", "1,5", ref("cash", kasa), "TRY", 1, ref("card", banka)),
         "could not convert string to float: '1,5'"},
        {"not a number", exchange("USD", "nan", ref("cash", kasa), "TRY", 1, ref("card", banka)),
         "could not convert string to float: 'nan'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            post(c.data);
            // Records the failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_TRUE(rows_of(kasa).empty());
    EXPECT_TRUE(rows_of(banka).empty());
}

TEST_F(CrmExchangeTest, AccountsOutsideTheUsersScopeAreRefused) {
    // The user may use Kasa but has no card accounts, so only the incoming leg is out of scope.
    // The outgoing leg must leave no row either.
    app->user_ = Map{{"role", "employee"}, {"allowed_cash_accounts", List{Value(kasa)}}};
    EXPECT_THROW(post(exchange("USD", 1, ref("cash", kasa), "TRY", 34, ref("card", banka))), PermissionError);
    EXPECT_TRUE(rows_of(kasa).empty());
}

TEST_F(CrmExchangeTest, WithoutACursorEachLegCommitsOnItsOwn) {
    // Refuses only income rows, so the outgoing expense gets through and the incoming leg fails.
    db().execute("CREATE TRIGGER fail_crm_income BEFORE INSERT ON financial_transactions FOR EACH ROW "
                 "BEGIN IF NEW.transaction_type = 'Income' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                 "'leg refused'; END IF; END");
    // Called directly instead of through post(), so no scope surrounds the two legs and the
    // expense is already committed when the income fails.
    EXPECT_THROW(fm->_execute_exchange_transaction_from_crm(
                     exchange("USD", 1, ref("cash", kasa), "TRY", 34, ref("card", banka))),
                 DatabaseError);
    // Dropped before the row checks so that the trigger does not stay on the table for later
    // tests.
    db().execute("DROP TRIGGER fail_crm_income");
    EXPECT_EQ(rows_of(kasa).size(), 1u);
    EXPECT_TRUE(rows_of(banka).empty());
}

}  // namespace
}  // namespace varnek::finance::test
