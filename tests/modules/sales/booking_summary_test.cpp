/*
 * Pins down how a point-of-sale cart turns into a booking, using contexts built in memory. A
 * context map goes through BookingContext::read, then BookingSummary::compute, and context,
 * summary and one BookingStamp feed the row builders. The helpers build a sound sale, and the
 * tests change or remove single keys to reach an edge. History event, money row, sale row and tax
 * snapshot are tied together by ids, so they must be built from the same stamp, and the event must
 * exist before the money row that points to it.
 */
#include "modules/sales/booking_summary.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "modules/sales/booking_readers.h"
#include "modules/sales/booking_rows.h"

namespace varnek::sales {
namespace {

TEST(BookingReaders, ToFloatFollowsTheDecimalMarkRule) {
    // No case expects -1 as a parsed number, so a refused text cannot be mistaken for one that
    // read as 0.
    const double kDefault = -1.0;
    // With both marks present the last one is the decimal mark, so "1.234,56" and "1,234.56" both
    // give 1234.56. A lone comma is decimal as well, which makes "1,234" read as 1.234 and not
    // 1234. A mark that repeats with no other mark gives the default, as do "nan" and "inf",
    // although common number parsers accept those two words.
    const std::pair<Value, double> cases[] = {
        {Value("1.234,56"), 1234.56}, {Value("1,234.56"), 1234.56}, {Value("1,5"), 1.5},
        {Value("1,234"), 1.234},      {Value("1,234,567"), kDefault}, {Value("1.234.567"), kDefault},
        {Value(" 12 "), 12.0},        {Value(""), kDefault},        {Value(), kDefault},
        {Value("abc"), kDefault},     {Value(7), 7.0},              {Value(true), 1.0},
        {Value(0), 0.0},              {Value("nan"), kDefault},     {Value("inf"), kDefault},
        {Value("1e3"), 1000.0},       {Value(List{}), kDefault},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(to_float(in, kDefault), out) << '"' << in << '"';
}

TEST(BookingReaders, BarcodeListsAreTrimmedTexts) {
    using V = std::vector<std::string>;
    // Inside a list a number counts as a barcode and becomes text, and blank entries drop out.
    EXPECT_EQ(to_barcode_list(Value(List{" A1 ", "", 5})), (V{"A1", "5"}));
    EXPECT_EQ(to_barcode_list(Value(" B2 ")), (V{"B2"}));
    // A bare 5 gives no barcode, unlike the 5 inside the list above: outside a list only text
    // counts.
    for (const Value& none : {Value("  "), Value(), Value(5), Value(Map{{"a", 1}})})
        EXPECT_TRUE(to_barcode_list(none).empty()) << none;
}

// A sale context of one cart line worth `subtotal` with the given parts.
Map sale_context(double subtotal, List parts, Value snapshot = Value(Map{})) {
    // The single line carries the whole subtotal, so the cart total equals the argument whatever
    // the quantity of 2.
    return Map{{"cart", List{Map{{"type", "Bilezik"}, {"quantity", 2}, {"subtotal", subtotal},
                                 {"currency", "TRY"}, {"depot_name", "Vitrin"}}}},
               {"person_name", "Ayşe"},
               {"stock_type", "Product"},
               {"is_sale", true},
               {"payment_breakdown", parts},
               {"products_sold_data", List{}},
               {"display_currency", "TRY"},
               {"tax_snapshot", snapshot}};
}
// All amounts are equal because the part is in the display currency. The key base_amount is left
// out; it is a different key from amount_base, and a test that needs it sets it.
Map cash_part(double amount) {
    return Map{{"method_type", "cash"}, {"account_id", "k1"}, {"account_name", "Kasa"}, {"amount", amount},
               {"original_amount", amount}, {"total_val", amount}, {"amount_base", amount}, {"currency", "TRY"}};
}
Map credit_part(double amount) { return Map{{"method_type", "On Credit"}, {"amount_base", amount}}; }
// The amount is a count of 1, while the worth sits in total_val and amount_base. The account_id
// holds the product's name, which the summary shows as both type and currency of the trade row in
// place of "TRY".
Map product_part(double value) {
    return Map{{"method_type", "product"}, {"account_id", "Hurda Altın"}, {"amount", 1}, {"total_val", value},
               {"amount_base", value}, {"currency", "TRY"}};
}

class BookingSummaryTest : public ::testing::Test {
protected:
    // The context read here is a temporary that ends with the call, so the summary has to own
    // everything it shows. Tests that also build rows read the context themselves and keep it.
    BookingSummary summarize(const Map& context) {
        return BookingSummary::compute(BookingContext::read(context), currency_);
    }
    cash::CurrencyManager currency_;
};

TEST_F(BookingSummaryTest, OutstandingAmountDecidesWhatGoesOnTheAccount) {
    struct Case {
        const char* what;
        List parts;
        bool closed;
        double outstanding;
    };
    // A credit part does not count as paid: 1000 - 600 leaves 400 outstanding. A trade does count,
    // yet a sale settled by gold alone is not closed by cash or card. A gap of 0.005 is treated as
    // paid, while one of 10 stays open.
    const Case cases[] = {
        {"paid in cash", {cash_part(1000)}, true, 0.0},
        {"cash and credit", {cash_part(600), credit_part(400)}, false, 400.0},
        {"wholly by a gold trade", {product_part(1000)}, false, 0.0},
        {"cash 0.005 short", {cash_part(999.995)}, true, 0.0},
        {"trade short by 10", {product_part(990)}, false, 10.0},
        {"nothing paid", {}, false, 1000.0},
    };
    for (const auto& c : cases) {
        const BookingSummary s = summarize(sale_context(1000, c.parts));
        EXPECT_EQ(s.is_cash_card_closed, c.closed) << c.what;
        // The tolerance is far below 0.005, so the small cash gap must come out as zero and not as
        // a remainder.
        EXPECT_NEAR(s.outstanding_display, c.outstanding, 1e-9) << c.what;
        EXPECT_EQ(s.grand_total_display, 1000.0) << c.what;
    }
}

TEST_F(BookingSummaryTest, TextsAndTheBookingDescription) {
    Map part = product_part(250);
    // The grams add up to 4.2 + 3.9 + 1 = 9.1. The karats are trimmed, merged and sorted to "14",
    // "22", while the detail rows themselves keep " 22 " and "4,2" as typed.
    part.set("gold_details", List{Map{{"barcode", "G1"}, {"gram", "4,2"}, {"karat", " 22 "}},
                                  Map{{"barcode", "G2"}, {"gram", 3.9}, {"karat", "14"}},
                                  Map{{"barcode", "G3"}, {"gram", 1}, {"karat", "22"}}});
    // A part of zero must not appear among the exchange items.
    Map zero = cash_part(0);
    // The snapshot mixes an integer, a text in local notation and a 1 used as a flag. They must
    // come out as 1000.0, 1000.0 and true, and the absent tax_total and tax_profile_id as 0.0 and
    // an empty text.
    Map ctx = sale_context(1000, {cash_part(750), part, zero},
                           Value(Map{{"currency", "TRY"}, {"subtotal", 1000}, {"grand_total", "1.000,00"},
                                     {"apply_taxes", 1}}));
    ctx.set("details_json", List{Map{{"barkod", "X"}}});
    const BookingSummary s = summarize(ctx);
    EXPECT_EQ(s.description, "Bilezik (Satis) - Ayşe");
    EXPECT_EQ(s.mode, "ProductSale (POS)");
    EXPECT_EQ(s.event_type, "Product Satis (POS)");
    // The comparison is on the exact text, so key order, spacing, unescaped Turkish letters and
    // the difference between 1 and 1.0 are all part of what is stored.
    EXPECT_EQ(s.description_json,
              R"j({"main_desc": "Bilezik (Satis) - Ayşe", "mode": "ProductSale (POS)", "main_product": "Bilezik", )j"
              R"j("main_qty": 2.0, "main_depot": "Vitrin", "details_json": [{"barkod": "X"}], "exchange_items": [)j"
              R"j({"amount": 750.0, "type": "TRY", "method": "cash", "currency": "TRY", "total_val": 750.0, )j"
              R"j("amount_base": 750.0}, {"amount": 1.0, "type": "Hurda Altın", "method": "product", )j"
              R"j("currency": "Hurda Altın", "total_val": 250.0, "amount_base": 250.0, "gold_details": [)j"
              R"j({"barcode": "G1", "gram": "4,2", "karat": " 22 "}, {"barcode": "G2", "gram": 3.9, "karat": "14"}, )j"
              R"j({"barcode": "G3", "gram": 1, "karat": "22"}], "gram": 9.1, "karats": ["14", "22"]}], )j"
              R"j("tax_snapshot": {"currency": "TRY", "subtotal": 1000.0, "tax_total": 0.0, "grand_total": 1000.0, )j"
              R"j("tax_profile_id": "", "apply_taxes": true}})j");
    // Cash of 750 and gold worth 250 cover the 1000, and with cash among the parts the sale counts
    // as closed, unlike the trade that has no cash at all.
    EXPECT_TRUE(s.is_cash_card_closed);
}

TEST_F(BookingSummaryTest, EdgesOfPartsCartAndSnapshot) {
    // A product part without a product name shows as "Urun".
    Map nameless = product_part(100);
    nameless.erase("account_id");
    BookingSummary s = summarize(sale_context(100, {nameless}));
    EXPECT_EQ(s.trade_rows.at(0).as_map().get("type").as_string(), "Urun");
    EXPECT_EQ(s.trade_rows.at(0).as_map().get("currency").as_string(), "Urun");

    // No paid parts: no exchange items; an empty snapshot: no tax summary.
    s = summarize(sale_context(100, {cash_part(0)}));
    EXPECT_FALSE(s.booking_description.contains("exchange_items"));
    EXPECT_FALSE(s.booking_description.contains("tax_snapshot"));
    // With no snapshot to give a grand total, the cart's subtotal of 100 is used.
    EXPECT_EQ(s.grand_total_display, 100.0);
    EXPECT_EQ(s.paid_total_display, 0.0);

    // An empty cart: main_qty is the integer 0, the depot the default one.
    Map empty_cart = sale_context(0, {});
    // The helper always puts one line in the cart, so the empty cart has to be set afterwards.
    empty_cart.set("cart", List{});
    s = summarize(empty_cart);
    // The number's type shows in the stored JSON: an empty cart writes 0, whereas a real line
    // writes a value such as 2.0.
    EXPECT_TRUE(s.booking_description.get("main_qty").is_int());
    EXPECT_EQ(s.booking_description.get("main_depot").as_string(), "Merkez");

    // A purchase of 500 wholly on credit.
    Map purchase = sale_context(500, {credit_part(500)});
    purchase.set("is_sale", false);
    s = summarize(purchase);
    EXPECT_EQ(s.label, "Alis");
    EXPECT_EQ(s.mode, "ProductPurchase (POS)");
    EXPECT_EQ(s.outstanding_display, 500.0);
    // A stamp made with false carries no sale id, which is why related_id is null further down.
    const db::Record event = history_event(BookingContext::read(purchase), s, BookingStamp::now(false));
    // The open amount of a purchase goes to the credit column; for a sale it goes to the debt
    // column.
    EXPECT_EQ(event.real("credit_original"), 500.0);
    EXPECT_EQ(event.real("debt_original"), 0.0);
    EXPECT_TRUE(event.get("related_id").is_null());
}

// The cart's kind as given is what the descriptions store, a text that
// names no kind included.
TEST_F(BookingSummaryTest, KindTextOfTheDescriptions) {
    // Two texts name a member and "Hurda" names none, so a summary that built its texts from the
    // member would have nothing to write for the third.
    const std::pair<const char*, std::optional<stock::StockType>> kinds[] = {
        {"Ziynet", stock::StockType::ZIYNET}, {"Scrap", stock::StockType::SCRAP}, {"Hurda", std::nullopt}};
    for (const auto& [text, member] : kinds) {
        Map ctx = sale_context(100, {});
        ctx.set("stock_type", text);
        const BookingContext c = BookingContext::read(ctx);
        EXPECT_EQ(c.kind.member(), member) << text;
        const BookingSummary s = BookingSummary::compute(c, currency_);
        EXPECT_EQ(s.mode, std::string(text) + "Sale (POS)");
        EXPECT_EQ(s.event_type, std::string(text) + " Satis (POS)");
    }
}

TEST_F(BookingSummaryTest, ProductsTextIsCutByCharacters) {
    auto context_with_names = [](std::vector<std::string> names) {
        Map ctx = sale_context(0, {});
        List cart;
        for (auto& n : names) cart.push_back(Map{{"type", n}});
        ctx.set("cart", cart);
        return ctx;
    };
    // 28 + 2 + 30 = 60 characters, with two-byte letters among them.
    const std::string a = "Çeyrek Altın Ziynet Bileziği";  // 28 characters
    const std::string b = std::string(30, 'x');
    std::string text = summarize(context_with_names({a, b})).products_text;
    // The limit is 50 characters including the dots: 28 + 2 + 17 + 3. The first name takes 31
    // bytes, so a cut by bytes would leave 14 of the x letters instead of 17.
    EXPECT_EQ(text, a + ", " + std::string(17, 'x') + "...");
    // Exactly 50 characters stay whole, though they take 53 bytes.
    const std::string fifty = a + ", " + std::string(20, 'y');
    EXPECT_EQ(summarize(context_with_names({a, std::string(20, 'y')})).products_text, fifty);
}

TEST(BookingContextRead, RequiredKeysAndTheDetailIndex) {
    Map ctx = sale_context(10, {});
    ctx.erase("products_sold_data");
    // The message has to name the missing key, so the exception is caught and read instead of only
    // being expected.
    try {
        BookingContext::read(ctx);
        ADD_FAILURE() << "read without products_sold_data";
    } catch (const InvalidValueError& e) {
        EXPECT_NE(std::string(e.what()).find("products_sold_data"), std::string::npos);
    }

    ctx = sale_context(10, {});
    ctx.erase("tax_snapshot");
    // Details that are not a list read as no details and raise no error, and a missing
    // tax_snapshot reads as an empty map.
    for (const Value& not_a_list : {Value(Map{{"barkod", "A"}}), Value("text")}) {
        ctx.set("details_json", not_a_list);
        const BookingContext c = BookingContext::read(ctx);
        EXPECT_TRUE(c.details_json.empty());
        EXPECT_EQ(c.tax_snapshot, Value(Map{}));
    }
    // Only rows with a usable barcode enter the index. " A1 " is trimmed and meets the later "A1",
    // whose price of 2 replaces the 1; the row without a barcode, the plain text and the blank
    // barcode are passed over.
    ctx.set("details_json", List{Map{{"barkod", " A1 "}, {"birim_fiyat", 1}}, Map{{"gram", 2}}, Value("row"),
                                 Map{{"barkod", "  "}}, Map{{"barkod", "A1"}, {"birim_fiyat", 2}}});
    const BookingContext c = BookingContext::read(ctx);
    EXPECT_EQ(c.details_by_barcode.size(), 1u);
    EXPECT_EQ(c.detail_for("A1").unit_price.value, 2.0);
    // An unknown barcode gives a detail whose fields are marked absent, so callers can tell a
    // missing price from a price of zero.
    EXPECT_FALSE(c.detail_for("B").unit_price.present);
    EXPECT_FALSE(c.detail_for("B").grams.present);
}

TEST_F(BookingSummaryTest, RowsOfASale) {
    Map foreign = cash_part(100);
    foreign.set("currency", "USD");
    // The two similar keys get different numbers on purpose. The money row stores base_amount,
    // 97.5, while settlement uses amount_base: 3600 - 3500 leaves the 100 of debt checked below.
    foreign.set("base_amount", 97.5);
    foreign.set("amount_base", 3500.0);
    Map ctx = sale_context(3600, {foreign, credit_part(100)});
    const BookingContext c = BookingContext::read(ctx);
    const BookingSummary s = BookingSummary::compute(c, currency_);
    // One stamp serves all the rows, since their ids and dates are compared with it. Made with
    // true, it holds the sale id dereferenced below.
    const BookingStamp stamp = BookingStamp::now(true);

    const db::Record event = history_event(c, s, stamp);
    EXPECT_EQ(event.text("related_id"), *stamp.sale_id);
    EXPECT_EQ(event.real("debt_original"), 100.0);
    EXPECT_EQ(event.text("description"), s.description_json);

    const db::Record money = money_row(c, s, stamp, c.payment_breakdown.at(0), event.text("id"), currency_);
    EXPECT_EQ(money.text("transaction_type"), "Income");
    EXPECT_EQ(money.real("original_amount"), 100.0);
    EXPECT_EQ(money.text("currency"), "USD");
    EXPECT_EQ(money.real("base_amount"), 97.5);
    EXPECT_EQ(money.text("related_id"), event.text("id"));
    EXPECT_EQ(money.text("transaction_date"), stamp.transaction_date);

    const db::Record sale = sales_row(c, s, stamp);
    EXPECT_EQ(sale.text("id"), *stamp.sale_id);
    // The cash part is listed by its account name; the credit part has none and is listed by its
    // method type.
    EXPECT_EQ(sale.text("payment_method"), "Kasa, On Credit");
    EXPECT_EQ(sale.real("total_amount"), 3600.0);

    // Without a snapshot the version-1 fallback is stored.
    const Map snap = stored_snapshot(c, s, stamp);
    EXPECT_EQ(snap.keys(), (std::vector<std::string>{"version", "apply_taxes", "currency", "customer_name", "note",
                                                     "subtotal", "tax_total", "grand_total", "tax_profile_id", "taxes",
                                                     "fixed_items", "lines", "source_table", "source_id",
                                                     "tax_application_id"}));
    EXPECT_EQ(snap.get("version").as_int(), 1);
    EXPECT_EQ(snap.get("grand_total").as_double(), 3600.0);
    EXPECT_EQ(snap.get("source_id").as_string(), *stamp.sale_id);
    const db::Record app = tax_application(c, s, stamp, snap);
    EXPECT_EQ(app.text("id"), *stamp.tax_application_id);
    EXPECT_EQ(app.real("subtotal"), 3600.0);
    EXPECT_EQ(app.real("tax_total"), 0.0);
    // The snapshot is held as a structured value here, not as JSON text.
    EXPECT_EQ(app.get("snapshot_json"), Value(snap));

    // A version-2 snapshot is stored whole with the three keys after it.
    const Map v2{{"version", 2}, {"subtotal", 3000.0}, {"tax_total", 600.0}, {"grand_total", 3600.0},
                 {"lines", List{}}};
    ctx.set("tax_snapshot", v2);
    const BookingContext c2 = BookingContext::read(ctx);
    const Map snap2 = stored_snapshot(c2, BookingSummary::compute(c2, currency_), stamp);
    EXPECT_EQ(snap2.keys(), (std::vector<std::string>{"version", "subtotal", "tax_total", "grand_total", "lines",
                                                      "source_table", "source_id", "tax_application_id"}));
    // The summary passed in was computed before this snapshot was set, so the 600 cannot have come
    // from it.
    EXPECT_EQ(tax_application(c2, s, stamp, snap2).real("tax_total"), 600.0);
}

}  // namespace
}  // namespace varnek::sales
