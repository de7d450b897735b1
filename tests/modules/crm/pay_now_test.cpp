// Deals paid at once from the statement: the goods, one money row per
// payment part, the line with its JSON and the tax application, and the
// refusals of parts that would leave money missing.

#include <gtest/gtest.h>

#include "core/json.h"
#include "posting_fixture.h"

namespace varnek::crm::test {
namespace {

// A deal paid at once goes through three calls: pay_now_tax_snapshot works out the taxes,
// pay_now_total gives the sum due from the deal and that snapshot, and post_pay_now stores
// everything from the deal, the payment parts and the same snapshot. The tests build the parts
// with this helper so that they add up to the total, then read the stored rows back. They cover an
// untaxed sale, a taxed purchase, and a taxed sale whose refusals and failed writes must leave
// nothing behind.
Map part(const std::string& method, const std::string& account, double amount, const std::string& currency = "TRY") {
    return Map{{"method_type", method}, {"account_id", account}, {"amount", amount}, {"currency", currency}};
}

// A deal uses this tax when it sets apply_taxes and lists it in selected_taxes; at 20 percent,
// 1000 becomes 1200.
const Map kVat{{"id", "t1"}, {"name", "KDV"}, {"rate", 20.0}, {"type", "percent"}};

TEST_F(PostingTest, APayNowSaleMovesItsPiecesBooksEachPartAndTheLine) {
    add_piece(merkez, "B-1", 10.25);
    add_piece(merkez, "B-2", 8.5);
    const Map deal{{"product", "Bilezik"},
                   {"quantity", 2},
                   {"price", 1000},
                   {"currency", "TRY"},
                   {"depot", "Merkez"},
                   {"gold_details", List{Map{{"barcode", "B-1"}, {"gram", 10.25}, {"karat", "22"}},
                                         Map{{"barcode", "B-2"}, {"gram", 8.5}, {"karat", "22"}}}}};
    // The price is per piece, so 2 x 1000 gives 2000 without a snapshot; the parts below, 1500 in
    // cash and 500 by card, make up exactly that.
    EXPECT_EQ(pay_now_total(deal, std::nullopt), 2000.0);
    service().post_pay_now("ProductOut", "Ayşe Kaya", deal,
                           List{part("cash", cash_id, 1500), part("card", card_id, 500)}, std::nullopt);
    EXPECT_TRUE(db().fetch_all("SELECT id FROM stock_items WHERE profile_id = %s", {profile_}).empty());
    EXPECT_EQ(db().fetch_all("SELECT id FROM barcode_history WHERE profile_id = %s AND sell_method = 'Peşin Satış'",
                             {profile_})
                  .size(),
              2u);
    // Sorting by falling amount fixes which row is which: the 1500 cash part comes first, the 500
    // card part second.
    const Rows money = rows("financial_transactions", "amount DESC");
    ASSERT_EQ(money.size(), 2u);
    EXPECT_EQ(money[0].get("transaction_type").to_text(), "Income");
    EXPECT_EQ(money[0].get("account_id").to_text(), cash_id);
    EXPECT_EQ(money[1].get("account_id").to_text(), card_id);
    EXPECT_EQ(money[0].get("description").to_text(), "Peşin İşlem: Bilezik (Ayşe Kaya)");
    const Row line = rows("customer_history_events").front();
    EXPECT_EQ(line.get("event_type").to_text(), "PEŞİN SATIŞ");
    // For a goods line the currency column holds the product name and transaction_amount the
    // number of pieces, 2, not the 2000 paid. The debt is 0 because nothing stays owed.
    EXPECT_EQ(line.get("currency").to_text(), "Bilezik");
    EXPECT_EQ(line.get("transaction_amount").to_number(), 2.0);
    EXPECT_EQ(line.get("debt_original").to_number(), 0.0);
    // Compared as raw text, so key order, spacing, the 2.0 number form and the unescaped Turkish
    // letters are all fixed here; a change in how the JSON is written fails this check.
    EXPECT_EQ(line.get("description").to_text(),
              R"({"main_desc": "2.0 Bilezik (Satış) - Peşin", "mode": "ProductOut", "main_product": "Bilezik", )"
              R"("main_qty": 2.0, "main_depot": "Merkez", "barcodes": ["B-1", "B-2"]})");
    // A pay-now sale writes no stock movement, unlike a statement sale posted through
    // process_excel_data.
    EXPECT_EQ(count("stock_movements"), 0);
}

TEST_F(PostingTest, APayNowPurchaseWithTaxesStoresTheSnapshotAndItsApplication) {
    const Map deal{{"product", "Hurda"}, {"quantity", "12,5"}, {"price", 100}, {"depot", "Vitrin"},
                   {"apply_taxes", true}, {"selected_taxes", List{kVat}}, {"description", " Hurda alımı "}};
    const auto snapshot = service().pay_now_tax_snapshot("ScrapIn", "Ayşe Kaya", deal, "TRY");
    // "12,5" is no plain number: the engine gets no item, so no taxes.
    EXPECT_FALSE(snapshot.has_value());

    // The copy differs in the quantity alone, now a real number, so the taxes that appear are due
    // to that change.
    Map plain = deal;
    plain.set("quantity", 12.5);
    const auto taxed = service().pay_now_tax_snapshot("ScrapIn", "Ayşe Kaya", plain, "TRY");
    ASSERT_TRUE(taxed.has_value());
    // 12.5 x 100 is 1250, and 20 percent adds 250, giving the 1500 paid in cash below.
    EXPECT_EQ(pay_now_total(plain, taxed), 1500.0);
    service().post_pay_now("ScrapIn", "Ayşe Kaya", plain, List{part("cash", cash_id, 1500)}, taxed);
    EXPECT_EQ(db().fetch_one("SELECT quantity FROM stock_items WHERE profile_id = %s", {profile_})
                  ->get("quantity")
                  .to_number(),
              12.5);
    const Row line = rows("customer_history_events").front();
    EXPECT_EQ(line.get("event_type").to_text(), "PEŞİN ALIŞ");
    const Map d = json::parse(line.get("description").to_text()).as_map();
    EXPECT_EQ(d.get("main_desc").to_text(), "12.5 Hurda (Alış) - Peşin");
    // The line keeps the snapshot that was handed to post_pay_now, so the taxes stored are the
    // ones the total was worked out with.
    EXPECT_EQ(d.get("tax_snapshot"), Value(*taxed));
    const Rows applications = rows("tax_applications");
    ASSERT_EQ(applications.size(), 1u);
    // The application names its source as customer_history, although the line is read from
    // customer_history_events; look-ups by source must use this label together with the line's id.
    EXPECT_EQ(applications[0].get("source_table").to_text(), "customer_history");
    EXPECT_EQ(applications[0].get("source_id"), line.get("id"));
    EXPECT_EQ(rows("financial_transactions").front().get("transaction_type").to_text(), "Expense");
}

TEST_F(PostingTest, APayNowDealRefusesPartsThatWouldLeaveMoneyMissingAndRollsBackWhole) {
    add_piece(merkez, "B-1", 10);
    const Map deal{{"product", "Bilezik"}, {"quantity", 1}, {"price", 1000}, {"depot", "Merkez"},
                   {"gold_details", List{Map{{"barcode", "B-1"}, {"gram", 10}, {"karat", "22"}}}},
                   {"apply_taxes", true}, {"selected_taxes", List{kVat}}};
    // One piece at 1000 with 20 percent tax comes to 1200, the amount most of the parts below
    // carry.
    const auto snapshot = service().pay_now_tax_snapshot("ProductOut", "Ayşe Kaya", deal, "TRY");
    ASSERT_TRUE(snapshot.has_value());
    // This user may sell from Merkez and use the card account but no cash account: the cash part
    // is refused in the last case, and the card part at the end of the test goes through.
    const Map employee{{"role", "employee"}, {"name", "K"}, {"allowed_depots", List{merkez}},
                       {"allowed_cash_accounts", List{}}, {"allowed_card_accounts", List{card_id}}};
    struct Case {
        const char* name;
        List parts;
        Map user;
        std::string text;
    };
    const Map admin{{"role", "admin"}, {"name", "Y"}};
    // The first three cases run as admin, so their refusals come from the parts and not from the
    // user's rights. Each text is compared whole with the exception's message.
    const std::vector<Case> cases = {
        {"unknown account", List{part("cash", "yok", 1200)}, admin, "Seçilen kasa/banka hesabı bulunamadı."},
        {"gold in trade", List{part("product", "Bilezik", 1)}, admin,
         "Bu ödeme türü peşin işlemde kullanılamaz: product"},
        {"left on the account", List{part("On Credit", "", 1200)}, admin,
         "Bu ödeme türü peşin işlemde kullanılamaz: On Credit"},
        {"account outside the scope", List{part("cash", cash_id, 1200)}, employee, "Bu hesabı kullanma yetkiniz yok."},
    };
    const auto before = counts();
    for (const Case& c : cases) {
        try {
            service(c.user).post_pay_now("ProductOut", "Ayşe Kaya", deal, c.parts, snapshot);
            ADD_FAILURE() << c.name;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.text) << c.name;
        }
        EXPECT_EQ(counts(), before) << c.name;
    }
    // The failures hit the tax, money and goods writes in turn, so a rollback that missed one of
    // these areas would show.
    for (const auto& [table, event] : std::vector<std::pair<const char*, const char*>>{
             {"tax_applications", "INSERT"}, {"financial_transactions", "INSERT"}, {"barcode_history", "UPDATE"}}) {
        FailingWrites failing(table, event);
        EXPECT_THROW(service().post_pay_now("ProductOut", "Ayşe Kaya", deal, List{part("card", card_id, 1200)}, snapshot),
                     std::exception)
            << table;
        EXPECT_EQ(counts(), before) << table;
        // Checked by itself, so the result does not depend on whether counts() covers this table.
        EXPECT_EQ(count("tax_applications"), 0) << table;
    }
    // The same deal, snapshot and piece now succeed, so the refusals and failures before it left
    // the piece available.
    service(employee).post_pay_now("ProductOut", "Ayşe Kaya", deal, List{part("card", card_id, 1200)}, snapshot);
    EXPECT_EQ(count("tax_applications"), 1);
}

}  // namespace
}  // namespace varnek::crm::test
