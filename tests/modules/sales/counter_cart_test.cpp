// The counter's carts without a screen: cart currency, conversion (all or
// nothing), the line records, the cells of the cart table and the tax
// snapshot with its fallback.

#include <gtest/gtest.h>

#include <stdexcept>

#include "modules/sales/counter_cart.h"
#include "modules/tax/tax_engine.h"
#include "support/log_capture.h"

namespace varnek::sales {
namespace {

// A rate source over a fixed table that counts its calls; a pair it does
// not list has no usable rate.
struct CountingRates {
    // Keys are ordered pairs, so a rate listed for USD to TRY says nothing about TRY to USD; a
    // test that needs both directions has to list both.
    std::map<std::pair<std::string, std::string>, double> table;
    int calls = 0;
    // The returned function holds a pointer to this object, so the object must outlive it. Two
    // sources taken from one object add to the same count, which is how the tests count calls over
    // several conversions.
    RateSource source() {
        return [this](const std::string& from, const std::string& to) {
            // Counted before the lookup, so a question about an unlisted pair counts too.
            ++calls;
            const auto it = table.find({from, to});
            // Zero serves as the answer for a missing rate because the conversion refuses it, as
            // the test with the rates 0.0 and -1.0 shows.
            return it == table.end() ? 0.0 : it->second;
        };
    }
};

// The cast cuts the quantity to a whole number, so 2.9 would become 2; callers here pass whole
// quantities only.
Map usd_line(double quantity, double price) { return ziynet_line("d1", "Çeyrek", static_cast<long long>(quantity), price, "USD", "Merkez"); }

TEST(CartCurrency, FirstNamedCurrencyElseDisplay) {
    EXPECT_EQ(cart_currency({}, "EUR"), "EUR");
    // A currency of blanks counts as not named, so the search moves on to the next line of the
    // cart.
    Map blank = usd_line(1, 1);
    blank.set("currency", "  ");
    // The display currency is TRY here, so USD can only have come from the second line and not
    // from the fallback.
    EXPECT_EQ(cart_currency({blank, usd_line(1, 1)}, "TRY"), "USD");
    EXPECT_EQ(cart_key("Scrap", "Purchase"), "Scrap_Purchase");
}

// Pins both the result and how often the rate source was asked. Equal codes must cost no call, and
// an empty code takes the display currency before the two are compared.
TEST(ConvertAmount, CasesAndRateCalls) {
    struct Case {
        const char* name;
        Value amount, from, to;
        std::string display;
        double expected;
        int calls;
    };
    // With an empty code and display USD, the pair "" and "USD" becomes USD to USD, so 4.0 comes
    // back untouched. The absent amount also ends as equal codes and gives 0.0. The dollar case
    // multiplies: 10 × 32.5 = 325.
    const Case cases[] = {
        {"same codes ask no rate", 12.5, "TRY", "TRY", "TRY", 12.5, 0},
        {"absent amount between empty codes", Value(), "", "", "TRY", 0.0, 0},
        {"empty codes are the display currency", 4.0, "", "USD", "USD", 4.0, 0},
        {"dollar to lira at 32.5", 10.0, "USD", "TRY", "TRY", 325.0, 1},
        {"codes are trimmed", 2.0, " USD ", "TRY", "TRY", 65.0, 1},
    };
    for (const Case& c : cases) {
        // A fresh source for each case starts the count at zero. Its only key is the exact pair
        // USD and TRY, so " USD " finds a rate only if the code was trimmed before the question.
        CountingRates rates{{{{"USD", "TRY"}, 32.5}}};
        EXPECT_DOUBLE_EQ(convert_amount(c.amount, c.from, c.to, c.display, rates.source()), c.expected) << c.name;
        EXPECT_EQ(rates.calls, c.calls) << c.name;
    }
}

TEST(ConvertAmount, NoUsableRateNamesThePair) {
    // A negative rate is as unusable as a zero one: both must end in the error and not in a zero
    // or negative amount.
    for (const double rate : {0.0, -1.0}) {
        CountingRates rates{{{{"TRY", "USD"}, rate}}};
        try {
            convert_amount(10.0, "TRY", "USD", "TRY", rates.source());
            // Reached only when the conversion returned normally; without it a silent success
            // would pass the test.
            ADD_FAILURE() << "no error for rate " << rate;
        } catch (const RateMissingError& e) {
            EXPECT_STREQ(e.what(), "Kur bulunamadı: TRY -> USD");
        }
    }
}

TEST(NormalizeCart, ConvertsEveryLineOnceAndRecomputesSubtotals) {
    // The second pair starts from TRY and not from USD, because by the time EUR is asked for the
    // line has already been rewritten in lira.
    CountingRates rates{{{{"USD", "TRY"}, 32.5}, {{"TRY", "EUR"}, 0.03}}};
    List cart{usd_line(2, 10.0)};
    EXPECT_EQ(normalize_cart(cart, "TRY", rates.source()), "TRY");
    const Map& line = cart[0].as_map();
    EXPECT_DOUBLE_EQ(line.get("unit_price").as_double(), 325.0);
    // The subtotal follows from the new price: 2 × 325 = 650.
    EXPECT_DOUBLE_EQ(line.get("subtotal").as_double(), 650.0);
    EXPECT_EQ(line.get("currency").to_text(), "TRY");
    EXPECT_EQ(rates.calls, 1);

    // Already in the display currency: nothing asked, nothing changed.
    const List before = cart;
    // The lines now carry TRY themselves, so this second run finds equal codes and the count stays
    // at 1. The screen can therefore normalize repeatedly without the prices drifting.
    normalize_cart(cart, "TRY", rates.source());
    EXPECT_EQ(rates.calls, 1);
    EXPECT_EQ(cart, before);

    // A new display currency converts once, then never again.
    normalize_cart(cart, "EUR", rates.source());
    // This run finds the line in EUR already. A conversion that forgot to write the new currency
    // would apply the rate twice and raise the count to 3.
    normalize_cart(cart, "EUR", rates.source());
    EXPECT_EQ(rates.calls, 2);
    // Written as a product because the factor 0.03 has no exact binary form. The subtotal below is
    // 2 × 9.75 = 19.5.
    EXPECT_DOUBLE_EQ(cart[0].as_map().get("unit_price").as_double(), 325.0 * 0.03);
    EXPECT_DOUBLE_EQ(cart[0].as_map().get("subtotal").as_double(), 19.5);
    EXPECT_EQ(cart[0].as_map().get("currency").to_text(), "EUR");
}

TEST(NormalizeCart, AMissingRateLeavesTheWholeCartAsItWas) {
    CountingRates rates{{{{"USD", "TRY"}, 32.5}}};
    Map eur = usd_line(1, 5.0);
    eur.set("currency", "EUR");
    // The line without a rate stands in the middle on purpose. The first line can be converted, so
    // code that wrote its results while walking the list would leave that line in lira when the
    // second one throws.
    List cart{usd_line(2, 10.0), eur, usd_line(1, 3.0)};
    const List before = cart;
    EXPECT_THROW(normalize_cart(cart, "TRY", rates.source()), RateMissingError);
    EXPECT_EQ(cart, before);
    // The cart still reports the currency of its first line, so it can be shown and paid as it
    // was.
    EXPECT_EQ(cart_currency(cart, "TRY"), "USD");
}

TEST(NormalizeCart, EmptyCartAndEmptyDisplayCurrency) {
    CountingRates rates;
    List cart;
    EXPECT_EQ(normalize_cart(cart, "USD", rates.source()), "USD");
    // A blank display currency falls back to TRY, and the function returns the currency it settled
    // on even when there is no line to convert.
    EXPECT_EQ(normalize_cart(cart, "  ", rates.source()), "TRY");
    EXPECT_EQ(rates.calls, 0);
}

TEST(CartLines, KeysInTheirStoredOrder) {
    // The weight goes to quantity_gr while quantity is fixed at one piece. keys() is compared as
    // an ordered list, so moving a key fails the test just as dropping one does.
    const Map gold = product_line("p1", "Bilezik", 5.25, "ABC123", "22", 1500.0, "TRY", "Merkez");
    EXPECT_EQ(gold.keys(), (std::vector<std::string>{"product_id", "type", "quantity", "quantity_gr", "unique_barcode",
                                                     "unit_price", "currency", "subtotal", "depot_name",
                                                     "is_product_mode", "karat"}));
    EXPECT_DOUBLE_EQ(gold.get("quantity").as_double(), 1.0);
    // The single barcode is wrapped in a list, so readers of this key must expect a list and not a
    // plain text.
    EXPECT_EQ(gold.get("unique_barcode"), Value(List{"ABC123"}));
    EXPECT_TRUE(gold.get("is_product_mode").as_bool());

    const Map coin = ziynet_line("z1", "Çeyrek", 3, 100.0, "TRY", "Merkez");
    // Shared by the coin and the scrap line: the keys of a product line without unique_barcode and
    // karat.
    const std::vector<std::string> nine{"product_id", "type",     "quantity",   "quantity_gr",    "unit_price",
                                        "currency",   "subtotal", "depot_name", "is_product_mode"};
    EXPECT_EQ(coin.keys(), nine);
    // The number type is part of the record: a coin count stays an integer while quantity_gr is a
    // double, and a change of either would show wherever the line is stored or compared.
    EXPECT_TRUE(coin.get("quantity").is_int());
    EXPECT_EQ(coin.get("quantity").as_int(), 3);
    EXPECT_TRUE(coin.get("quantity_gr").is_double());
    EXPECT_DOUBLE_EQ(coin.get("subtotal").as_double(), 300.0);
    EXPECT_FALSE(coin.get("is_product_mode").as_bool());

    const Map scrap = scrap_line("s1", "Hurda 22", 1.235, 2000.0, "TRY", "Merkez");
    EXPECT_EQ(scrap.keys(), nine);
    EXPECT_DOUBLE_EQ(scrap.get("quantity_gr").as_double(), 1.235);
    EXPECT_DOUBLE_EQ(scrap.get("subtotal").as_double(), 2470.0);
    // Half-up to 0.01.
    EXPECT_DOUBLE_EQ(line_subtotal(3, 0.125), 0.38);
}

TEST(CartTableCells, EachKindLeftToRight) {
    struct Case {
        const char* kind;
        Map line;
        std::vector<std::string> cells;
    };
    // A product has six cells, with the barcode in brackets before the name; the other kinds have
    // five. Whole amounts drop their decimals (1,500), others keep two (12.50), and weights show
    // three. The scrap total is 2.5 × 12.5 = 31.25. In the last case a quantity that is no number
    // passes through as text, the missing price reads 0, and the missing currency leaves "0 " with
    // its trailing blank.
    const Case cases[] = {
        {"Product", product_line("p", "Bilezik", 5.25, "ABC123", "22", 1500.0, "TRY", "M"),
         {"[ABC123] Bilezik", "1", "5.250", "1,500", "TRY", "1,500 TRY"}},
        {"Scrap", scrap_line("s", "Hurda", 2.5, 12.5, "TRY", "M"), {"Hurda", "2.500", "12.50", "TRY", "31.25 TRY"}},
        {"Ziynet", ziynet_line("z", "Çeyrek", 3, 100.0, "EUR", "M"), {"Çeyrek", "3", "100", "EUR", "300 EUR"}},
        {"Ziynet", Map{{"type", "Yarım"}, {"quantity", "çok"}}, {"Yarım", "çok", "0", "", "0 "}},
    };
    for (const Case& c : cases) EXPECT_EQ(cart_row_cells(c.line, c.kind), c.cells) << c.kind;
}

// An engine that records what it was given and can fail.
struct RecordingEngine {
    // Holds the arguments of the latest call only; another call overwrites them.
    List items;
    std::string currency, customer, note;
    List taxes;
    bool fail = false;
    SnapshotEngine engine() {
        return [this](const List& i, const std::string& c, const List& t, const std::string& who, const std::string& n) {
            // Recorded before the failure is raised, so the inputs are known even when the engine
            // throws.
            items = i, currency = c, taxes = t, customer = who, note = n;
            if (fail) throw std::runtime_error("rate is not a number");
            // A working run goes on to the real tax engine, so the totals checked below are
            // computed and not canned.
            return tax::TaxEngine::compute_snapshot(i, c, t, who, n);
        };
    }
};

// The display currency is fixed at TRY, so a dollar cart passed with this request has to be
// converted first.
CartSnapshotRequest request(const std::string& kind, const std::string& dir, List taxes = {}) {
    return CartSnapshotRequest{kind, dir, "", std::move(taxes), "TRY"};
}

TEST(CartSnapshot, EngineGetsItemsCurrencyNoteAndCustomer) {
    RecordingEngine e;
    // At 30 the line becomes 2 × 300 lira, which gives the payable 600 below.
    CountingRates rates{{{{"USD", "TRY"}, 30.0}}};
    List cart{usd_line(2, 10.0)};
    CartSnapshotRequest r = request("Ziynet", "Purchase");
    r.customer_name = "Ayşe";
    const CartSnapshot snap = build_cart_snapshot(cart, r, rates.source(), e.engine());
    // The note joins the kind as given with the Turkish word for the direction: Alış for Purchase,
    // Satış for Sale.
    EXPECT_EQ(e.note, "Ziynet Alış");
    EXPECT_EQ(e.currency, "TRY");
    EXPECT_EQ(e.customer, "Ayşe");
    ASSERT_EQ(e.items.size(), 1u);
    // The engine gets a reduced item, with qty in place of the cart's quantity, and none of the
    // depot or barcode keys.
    EXPECT_EQ(e.items[0].as_map().keys(), (std::vector<std::string>{"name", "qty", "unit_price"}));
    EXPECT_EQ(e.items[0].as_map().get("name").to_text(), "Çeyrek");
    // Version 2 tells the engine's own result from the plain fallback, which carries version 1.
    EXPECT_EQ(snap.snapshot.get("version").as_int(), 2);
    EXPECT_DOUBLE_EQ(payable_total(snap.snapshot), 600.0);
    EXPECT_FALSE(snap.tax_error);

    List empty;
    // An empty cart still goes to the engine, with an empty item list and the display currency.
    build_cart_snapshot(empty, request("Product", "Sale"), rates.source(), e.engine());
    EXPECT_EQ(e.note, "Product Satış");
    EXPECT_TRUE(e.items.empty());
    EXPECT_EQ(e.currency, "TRY");
}

TEST(CartSnapshot, ChosenTaxesRaiseTheGrandTotal) {
    RecordingEngine e;
    List cart{ziynet_line("z", "Çeyrek", 2, 1000.0, "TRY", "M")};
    const List taxes{Map{{"id", "t1"}, {"name", "KDV"}, {"rate", 20.0}, {"type", "percent"}},
                     Map{{"id", "t2"}, {"name", "Harç"}, {"rate", 50.0}, {"type", "fixed"}}};
    // No rate source is needed because the cart is in TRY already. The total is 2000, plus 20
    // percent (400), plus the fixed 50, so 2450.
    const CartSnapshot snap = build_cart_snapshot(cart, request("Ziynet", "Sale", taxes), nullptr, e.engine());
    EXPECT_DOUBLE_EQ(payable_total(snap.snapshot), 2450.0);
    EXPECT_TRUE(snap.taxes_chosen);
    EXPECT_FALSE(snap.blocking_tax_error());
}

TEST(CartSnapshot, FailingEngineGivesThePlainVersionOneMap) {
    test::LogCapture logs;
    struct Case {
        const char* name;
        List taxes;
        // A tax failure stops the sale only when taxes were chosen. Without any, the plain
        // snapshot has the right total anyway.
        bool blocks;
    };
    const Case cases[] = {
        {"no taxes chosen", {}, false},
        {"taxes chosen", {Map{{"id", "t1"}, {"name", "KDV"}, {"rate", 20.0}, {"type", "percent"}}}, true},
    };
    for (const Case& c : cases) {
        RecordingEngine e;
        e.fail = true;
        // The lines come to 2 × 100.125 = 200.25 and 1.5 × 10 = 15, so subtotal and grand total
        // are both 215.25.
        List cart{ziynet_line("z", "Çeyrek", 2, 100.125, "TRY", "M"), scrap_line("s", "Hurda", 1.5, 10.0, "TRY", "M")};
        CartSnapshotRequest r = request("Ziynet", "Sale", c.taxes);
        r.customer_name = "Ali";
        const CartSnapshot snap = build_cart_snapshot(cart, r, nullptr, e.engine());
        EXPECT_EQ(snap.snapshot.keys(),
                  (std::vector<std::string>{"version", "apply_taxes", "currency", "customer_name", "note", "subtotal",
                                            "tax_total", "grand_total", "applied_taxes_summary", "taxes",
                                            "fixed_items", "lines"}))
            << c.name;
        EXPECT_EQ(snap.snapshot.get("version").as_int(), 1);
        // False even in the case with KDV chosen, because the fallback applies no tax at all; the
        // error text beside it is what reports that.
        EXPECT_FALSE(snap.snapshot.get("apply_taxes").as_bool());
        EXPECT_DOUBLE_EQ(snap.snapshot.get("subtotal").as_double(), 215.25) << c.name;
        EXPECT_DOUBLE_EQ(snap.snapshot.get("grand_total").as_double(), 215.25);
        EXPECT_DOUBLE_EQ(snap.snapshot.get("tax_total").as_double(), 0.0);
        EXPECT_EQ(snap.snapshot.get("customer_name").to_text(), "Ali");
        EXPECT_EQ(snap.snapshot.get("note").to_text(), "Ziynet Satış");
        // The snapshot carries the bare engine message. The longer wording belongs to the log line
        // and to tax_error_text, checked after the loop.
        EXPECT_EQ(snap.tax_error, std::optional<std::string>("rate is not a number"));
        EXPECT_EQ(snap.blocking_tax_error().has_value(), c.blocks) << c.name;
    }
    EXPECT_TRUE(logs.any_contains("Vergi hesaplama hatası (_build_pos_tax_snapshot): rate is not a number"));
    EXPECT_EQ(tax_error_text("x"), "Vergi hesaplanamadı:\nx");

    // No engine at all counts as a failure.
    List cart{ziynet_line("z", "Çeyrek", 1, 5.0, "TRY", "M")};
    // A null engine takes the same fallback and sets tax_error; it does not throw at the caller.
    EXPECT_TRUE(build_cart_snapshot(cart, request("Ziynet", "Sale"), nullptr, nullptr).tax_error);
}

TEST(CartSnapshot, FailedConversionKeepsTheCartInItsOwnCurrency) {
    test::LogCapture logs;
    RecordingEngine e;
    // An empty table answers zero for any pair, so the USD line cannot be converted.
    CountingRates none;
    List cart{usd_line(2, 10.0)};
    const CartSnapshot snap = build_cart_snapshot(cart, request("Ziynet", "Sale"), none.source(), e.engine());
    EXPECT_EQ(snap.conversion_error, std::optional<std::string>("Kur bulunamadı: USD -> TRY"));
    // The snapshot is still made, in the currency the cart kept, and 2 × 10 gives 20 dollars.
    // Labelling that amount TRY would charge 20 lira for it.
    EXPECT_EQ(snap.snapshot.get("currency").to_text(), "USD");
    EXPECT_DOUBLE_EQ(payable_total(snap.snapshot), 20.0);
    EXPECT_EQ(payable_currency(snap.snapshot, cart, "TRY"), "USD");
    EXPECT_TRUE(logs.any_contains("Sepet para birimi normalize edilemedi: Kur bulunamadı: USD -> TRY"));
}

}  // namespace
}  // namespace varnek::sales
