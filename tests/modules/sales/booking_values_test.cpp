// The booking as a careless screen or a damaged cart would feed it: every
// value that cannot be true is refused before the transaction opens, with
// a message that names the line or payment, and leaves every table and the
// change queue as they were; values that read by the shop's rule book.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "booking_fixture.h"
#include "core/errors.h"
#include "modules/stock/row_values.h"

namespace varnek::sales::test {
namespace {

// Runs bookings against a database stocked with one batch of bangles, one of scrap and two
// barcoded rings. The helpers take loose values, so a test can put text, NaN or a negative number
// where a screen would send a quantity or an amount.
class BookingValues : public BookingDbTest {
protected:
    // The base set-up comes first because the stock added here is placed in its depot.
    void SetUp() override {
        BookingDbTest::SetUp();
        bilezik_ = add_batch(vitrin_, "Bilezik", 5, 900);
        hurda_ = add_batch(vitrin_, "22 Ayar Hurda", 10, 2000, "Scrap");
        add_piece(vitrin_, "Yüzük", "A1", 3.5);
        add_piece(vitrin_, "Yüzük", "A2", 3.1);
        // Called for its effect: events caused by the set-up are taken out, so a later check for
        // new events sees only those of a booking.
        new_events();
    }

    // The subtotal stays at 3000 unless it is passed in, so a bad quantity is the only thing wrong
    // with the line.
    static Map lot_line(const Value& quantity, const Value& subtotal = 3000.0) {
        return Map{{"type", "Bilezik"}, {"quantity", quantity}, {"unit_price", 1000.0}, {"currency", "TRY"},
                   {"subtotal", subtotal}, {"depot_name", "Vitrin"}};
    }
    // The same value goes into all three amount keys, so no sound figure is left beside a bad one.
    Map cash_part(const Value& amount) const {
        return Map{{"method_type", "cash"}, {"account_id", cash_}, {"account_name", "Kasa"}, {"amount", amount},
                   {"total_val", amount},   {"amount_base", amount}, {"currency", "TRY"}};
    }
    // Worth 800, it goes with a cash part of 2200 to make up 3000. Only the weight of its single
    // piece varies.
    static Map trade_in_part(const Value& gram) {
        return Map{{"method_type", "product"}, {"account_id", "Hurda Altın"}, {"amount", 1},
                   {"total_val", 800.0},       {"amount_base", 800.0},      {"depot_name", "Vitrin"},
                   {"gold_details", List{Map{{"barcode", "G1"}, {"gram", gram}, {"karat", "22"}}}}};
    }
    // A sale of three bangles for 3000 paid in cash.
    Map sale(List lines, List parts, const std::string& kind = "Product") const {
        // The same lines fill the cart and the sold products, so the two lists cannot disagree and
        // cause a refusal of their own.
        return Map{{"cart", lines},
                   {"person_name", "Ayşe Yılmaz"},
                   {"stock_type", kind},
                   {"is_sale", true},
                   {"payment_breakdown", parts},
                   {"products_sold_data", lines},
                   {"display_currency", "TRY"}};
    }
    Map sale_of(const Value& quantity) const { return sale({lot_line(quantity)}, {cash_part(3000.0)}); }

    // The row count of every table of the schema, and the change queue's
    // last event.
    std::string everything() {
        std::string out;
        // The names come from the schema itself, so a newly added table is covered without a
        // change here. The fixed order keeps two results comparable as text.
        for (const Row& t : db().fetch_all(
                 "SELECT TABLE_NAME AS t FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                 "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME"))
            out += t.get("t").to_text() + "=" +
                   db().fetch_one("SELECT COUNT(*) AS n FROM `" + t.get("t").to_text() + "`")->get("n").to_text() +
                   " ";
        // An empty queue gives 0 instead of null, so the text can be built before any event
        // exists.
        out += "last_event=" + db().fetch_one("SELECT COALESCE(MAX(id), 0) AS m FROM local_sync_queue")->get("m").to_text();
        return out + " " + footprint();
    }

    std::string bilezik_, hurda_;
};

TEST_F(BookingValues, ImpossibleValuesAreRefusedBeforeAnythingIsWritten) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // Unreadable values are quoted in the message. An empty quantity reads as zero and gets the
    // message for zero, while "1e308" is a readable number and is refused for its size. Lines,
    // payments and pieces are counted from 1, and with several bad lines the first one is
    // reported. In the last case the 9e14 of each line draws no complaint, but their sum of 1.8e15
    // does.
    const struct {
        const char* what;
        // A function and not a finished map, so the context is built inside the loop, under the
        // trace that names the case.
        std::function<Map()> context;
        std::string message;
    } cases[] = {
        {"lot line of quantity 0, paid 0", [&] { return sale({lot_line(0)}, {cash_part(0)}); },
         "Satır 1 (Bilezik): miktar sıfırdan büyük olmalı."},
        {"lot line of quantity -2, paid -6000", [&] { return sale({lot_line(-2, -6000.0)}, {cash_part(-6000.0)}); },
         "Satır 1 (Bilezik): miktar sıfırdan büyük olmalı."},
        {"quantity \"nan\"", [&] { return sale_of("nan"); },
         "Satır 1 (Bilezik): miktar geçerli bir sayı değil: \"nan\""},
        {"quantity \"inf\"", [&] { return sale_of("inf"); },
         "Satır 1 (Bilezik): miktar geçerli bir sayı değil: \"inf\""},
        {"quantity \"\"", [&] { return sale_of(""); }, "Satır 1 (Bilezik): miktar sıfırdan büyük olmalı."},
        {"quantity NaN", [&] { return sale_of(nan); },
         "Satır 1 (Bilezik): miktar geçerli bir sayı değil: \"" + Value(nan).to_text() + "\""},
        {"quantity \"abc\"", [&] { return sale_of("abc"); },
         "Satır 1 (Bilezik): miktar geçerli bir sayı değil: \"abc\""},
        {"quantity \"1e308\"", [&] { return sale_of("1e308"); }, "Satır 1 (Bilezik): miktar çok büyük."},
        {"scrap line of -1,5 grams",
         [&] {
             // The text reads as -1.5 by the comma rule, so it is refused for its sign and not as
             // an unreadable number.
             Map l = lot_line("-1,5");
             l.set("type", "22 Ayar Hurda");
             return sale({l}, {cash_part(3000.0)}, "Scrap");
         },
         "Satır 1 (22 Ayar Hurda): miktar sıfırdan büyük olmalı."},
        {"payment \"nan\"", [&] { return sale({lot_line(3)}, {cash_part("nan")}); },
         "Ödeme 1 (Kasa): tutar geçerli bir sayı değil: \"nan\""},
        {"payment \"inf\"", [&] { return sale({lot_line(3)}, {cash_part("inf")}); },
         "Ödeme 1 (Kasa): tutar geçerli bir sayı değil: \"inf\""},
        {"payment of infinity", [&] { return sale({lot_line(3)}, {cash_part(inf)}); },
         "Ödeme 1 (Kasa): tutar geçerli bir sayı değil: \"" + Value(inf).to_text() + "\""},
        {"payment -3000", [&] { return sale({lot_line(3)}, {cash_part(-3000.0)}); },
         "Ödeme 1 (Kasa): tutar eksi olamaz."},
        {"payment \"1e308\"", [&] { return sale({lot_line(3)}, {cash_part("1e308")}); },
         "Ödeme 1 (Kasa): tutar çok büyük."},
        {"credit part below 0",
         [&] { return sale({lot_line(3)}, {Map{{"method_type", "On Credit"}, {"amount_base", -3000.0}}}); },
         "Ödeme 1 (On Credit): tutar eksi olamaz."},
        {"empty cart with a payment of 100", [&] { return sale({}, {cash_part(100.0)}); },
         "Sepette ürün satırı yok."},
        {"trade-in piece of 0 grams", [&] { return sale({lot_line(3)}, {cash_part(2200.0), trade_in_part(0)}); },
         "Takas parçası barkod ve gram olmadan alınamaz: Hurda Altın"},
        {"trade-in piece of -4 grams", [&] { return sale({lot_line(3)}, {cash_part(2200.0), trade_in_part(-4)}); },
         "Ödeme 2 (Hurda Altın), parça 1: gram eksi olamaz."},
        {"all lines refused but the first",
         [&] { return sale({lot_line(3), lot_line(0), lot_line("x")}, {cash_part(3000.0)}); },
         "Satır 2 (Bilezik): miktar sıfırdan büyük olmalı."},
        {"two barcodes for one ring",
         [&] {
             // Each barcode stands for one piece, so two barcodes with a quantity of 1 contradict
             // each other. Both rings exist in stock, which leaves the count as the only fault.
             return sale({Map{{"type", "Yüzük"}, {"quantity", 1}, {"unique_barcode", List{"A1", "A2"}},
                              {"subtotal", 3000.0}, {"depot_name", "Vitrin"}}},
                         {cash_part(3000.0)});
         },
         "Satır 1 (Yüzük): 2 barkod için miktar 1; miktar barkod sayısına eşit olmalı."},
        {"line total \"inf\"", [&] { return sale({lot_line(3, "inf")}, {cash_part(3000.0)}); },
         "Satır 1 (Bilezik): ara toplam geçerli bir sayı değil: \"inf\""},
        {"cart total beyond what the ledgers hold",
         [&] { return sale({lot_line(3, 9e14), lot_line(2, 9e14)}, {cash_part(3000.0)}); },
         "Satış toplamı çok büyük."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for every case, so a change is pinned on the booking that made it.
        const std::string before = everything();
        try {
            service().process_pos_transaction(c.context());
            ADD_FAILURE() << "the booking went through";
        } catch (const InvalidValueError& e) {
            // The whole message is compared, because it has to lead the user to the right line or
            // payment. An exception of another type is not caught here and fails the test.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(everything(), before);
        EXPECT_TRUE(new_events().empty());
    }
    // A quantity changed in place would leave the row counts equal, so the stock itself is checked
    // once after all the refusals.
    EXPECT_DOUBLE_EQ(quantity_of(bilezik_), 5.0);
}

TEST_F(BookingValues, ValuesThatReadByTheShopsRuleBook) {
    // A payment of "-0" is a payment of nothing: the sale goes on the
    // customer's account.
    service().process_pos_transaction(sale({lot_line(3)}, {cash_part("-0")}));
    EXPECT_DOUBLE_EQ(quantity_of(bilezik_), 2.0);
    // A payment of nothing still writes its money row, with an amount of 0, and the full 3000
    // becomes the customer's debt.
    const Rows money = rows("financial_transactions");
    ASSERT_EQ(money.size(), 1u);
    EXPECT_DOUBLE_EQ(stock::to_float(money[0].get("amount")), 0.0);
    EXPECT_DOUBLE_EQ(stock::to_float(rows("customer_history_events")[0].get("debt_original")), 3000.0);

    // "1,5" grams of scrap books 1.5 g.
    Map l = lot_line("1,5");
    // The type has to name the scrap batch, because the helper's line is for bangles.
    l.set("type", "22 Ayar Hurda");
    service().process_pos_transaction(sale({l}, {cash_part(3000.0)}, "Scrap"));
    // 10 - 1.5 leaves 8.5. Had the comma been dropped, 15 grams would have been asked of a batch
    // of 10.
    EXPECT_DOUBLE_EQ(quantity_of(hurda_), 8.5);
    // The product name keeps out the movement of the bangle sale booked earlier in this test.
    const auto moved = db().fetch_one(
        "SELECT quantity FROM stock_movements WHERE profile_id = %s AND product_name = '22 Ayar Hurda'", {profile_});
    ASSERT_TRUE(moved);
    // The movement holds the weight as a positive number, although the stock went down.
    EXPECT_DOUBLE_EQ(stock::to_float(moved->get("quantity")), 1.5);
}

}  // namespace
}  // namespace varnek::sales::test
