// The counter-sale booking against the real server: what a sale and a
// purchase write, in which order, and that every refusal or failure leaves
// nothing of the booking behind.

#include <gtest/gtest.h>

#include <functional>

#include "booking_fixture.h"
#include "core/errors.h"
#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "core/json.h"
#include "modules/stock/row_values.h"

namespace varnek::sales::test {
namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// Puts into Vitrin what the sale of sale_context takes out: two barcoded rings and a batch of five
// bangles. Tests that book something else add their own stock on top and build their own context
// or change a copy of this one.
class BookingService : public BookingDbTest {
protected:
    void SetUp() override {
        BookingDbTest::SetUp();
        add_piece(vitrin_, "Yüzük", "A1", 3.5);
        add_piece(vitrin_, "Yüzük", "A2", 3.1);
        bilezik_ = add_batch(vitrin_, "Bilezik", 5, 90);
        // The base set-up has already emptied the queue once, but the pieces above queue events
        // again. Without this call they would come ahead of the booking's own events in the
        // comparisons below.
        new_events();
    }

    // Two rings by barcode and three bangles from a batch, 3000 in all,
    // paid 1000 in cash, 500 by card, 800 by a traded-in gold piece and
    // 200 on credit.
    Map sale_context() {
        // The ring line's 6.6 grams are the 3.5 and 3.1 of A1 and A2. Its subtotal of 2700 is 1500
        // for A1, the price in details_json below, plus the unit price of 1200 for A2. The bangle
        // quantity is given as text, which the booking must read as 3.
        List lines{
            Map{{"type", "Yüzük"},
                {"quantity", 2},
                {"quantity_gr", 6.6},
                {"unique_barcode", List{"A1", "A2"}},
                {"unit_price", 1200.0},
                {"currency", "TRY"},
                {"subtotal", 2700.0},
                {"depot_name", "Vitrin"},
                {"karat", "22"}},
            Map{{"type", "Bilezik"},
                {"quantity", "3"},
                {"unique_barcode", ""},
                {"unit_price", 100.0},
                {"currency", "TRY"},
                {"subtotal", 300.0},
                {"depot_name", "Vitrin"}},
        };
        // The parts come to 2500 of the 3000. Cash, card and goods cover 2300, and the sale test
        // expects the other 700 as debt, so the 200 of the credit part does not set the debt. The
        // goods part writes its barcode with blanks around it; the tests look it up as G1.
        List parts{
            Map{{"method_type", "cash"}, {"account_id", cash_}, {"account_name", "Kasa"}, {"amount", 1000.0},
                {"original_amount", 1000.0}, {"total_val", 1000.0}, {"amount_base", 1000.0}, {"base_amount", 1000.0},
                {"currency", "TRY"}},
            Map{{"method_type", "card"}, {"account_id", card_}, {"account_name", "Banka"}, {"amount", 500.0},
                {"total_val", 500.0}, {"amount_base", 500.0}, {"base_amount", 500.0}, {"currency", "TRY"}},
            Map{{"method_type", "product"}, {"account_id", "Hurda Altın"}, {"product_name", "Hurda Altın"},
                {"quantity", 1}, {"amount", 1}, {"unit_price", 800.0}, {"currency", "TRY"}, {"total_val", 800.0},
                {"amount_base", 800.0}, {"base_amount", 800.0}, {"depot_name", "Vitrin"},
                {"gold_details", List{Map{{"barcode", " G1 "}, {"gram", 4.2}, {"karat", "22"}}}},
                {"stock_direction", "In"}},
            Map{{"method_type", "On Credit"}, {"amount_base", 200.0}},
        };
        // The same lines go in twice, as cart and as products_sold_data. A test that swaps the
        // lines replaces both, while the line helper further down edits just the second list.
        // details_json covers A1 alone, so A2 falls back on the line's price.
        return Map{{"cart", lines},
                   {"person_name", "Ayşe Yılmaz"},
                   {"stock_type", "Product"},
                   {"is_sale", true},
                   {"payment_breakdown", parts},
                   {"products_sold_data", lines},
                   {"display_currency", "TRY"},
                   {"details_json", List{Map{{"barkod", "A1"}, {"birim_fiyat", 1500}}}}};
    }

    std::string bilezik_;
};

TEST_F(BookingService, SaleWritesEveryRowInOrderWithItsEvents) {
    const Map result = service().process_pos_transaction(sale_context());
    const std::string sale_id = result.get("sale_id").to_text();
    const std::string tax_id = result.get("tax_application_id").to_text();
    ASSERT_EQ(sale_id.size(), 36u);
    ASSERT_EQ(tax_id.size(), 36u);
    EXPECT_EQ(result.get("generated_barcodes"), Value(List{}));

    // The history event, first: 3000 less 2300 paid leaves 700 on account.
    const Rows history = rows("customer_history_events");
    ASSERT_EQ(history.size(), 1u);
    const Row& event = history[0];
    EXPECT_EQ(event.get("event_type").to_text(), "Product Satis (POS)");
    EXPECT_DOUBLE_EQ(stock::to_float(event.get("debt_original")), 700.0);
    EXPECT_DOUBLE_EQ(stock::to_float(event.get("credit_original")), 0.0);
    // The history row is written ahead of the sales row and yet carries its id, so the id has to
    // be fixed before the first insert.
    EXPECT_EQ(event.get("related_id").to_text(), sale_id);
    const Value description = json::parse(event.get("description").to_text());
    EXPECT_EQ(description["mode"].to_text(), "ProductSale (POS)");
    EXPECT_EQ(description["exchange_items"].as_list().size(), 3u);

    // One money row per cash and card part, pointing at the event.
    const Rows money = rows("financial_transactions", "account_id = '" + cash_ + "' DESC");
    ASSERT_EQ(money.size(), 2u);
    for (const Row& r : money) {
        EXPECT_EQ(r.get("transaction_type").to_text(), "Income");
        EXPECT_EQ(r.get("description").to_text(), "Yüzük, Bilezik (Satis) - Ayşe Yılmaz");
    }
    // The sort expression compares account_id with the cash account, giving 1 for the cash row and
    // 0 for the card row. Descending order thus puts cash first, whatever the ids are.
    EXPECT_EQ(money[0].get("account_id").to_text(), cash_);
    EXPECT_DOUBLE_EQ(stock::to_float(money[0].get("amount")), 1000.0);
    EXPECT_EQ(money[1].get("account_id").to_text(), card_);
    EXPECT_DOUBLE_EQ(stock::to_float(money[1].get("amount")), 500.0);

    // The traded-in piece at the definition's purchase price; the sold
    // pieces gone; three bangles drawn from the batch.
    auto g1 = db().fetch_one("SELECT * FROM stock_items WHERE unique_barcode = 'G1' AND profile_id = %s", {profile_});
    ASSERT_TRUE(g1);
    EXPECT_DOUBLE_EQ(stock::to_float(g1->get("quantity")), 1.0);
    EXPECT_DOUBLE_EQ(stock::to_float(g1->get("quantity_gr")), 4.2);
    EXPECT_DOUBLE_EQ(stock::to_float(g1->get("purchase_price_base")), 750.0);
    EXPECT_EQ(g1->get("depot_id").to_text(), vitrin_);
    // Barcoded pieces are deleted when sold, while a batch keeps its row with a lower quantity: 5
    // less 3 leaves 2.
    EXPECT_FALSE(db().fetch_one("SELECT id FROM stock_items WHERE unique_barcode IN ('A1', 'A2')"));
    EXPECT_DOUBLE_EQ(quantity_of(bilezik_), 2.0);

    // Barcode history: A1 at its detail price, A2 at the line's price.
    auto history_of = [&](const std::string& barcode) {
        return *m_->barcode_history_manager.get_history(barcode);
    };
    EXPECT_TRUE(history_of("A1").flag("is_sold"));
    EXPECT_DOUBLE_EQ(history_of("A1").real("sell_price"), 1500.0);
    EXPECT_EQ(history_of("A1").text("sell_method"), "POS Satis");
    EXPECT_EQ(history_of("A1").text("sell_to"), "Ayşe Yılmaz");
    EXPECT_DOUBLE_EQ(history_of("A2").real("sell_price"), 1200.0);
    EXPECT_EQ(history_of("G1").text("buy_method"), "POS Takas Tahsilat");
    EXPECT_DOUBLE_EQ(history_of("G1").real("buy_price"), 750.0);

    // One movement row per line, by the signed-in user.
    const Rows moves = rows("stock_movements", "product_name DESC");
    // Sorting by name downwards puts Yüzük before Bilezik, so moves[1] is the bangle line, whose
    // text quantity arrives as a number.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].get("product_name").to_text(), "Yüzük");
    for (const Row& r : moves) {
        EXPECT_EQ(r.get("operation_type").to_text(), "Satis");
        EXPECT_EQ(r.get("source").to_text(), "Vitrin");
        EXPECT_EQ(r.get("destination").to_text(), "Ayşe Yılmaz");
        EXPECT_EQ(r.get("description").to_text(), "Satis Fisi");
        EXPECT_EQ(r.get("user").to_text(), "Kasiyer Ali");
    }
    EXPECT_DOUBLE_EQ(stock::to_float(moves[1].get("quantity")), 3.0);

    // The sales row and its tax application with the fallback snapshot.
    const Rows sales = rows("sales");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].get("id").to_text(), sale_id);
    EXPECT_DOUBLE_EQ(stock::to_float(sales[0].get("total_amount")), 3000.0);
    // A part is listed by its account_name; the goods and credit parts have none and appear by
    // their method_type.
    EXPECT_EQ(sales[0].get("payment_method_summary").to_text(), "Kasa, Banka, product, On Credit");
    const Rows taxes = rows("tax_applications");
    ASSERT_EQ(taxes.size(), 1u);
    EXPECT_EQ(taxes[0].get("id").to_text(), tax_id);
    EXPECT_EQ(taxes[0].get("source_id").to_text(), sale_id);
    const Value snapshot = json::parse(taxes[0].get("snapshot_json").to_text());
    EXPECT_EQ(snapshot["version"], Value(1));
    EXPECT_EQ(snapshot["source_table"].to_text(), "sales");
    EXPECT_EQ(snapshot["tax_application_id"].to_text(), tax_id);

    // The change events follow the stages' order; the cart lines' movement
    // lines are written together after the lines' stock.
    const Events expected{
        {"customer_history_events", "ADD"}, {"financial_transactions", "ADD"}, {"financial_transactions", "ADD"},
        {"stock_items", "ADD"},             {"barcode_history", "ADD"},        {"stock_items", "DELETE"},
        {"stock_items", "DELETE"},          {"barcode_history", "UPDATE"},     {"barcode_history", "UPDATE"},
        {"stock_items", "UPDATE"},          {"stock_movements", "ADD"},        {"stock_movements", "ADD"},
        {"sales", "ADD"},                   {"tax_applications", "ADD"}};
    // Fourteen events: one history row, two money rows, G1 with its history, A1 and A2 deleted and
    // then both histories updated, the batch, two movements, the sale and its tax row. A stage
    // that is moved, or that writes row by row where it now writes in groups, changes this list.
    EXPECT_EQ(new_events(), expected);
}

// The customer is looked up once for all the money rows, and only for
// that booking: a later write of the same name asks again.
TEST_F(BookingService, MoneyRowsNameTheCustomerOfThatBooking) {
    // The name has to equal person_name in the context, since the booking gets no person id and
    // can find this row by name alone.
    const std::string person = db::new_uuid4();
    db().execute("INSERT INTO persons (id, profile_id, full_name) VALUES (%s, %s, %s)",
                 {person, profile_, "Ayşe Yılmaz"});
    service().process_pos_transaction(sale_context());
    const Rows money = rows("financial_transactions");
    ASSERT_EQ(money.size(), 2u);
    for (const Row& r : money) EXPECT_EQ(r.get("related_person_id").to_text(), person);

    // With the person gone, a new lookup finds nobody and gives null. A lookup kept from the
    // booking would still give the old id, so the null at the end tells the two apart.
    db().execute("DELETE FROM persons WHERE id = %s", {person});
    const db::Record later = db::records::FinancialTransaction().make({{"transaction_date", "05.05.2025"},
                                                                       {"transaction_type", "Income"},
                                                                       {"original_amount", 5.0},
                                                                       {"currency", "TRY"},
                                                                       {"base_amount", 5.0},
                                                                       {"person_full_name", "Ayşe Yılmaz"}});
    m_->cash_managers->at(cash_)->add_item(later);
    const auto row = db().fetch_one("SELECT related_person_id FROM financial_transactions WHERE id = %s",
                                    {later.text("id")});
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->get("related_person_id").is_null());
}

// Money parts share one statement only with the money parts next to them:
// a goods part between two keeps every row, and its event, in the order of
// the parts, and each money row stays on its own account.
TEST_F(BookingService, MoneyRowsAroundAGoodsPartKeepTheOrderOfTheParts) {
    Map ctx = sale_context();
    List parts = ctx.get("payment_breakdown").as_list();
    std::swap(parts[1], parts[2]);  // cash, traded-in piece, card
    ctx.set("payment_breakdown", parts);
    service().process_pos_transaction(ctx);

    const Events events = new_events();
    // Building the range below from fewer than five events would run past the end, so this has to
    // stop the test. Five are enough: with cash, goods and card in that order, the card row is the
    // fifth event.
    ASSERT_GE(events.size(), 5u);
    const Events first(events.begin(), events.begin() + 5);
    EXPECT_EQ(first, (Events{{"customer_history_events", "ADD"},
                             {"financial_transactions", "ADD"},
                             {"stock_items", "ADD"},
                             {"barcode_history", "ADD"},
                             {"financial_transactions", "ADD"}}));
    const Rows money = rows("financial_transactions", "account_id = '" + cash_ + "' DESC");
    ASSERT_EQ(money.size(), 2u);
    EXPECT_EQ(money[0].get("account_id").to_text(), cash_);
    EXPECT_DOUBLE_EQ(stock::to_float(money[0].get("amount")), 1000.0);
    EXPECT_EQ(money[1].get("account_id").to_text(), card_);
    EXPECT_DOUBLE_EQ(stock::to_float(money[1].get("amount")), 500.0);
}

// A sale of batches only draws every line down as a line of its own
// would, an item sold on two lines included: the second line sees what
// the first left, and a shortfall there refuses the whole sale.
TEST_F(BookingService, SaleOfBatchesDrawsEachLineAsItsOwn) {
    auto batch_line = [](const std::string& item, int quantity) {
        return Map{{"type", item},         {"quantity", quantity}, {"unique_barcode", ""}, {"unit_price", 1000.0},
                   {"currency", "TRY"},    {"subtotal", 1000.0},   {"depot_name", "Vitrin"}};
    };
    // In the first case the bangles go from 5 to 3 to 1. In the second the first line leaves 2 and
    // the last line asks for 3, which gives the figures in the message; the refusal puts back the
    // three bangles and the one künye, so 5 and 2 remain.
    const struct {
        int bangles_first, bangles_again;
        const char* refusal;  // empty: the sale goes through
        double bangles_left, kunye_left;
    } cases[] = {
        {2, 2, "", 1.0, 1.0},
        {3, 3, "Yetersiz stok! İstenen: 3.0, Mevcut: 2.0", 5.0, 2.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each round gets items of its own, because the first leaves one bangle and one künye in
        // stock that the next could draw on. The counter is raised in the first initializer, which
        // is complete before the second one reads it.
        const std::string bangle = "Burma " + std::to_string(++n), kunye_item = "Künye " + std::to_string(n);
        SCOPED_TRACE(bangle);
        const std::string bangles = add_batch(vitrin_, bangle, 5, 90);
        const std::string kunye = add_batch(vitrin_, kunye_item, 2, 50);
        Map ctx = sale_context();
        const List lines{batch_line(bangle, c.bangles_first), batch_line(kunye_item, 1),
                         batch_line(bangle, c.bangles_again)};
        ctx.set("cart", lines);
        ctx.set("products_sold_data", lines);
        ctx["payment_breakdown"].as_list().at(2).as_map()["gold_details"].as_list().at(0).as_map().set(
            "barcode", "G" + std::to_string(n));  // a new traded-in piece each time
        const std::string before = footprint();
        if (std::string(c.refusal).empty()) {
            EXPECT_NO_THROW(service().process_pos_transaction(ctx));
        } else {
            try {
                service().process_pos_transaction(ctx);
                ADD_FAILURE() << "the booking went through";
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            }
            EXPECT_EQ(footprint(), before);
        }
        EXPECT_DOUBLE_EQ(quantity_of(bangles), c.bangles_left);
        EXPECT_DOUBLE_EQ(quantity_of(kunye), c.kunye_left);
    }
}

// One line brings in two pieces, of which C1 has an entry in details_json and C2 has none. C1
// takes its 5.5 grams, its price of 2000 and karat 22 from there, while C2 takes 3 grams and 900
// from the line and karat 14 from the definition.
TEST_F(BookingService, PurchaseTakesPiecesAndBatchesIntoStock) {
    List lines{
        Map{{"type", "Hurda Altın"},
            {"quantity", 2},
            {"quantity_gr", 3.0},
            {"unique_barcode", List{"C1", "C2"}},
            {"unit_price", 900.0},
            {"currency", "TRY"},
            {"subtotal", 1800.0},
            {"depot_name", "Vitrin"},
            {"karat", ""}},
    };
    Map ctx{{"cart", lines},
            {"person_name", "Toptancı Kemal"},
            {"stock_type", "Product"},
            {"is_sale", false},
            {"payment_breakdown",
             List{Map{{"method_type", "cash"}, {"account_id", cash_}, {"total_val", 1800.0}, {"currency", "TRY"}}}},
            {"products_sold_data", lines},
            {"display_currency", "TRY"},
            {"details_json",
             List{Map{{"barkod", "C1"}, {"gram", 5.5}, {"saflik", "22"}, {"birim_fiyat", 2000}, {"para_birimi", "USD"}}}}};

    const Map result = service().process_pos_transaction(ctx);
    // The maps are compared whole, so a purchase must return no sale_id and no tax_application_id.
    // The counts of zero further down confirm that it writes neither row.
    EXPECT_EQ(result, (Map{{"generated_barcodes", List{"C1", "C2"}}}));

    const Rows pieces = db().fetch_all(
        "SELECT * FROM stock_items WHERE profile_id = %s AND unique_barcode LIKE %s ORDER BY unique_barcode",
        {profile_, "C%"});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(stock::to_float(pieces[0].get("quantity_gr")), 5.5);
    EXPECT_DOUBLE_EQ(stock::to_float(pieces[0].get("purchase_price_base")), 2000.0);
    EXPECT_DOUBLE_EQ(stock::to_float(pieces[1].get("quantity_gr")), 3.0);  // the line's grams
    EXPECT_DOUBLE_EQ(stock::to_float(pieces[1].get("purchase_price_base")), 900.0);
    for (const Row& p : pieces) EXPECT_DOUBLE_EQ(stock::to_float(p.get("quantity")), 1.0);

    const auto c1 = *m_->barcode_history_manager.get_history("C1");
    const auto c2 = *m_->barcode_history_manager.get_history("C2");
    EXPECT_EQ(c1.text("karat"), "22");
    EXPECT_EQ(c2.text("karat"), "14");  // from the product definition
    EXPECT_EQ(c2.text("buy_method"), "POS Alis");
    EXPECT_EQ(c2.text("buy_from"), "Toptancı Kemal");

    const Rows moves = rows("stock_movements");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].get("operation_type").to_text(), "Alis");
    EXPECT_EQ(moves[0].get("source").to_text(), "Toptancı Kemal");
    EXPECT_EQ(moves[0].get("destination").to_text(), "Vitrin");
    const Rows money = rows("financial_transactions");
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].get("transaction_type").to_text(), "Expense");
    EXPECT_EQ(count("sales"), 0);
    EXPECT_EQ(count("tax_applications"), 0);
    EXPECT_DOUBLE_EQ(stock::to_float(rows("customer_history_events")[0].get("credit_original")), 0.0);
}

// Goods move both ways in one purchase: three çeyrek come in and two hurda leave as payment. The
// line names a barcode, X9, but in the Ziynet stock type it is expected to go into a batch, so the
// returned list stays empty.
TEST_F(BookingService, UnbarcodedPurchaseAndTradeOutMoveBatches) {
    // Cost and stock type match the line and the context below, so the 3 bought join these 4.
    const std::string ceyrek = add_batch(vitrin_, "Çeyrek", 4, 500, "Ziynet");
    // The payment is taken from here: the part lists no gold_details, so its amount of 2 comes off
    // this batch as a quantity, 10 less 2.
    const std::string hurda = add_batch(vitrin_, "Hurda Altın", 10, 750);
    List lines{Map{{"type", "Çeyrek"}, {"quantity", 3}, {"unique_barcode", List{"X9"}}, {"unit_price", 500.0},
                   {"subtotal", 1500.0}, {"depot_name", "Vitrin"}}};
    Map ctx{{"cart", lines},
            {"person_name", "Toptancı Kemal"},
            {"stock_type", "Ziynet"},
            {"is_sale", false},
            {"payment_breakdown", List{Map{{"method_type", "product"}, {"account_id", "Hurda Altın"},
                                           {"amount", 2}, {"amount_base", 1500.0},
                                           {"depot_name", "Vitrin"}}}},
            {"products_sold_data", lines},
            {"display_currency", "TRY"}};
    EXPECT_EQ(service().process_pos_transaction(ctx), (Map{{"generated_barcodes", List{}}}));
    EXPECT_DOUBLE_EQ(quantity_of(ceyrek), 7.0);  // same cost: the same batch
    EXPECT_DOUBLE_EQ(quantity_of(hurda), 8.0);   // traded out to the supplier
}


// Pays a supplier with two barcoded pieces that lie in Vitrin. The first attempt names another
// depot and must fail without a trace; the second differs in nothing but the depot and goes
// through, which also shows that the first left both pieces in place.
TEST_F(BookingService, TradeOutSellsTheSuppliersPiecesFromThePartsDepot) {
    add_piece(vitrin_, "Hurda Altın", "G7", 4.0);
    add_piece(vitrin_, "Hurda Altın", "G8", 5.0);
    List lines{Map{{"type", "Bilezik"}, {"quantity", 1}, {"unit_price", 2200.0}, {"subtotal", 2200.0},
                   {"depot_name", "Vitrin"}}};
    // Only the payment part takes its depot from the argument. The bought line stays in Vitrin, so
    // a refusal comes from the pieces that are paid with. The middle entry of gold_details has no
    // barcode and is expected to be passed over, leaving two pieces for the amount of 2.
    auto purchase = [&](const std::string& depot) {
        return Map{{"cart", lines},
                   {"person_name", "Toptancı Kemal"},
                   {"stock_type", "Product"},
                   {"is_sale", false},
                   {"payment_breakdown",
                    List{Map{{"method_type", "product"}, {"account_id", "Hurda Altın"}, {"amount", 2},
                             {"unit_price", 1100.0}, {"amount_base", 2200.0}, {"depot_name", depot},
                             {"gold_details", List{Map{{"barcode", "G7"}, {"gram", 4.0}},
                                                   Map{{"barcode", ""}, {"gram", 1.0}},
                                                   Map{{"barcode", "G8"}, {"gram", 5.0}}}}}}},
                   {"products_sold_data", lines},
                   {"display_currency", "TRY"}};
    };
    // The depot has to exist, or the booking would be refused for an unknown depot instead of for
    // the missing pieces.
    add_depot("Atölye");
    const std::string before = footprint();
    EXPECT_THROW(service().process_pos_transaction(purchase("Atölye")), InvalidValueError);
    EXPECT_EQ(footprint(), before);

    service().process_pos_transaction(purchase("Vitrin"));
    EXPECT_FALSE(db().fetch_one("SELECT id FROM stock_items WHERE unique_barcode IN ('G7', 'G8')"));
    for (const char* barcode : {"G7", "G8"}) {
        const auto h = *m_->barcode_history_manager.get_history(barcode);
        EXPECT_TRUE(h.flag("is_sold")) << barcode;
        EXPECT_EQ(h.text("sell_method"), "POS Takas Ödeme");
        EXPECT_EQ(h.text("sell_to"), "Toptancı Kemal");
        // The price for one piece is the part's unit price, not its 2200 in all.
        EXPECT_DOUBLE_EQ(h.real("sell_price"), 1100.0);
    }
}

TEST_F(BookingService, TradeInWithoutPiecesOrDefinitionAndAStoredTaxSnapshot) {
    const std::string scrap = add_batch(vitrin_, "22 Ayar Hurda", 10, 2000, "Scrap");
    List lines{Map{{"type", "22 Ayar Hurda"}, {"quantity", 2.5}, {"unique_barcode", List{"A1"}},
                   {"unit_price", 2400.0}, {"subtotal", 6000.0}, {"depot_name", "Vitrin"}}};
    const Map snapshot{{"version", 2},          {"apply_taxes", true}, {"currency", "TRY"},
                       {"subtotal", 6000.0},    {"tax_total", 120.0},  {"grand_total", 6120.0},
                       {"tax_profile_id", "p1"}, {"lines", List{}}};
    const Map ctx{{"cart", lines},
                  {"person_name", "Ayşe Yılmaz"},
                  {"stock_type", "Scrap"},
                  {"is_sale", true},
                  {"payment_breakdown",
                   List{Map{{"method_type", "product"}, {"account_id", "Eski Künye"}, {"amount", 5},
                            {"amount_base", 6120.0}, {"depot_name", "Vitrin"}}}},
                  {"products_sold_data", lines},
                  {"display_currency", "TRY"},
                  {"tax_snapshot", snapshot}};
    const Map result = service().process_pos_transaction(ctx);

    // A scrap line is drawn down by weight; its barcodes are not read.
    EXPECT_DOUBLE_EQ(quantity_of(scrap), 7.5);
    // The line lists A1, a ring from the set-up, so a booking that read the barcodes would have
    // deleted it.
    EXPECT_TRUE(db().fetch_one("SELECT id FROM stock_items WHERE unique_barcode = 'A1'"));
    // Goods without a definition come in at no cost, as one batch.
    auto traded = db().fetch_one("SELECT * FROM stock_items WHERE item_type_name = 'Eski Künye' AND profile_id = %s",
                                 {profile_});
    ASSERT_TRUE(traded);
    EXPECT_DOUBLE_EQ(stock::to_float(traded->get("quantity")), 5.0);
    EXPECT_DOUBLE_EQ(stock::to_float(traded->get("purchase_price_base")), 0.0);
    EXPECT_EQ(traded->get("depot_id").to_text(), vitrin_);

    // The snapshot is stored whole, with where it belongs added.
    const Row tax = rows("tax_applications")[0];
    EXPECT_DOUBLE_EQ(stock::to_float(tax.get("tax_total")), 120.0);
    EXPECT_DOUBLE_EQ(stock::to_float(tax.get("grand_total")), 6120.0);
    // Three keys are added to a copy of what was passed in and the two are compared whole, so a
    // key that is lost, changed or added besides these fails the test.
    Map stored = snapshot;
    stored.set("source_table", "sales");
    stored.set("source_id", result.get("sale_id"));
    stored.set("tax_application_id", result.get("tax_application_id"));
    EXPECT_EQ(json::parse(tax.get("snapshot_json").to_text()), Value(stored));
    // With a snapshot the sale's total is its grand_total, 6000 plus 120 tax, and not the line's
    // subtotal.
    EXPECT_DOUBLE_EQ(stock::to_float(rows("sales")[0].get("total_amount")), 6120.0);
}

// What a refused booking did wrong, and what the error must say.
struct Refusal {
    const char* name;
    std::function<void(Map& ctx, Map& user, TransactionManagers& managers)> change;
    const char* message;
};

// These helpers return references into ctx, so an edit changes the context itself; at throws if
// the entry is not there. In sale_context the parts are 0 cash, 1 card, 2 goods and 3 credit, and
// the lines are 0 rings and 1 bangles.
Map& part(Map& ctx, std::size_t i) { return ctx["payment_breakdown"].as_list().at(i).as_map(); }
Map& line(Map& ctx, std::size_t i) { return ctx["products_sold_data"].as_list().at(i).as_map(); }
Map& gold_piece(Map& ctx) { return part(ctx, 2)["gold_details"].as_list().at(0).as_map(); }

// Each case breaks one thing in an otherwise valid sale. By the event order above, history, money
// and trade-in rows come before the lines' stock, so a refusal at a line can have earlier writes
// to undo, which the footprint would show.
TEST_F(BookingService, EveryRefusalLeavesNothingBehind) {
    const Refusal cases[] = {
        {"money part without its account's manager",
         [](Map& c, Map&, auto&) { part(c, 0).set("account_id", "no-such-account"); },
         "No transaction manager for the cash account: no-such-account"},
        {"line from an unknown depot", [](Map& c, Map&, auto&) { line(c, 1).set("depot_name", "Yok"); },
         "Depo bulunamadı: Yok"},
        {"line naming no depot", [](Map& c, Map&, auto&) { line(c, 1).set("depot_name", ""); },
         "Depo bulunamadı: "},
        {"trade into an unknown depot", [](Map& c, Map&, auto&) { part(c, 2).set("depot_name", "Yok"); },
         "Depo bulunamadı: Yok"},
        {"more bangles than the batch holds", [](Map& c, Map&, auto&) { line(c, 1).set("quantity", 6); },
         "Yetersiz stok!"},
        {"traded-in piece without barcode", [](Map& c, Map&, auto&) { gold_piece(c).set("barcode", " "); },
         "Takas parçası barkod ve gram olmadan alınamaz: Hurda Altın"},
        {"traded-in piece without grams", [](Map& c, Map&, auto&) { gold_piece(c).set("gram", "0"); },
         "Takas parçası barkod ve gram olmadan alınamaz: Hurda Altın"},
        {"pieces that lie in another depot",
         [this](Map& c, Map&, auto&) {
             // The depot is real but empty, so its name is found and the refusal comes from the
             // two rings not lying there. It stays in the database for the later cases, which do
             // not name it.
             add_depot("Kasa Arkası");
             line(c, 0).set("depot_name", "Kasa Arkası");
         },
         "Barkod stok düşümü eksik: istenen=2"},
        {"cash account outside the user's accounts",
         [this](Map&, Map& u, auto&) {
             // The card account and the depot stay allowed, so the missing cash account is the one
             // thing that can be refused. The role matters too: the admin user carries no such
             // lists and is let through.
             u = Map{{"name", "Stajyer"}, {"role", "employee"}, {"allowed_cash_accounts", List{}},
                     {"allowed_card_accounts", List{card_}}, {"allowed_depots", List{vitrin_}}};
         },
         "The signed-in user may not use the cash account"},
        {"depot outside the user's depots",
         [this](Map&, Map& u, auto&) {
             // The other way round: both accounts are allowed and the depot list is empty.
             u = Map{{"name", "Stajyer"}, {"role", "employee"}, {"allowed_cash_accounts", List{cash_}},
                     {"allowed_card_accounts", List{card_}}, {"allowed_depots", List{}}};
         },
         "The signed-in user may not use the depot: Vitrin"},
        {"no tax application manager",
         [](Map&, Map&, TransactionManagers& m) { m.tax_application_manager = nullptr; },
         "tax_application_manager is required for POS sales."},
        {"no movement log manager",
         [](Map&, Map&, TransactionManagers& m) { m.stock_movement_manager = nullptr; },
         "stock_movement_manager"},
        {"context without the lines to book", [](Map& c, Map&, auto&) { c.erase("products_sold_data"); },
         "products_sold_data"},
        {"signed-in user without a name", [](Map&, Map& u, auto&) { u.erase("name"); },
         "current_user is missing the key: name"},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        // Built anew for each case, so no change carries over. map returns a set of its own, and
        // clearing a pointer in it leaves m_ as it was.
        Map ctx = sale_context();
        Map user = admin_user();
        TransactionManagers managers = m_->map();
        r.change(ctx, user, managers);
        const std::string before = footprint();
        // service() would hand over the full manager set, so the service is built by hand from the
        // changed one. It stands outside the try: the refusal has to come from the booking, and a
        // constructor that throws fails the test.
        TransactionService svc(*data_, managers, *currency_, user);
        try {
            svc.process_pos_transaction(ctx);
            ADD_FAILURE() << "the booking went through";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(footprint(), before);
    }
    // The same booking unchanged still goes through afterwards.
    EXPECT_NO_THROW(service().process_pos_transaction(sale_context()));
}

// A fault the database raises at one write of each stage in turn.
TEST_F(BookingService, FaultAtAnyStageRollsTheWholeBookingBack) {
    // Table and event together pick out one stage of sale_context. On stock_items an UPDATE is the
    // batch alone, because G1 is inserted and the rings are deleted; on barcode_history an INSERT
    // is G1 and an UPDATE a sold ring. The last entries fail when the earlier stages have already
    // written their rows.
    const struct {
        const char* stage;
        const char* table;
        const char* event;
    } faults[] = {
        {"history event", "customer_history_events", "INSERT"},
        {"money part", "financial_transactions", "INSERT"},
        {"trade-in barcode history", "barcode_history", "INSERT"},
        {"sold piece's barcode history", "barcode_history", "UPDATE"},
        {"batch drawn down", "stock_items", "UPDATE"},
        {"movement log", "stock_movements", "INSERT"},
        {"sales row", "sales", "INSERT"},
        {"tax application", "tax_applications", "INSERT"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.stage);
        const std::string before = footprint();
        // The trigger makes the server refuse the statement, so the error comes up through the
        // managers as a real one would. SQLSTATE 45000 is the state set aside for errors raised by
        // the user. Table and event are pasted in because names cannot be bound as values.
        db().execute(std::string("CREATE TRIGGER booking_fault BEFORE ") + f.event + " ON `" + f.table +
                     "` FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected fault'");
        try {
            service().process_pos_transaction(sale_context());
            ADD_FAILURE() << "the booking went through";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("injected fault"), std::string::npos) << e.what();
        }
        // Reached whether or not the booking threw a standard exception. The next round creates a
        // trigger of the same name, and a leftover one would also block the final booking.
        db().execute("DROP TRIGGER booking_fault");
        EXPECT_EQ(footprint(), before);
    }
    // After eight failed tries the rings, the bangles and the barcode G1 must be as they were at
    // the start for this to pass.
    EXPECT_NO_THROW(service().process_pos_transaction(sale_context()));
}

}  // namespace
}  // namespace varnek::sales::test
