/*
 * Pins down how a list of sale lines and a list of chosen taxes become one snapshot map of rounded
 * amounts. Small builders make the input maps, TaxEngine::compute_snapshot turns them into the
 * result, and two readers pick a line or a number out of it. Percent taxes are worked out and
 * rounded on each line and then summed, while a fixed tax is added once to the whole. Line
 * quantities and prices are read leniently, with 0 for what cannot be read, whereas a malformed
 * tax raises an error.
 */
#include "modules/tax/tax_engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "core/json.h"

namespace varnek::tax {
namespace {

// The rate is passed as a Value and not as a number, so the failure tests can hand in text that a
// rate must not contain.
Map percent_tax(const char* id, const char* name, Value rate) {
    return Map{{"id", id}, {"name", name}, {"rate", std::move(rate)}, {"type", "percent"}};
}
Map fixed_tax(const char* id, const char* name, Value rate) {
    return Map{{"id", id}, {"name", name}, {"rate", std::move(rate)}, {"type", "fixed"}};
}
Map line(Value name, Value qty, Value price) {
    return Map{{"name", std::move(name)}, {"qty", std::move(qty)}, {"unit_price", std::move(price)}};
}
// The returned reference points into the snapshot, so the snapshot must outlive it and must not be
// reassigned while it is in use.
const Map& line_at(const Map& snap, std::size_t i) { return snap.get("lines").as_list().at(i).as_map(); }
double num(const Map& m, const char* key) { return m.get(key).as_double(); }

// A comma is taken as the decimal point and outer spaces are dropped. Text with both a dot and a
// comma, such as 1.234,56, is not guessed at but gives 0, as do null, a boolean, nan and inf.
TEST(TaxReader, IsLenientAndSeparateFromTheLineArithmetic) {
    const std::pair<Value, const char*> cases[] = {
        {Value(12.5), "12.5"}, {Value("12.5"), "12.5"}, {Value("12,5"), "12.5"}, {Value(" 2,5 "), "2.5"},
        {Value("1e3"), "1000"}, {Value("1.234,56"), "0"}, {Value("abc"), "0"},  {Value(), "0"},
        {Value(0.1), "0.1"},   {Value("nan"), "0"},     {Value("inf"), "0"},    {Value(true), "0"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(to_decimal(in), *Decimal::parse(out)) << in;
    // The second argument replaces 0 as the answer for unreadable input.
    EXPECT_EQ(to_decimal(Value("x"), Decimal(7)), Decimal(7));
}

TEST(ComputeSnapshot, WorkedExampleWithPercentAndFixedTax) {
    const Value items(List{line("Bilezik", 2, 1250.5), line("Yüzük", 1, "799,99")});
    const Value taxes(List{percent_tax("tax-a", "A", 20), fixed_tax("tax-b", "B", 15)});
    // The lines come to 2 * 1250.5 = 2501.00 and 799.99. The 20 percent tax gives 500.20 and
    // 159.998, rounded to 160.00, so 660.20 in all; with the fixed 15 the tax is 675.20 and the
    // grand total 3976.19. The surrounding spaces of the customer name are trimmed.
    const Map snap = TaxEngine::compute_snapshot(items, Value("TRY"), taxes, Value(" Ayşe "), Value("not"));

    // Comparing the dumped text fixes the order of the keys and the form of the numbers too, not
    // just the values. The fixed tax is listed ahead of the percent tax although it was chosen
    // second.
    EXPECT_EQ(json::dump(snap),
              R"({"version": 2, "apply_taxes": true, "currency": "TRY", "customer_name": "Ayşe", "note": "not", )"
              R"("subtotal": 3300.99, "tax_total": 675.2, "grand_total": 3976.19, "applied_taxes_summary": "A, B", )"
              R"("taxes": [{"tax_id": "tax-b", "name": "B", "type": "fixed", "rate": 15.0, "amount": 15.0}, )"
              R"({"tax_id": "tax-a", "name": "A", "type": "percent", "rate": 20.0, "amount": 660.2}], )"
              R"("fixed_items": [{"tax_id": "tax-b", "amount": 15.0}], )"
              R"("lines": [{"name": "Bilezik", "qty": 2.0, "unit_price": 1250.5, "line_subtotal": 2501.0, )"
              R"("line_tax_total": 500.2, "line_total": 3001.2, "tax_items": [{"tax_id": "tax-a", "amount": 500.2}]}, )"
              R"({"name": "Yüzük", "qty": 1.0, "unit_price": 799.99, "line_subtotal": 799.99, )"
              R"("line_tax_total": 160.0, "line_total": 959.99, "tax_items": [{"tax_id": "tax-a", "amount": 160.0}]}]})");
}

TEST(ComputeSnapshot, RoundsPerLineAndHalfAwayFromZero) {
    // 0.005 on each line rounds up to 0.01, so the tax is 0.02, not 0.01.
    Map snap = TaxEngine::compute_snapshot(Value(List{line("a", 1, 0.05), line("b", 1, 0.05)}), Value(),
                                           Value(List{percent_tax("t", "KDV", 10)}));
    EXPECT_EQ(num(snap, "tax_total"), 0.02);
    EXPECT_EQ(num(snap.get("taxes").as_list()[0].as_map(), "amount"), 0.02);
    EXPECT_EQ(num(snap, "grand_total"), 0.12);

    // The line subtotal uses the unrounded price: 3 × 33.335 = 100.005 → 100.01.
    snap = TaxEngine::compute_snapshot(Value(List{line("c", 3, 33.335)}), Value(), Value());
    // The price is rounded only for display: multiplying the shown 33.34 by 3 would give 100.02
    // instead of 100.01.
    EXPECT_EQ(num(line_at(snap, 0), "unit_price"), 33.34);
    EXPECT_EQ(num(line_at(snap, 0), "line_subtotal"), 100.01);

    // Negative ties go away from zero and a negative tax is listed.
    snap = TaxEngine::compute_snapshot(Value(List{line("d", -1, 10.625)}), Value(),
                                       Value(List{percent_tax("t", "KDV", 10)}));
    const Map& l = line_at(snap, 0);
    // -10.625 is a tie and goes to -10.63. The tax of about -1.06 is then added, which gives a
    // line total of -11.69.
    EXPECT_EQ(num(l, "line_subtotal"), -10.63);
    ASSERT_EQ(l.get("tax_items").as_list().size(), 1u);
    EXPECT_EQ(num(l.get("tax_items").as_list()[0].as_map(), "amount"), -1.06);
    EXPECT_EQ(num(l, "line_total"), -11.69);
}

// 0.01 percent of 10 is 0.001 and rounds to 0. The line drops such an item, but the snapshot's tax
// list keeps it, and the fixed tax of 0 also stays in fixed_items.
TEST(ComputeSnapshot, ZeroAmountsStayListedWhereTheyBelong) {
    const Map snap = TaxEngine::compute_snapshot(
        Value(List{line("a", 1, 10)}), Value("TRY"),
        Value(List{percent_tax("p", "Tiny", 0.01), fixed_tax("f", "Zero", 0)}));
    EXPECT_TRUE(snap.get("apply_taxes").as_bool());
    EXPECT_TRUE(line_at(snap, 0).get("tax_items").as_list().empty());
    const List& taxes = snap.get("taxes").as_list();
    ASSERT_EQ(taxes.size(), 2u);
    EXPECT_EQ(taxes[0].as_map().get("tax_id").as_string(), "f");
    EXPECT_EQ(num(taxes[0].as_map(), "amount"), 0.0);
    EXPECT_EQ(num(taxes[1].as_map(), "amount"), 0.0);
    EXPECT_EQ(snap.get("fixed_items").as_list().size(), 1u);
    EXPECT_EQ(snap.get("applied_taxes_summary").as_string(), "Tiny, Zero");
}

TEST(ComputeSnapshot, WithoutTaxesOrItems) {
    const Value items(List{line("a", 2, 5)});
    for (bool apply : {false, true}) {
        // The two passes switch taxes off in different ways: a tax is chosen but the flag is
        // false, or the flag is true but nothing is chosen. Both must give the same snapshot, with
        // apply_taxes reported as false.
        const Value selection = apply ? Value(List{}) : Value(List{percent_tax("t", "KDV", 20)});
        const Map snap = TaxEngine::compute_snapshot(items, Value("TRY"), selection, Value(""), Value(""), apply);
        EXPECT_FALSE(snap.get("apply_taxes").as_bool());
        EXPECT_EQ(snap.get("applied_taxes_summary").as_string(), "");
        EXPECT_TRUE(snap.get("taxes").as_list().empty());
        EXPECT_TRUE(snap.get("fixed_items").as_list().empty());
        EXPECT_EQ(num(line_at(snap, 0), "line_tax_total"), 0.0);
        EXPECT_EQ(num(line_at(snap, 0), "line_total"), 10.0);
        EXPECT_TRUE(line_at(snap, 0).get("tax_items").as_list().empty());
        EXPECT_EQ(num(snap, "grand_total"), 10.0);
    }
    const Map empty = TaxEngine::compute_snapshot(Value(), Value(), Value());
    // Even with null for every input the snapshot has its full set of 12 keys, so a reader need
    // not test for missing ones.
    EXPECT_EQ(empty.keys().size(), 12u);
    for (const char* key : {"subtotal", "tax_total", "grand_total"}) EXPECT_EQ(num(empty, key), 0.0) << key;
    for (const char* key : {"lines", "taxes", "fixed_items"}) EXPECT_TRUE(empty.get(key).as_list().empty()) << key;
}

TEST(ComputeSnapshot, ClassifiesTaxTypesAndCurrency) {
    struct Case {
        Value type;
        bool fixed;
    };
    const Case cases[] = {{Value("FIXED"), true},    {Value("Fixed"), true},  {Value("fixed"), true},
                          {Value(" fixed"), false},  {Value("percent"), false}, {Value(""), false},
                          {Value(), false}};
    for (const auto& c : cases) {
        Map tax{{"id", "t"}, {"name", "T"}, {"rate", 10}};
        // A null type in the table means that the key is left out altogether, which counts as
        // percent. The match with fixed ignores case but does not trim, so a leading space also
        // ends up as percent.
        if (!c.type.is_null()) tax.set("type", c.type);
        const Map snap = TaxEngine::compute_snapshot(Value(List{line("a", 1, 100)}), Value(), Value(List{tax}));
        EXPECT_EQ(snap.get("fixed_items").as_list().size(), c.fixed ? 1u : 0u) << c.type;
        EXPECT_EQ(snap.get("taxes").as_list()[0].as_map().get("type").as_string(), c.fixed ? "fixed" : "percent");
        EXPECT_EQ(num(snap, "tax_total"), 10.0) << c.type;  // 10 fixed, or 10 % of 100
    }
    const std::pair<Value, const char*> currencies[] = {
        {Value(), "TRY"}, {Value(""), "TRY"}, {Value("   "), "TRY"}, {Value(" usd "), "usd"}};
    // A missing or blank currency becomes TRY. A given one is trimmed, but its case is kept.
    for (const auto& [in, out] : currencies)
        EXPECT_EQ(TaxEngine::compute_snapshot(Value(), in, Value()).get("currency").as_string(), out);
}

TEST(ComputeSnapshot, ReadsAmountsLeniently) {
    const Map snap = TaxEngine::compute_snapshot(
        Value(List{line("a", "2,5", 2), line("b", "1e3", "0,01"), line("c", 1, "1.234,56"), Map{{"qty", 1}}}),
        Value(), Value());
    // The products are 2.5 * 2 = 5 and 1000 * 0.01 = 10. The third price is unreadable and counts
    // as 0, and the last line has no name, which gives an empty text.
    EXPECT_EQ(num(line_at(snap, 0), "line_subtotal"), 5.0);
    EXPECT_EQ(num(line_at(snap, 1), "line_subtotal"), 10.0);
    EXPECT_EQ(num(line_at(snap, 2), "line_subtotal"), 0.0);
    EXPECT_EQ(line_at(snap, 3).get("name").as_string(), "");
}

// Amounts are gathered per tax id, so 10 and 5 percent of 100 run into one total of 15. Both
// entries show that total, but tax_total counts it once and stays at 15, not 30.
TEST(ComputeSnapshot, SharedTaxIdsShareOneRunningTotal) {
    const Map snap = TaxEngine::compute_snapshot(Value(List{line("a", 1, 100)}), Value(),
                                                 Value(List{percent_tax("t", "X", 10), percent_tax("t", "Y", 5)}));
    const List& taxes = snap.get("taxes").as_list();
    EXPECT_EQ(num(taxes[0].as_map(), "amount"), 15.0);
    EXPECT_EQ(num(taxes[1].as_map(), "amount"), 15.0);
    EXPECT_EQ(num(snap, "tax_total"), 15.0);
}

TEST(ComputeSnapshot, FailsOnMalformedInput) {
    const Value items(List{line("a", 1, 10)});
    // Rates are held to a stricter form than line amounts: a comma that the line reader accepts as
    // a decimal point is an error in a rate, and so are an empty text and nan.
    const Value bad_selections[] = {
        Value(List{Value("KDV")}),                                                 // not a map
        Value(List{percent_tax("t", "KDV", "18,5")}),                              // rate without a float form
        Value(List{percent_tax("t", "KDV", "")}),
        Value(List{Map{{"id", "t"}, {"name", "KDV"}, {"rate", Value()}}}),         // rate present but null
        Value(List{percent_tax("t", "KDV", "nan")}),                               // never a NaN rate
        Value(List{Map{{"id", "t"}, {"name", 5}, {"rate", 1}}}),                   // name not text
    };
    for (const Value& sel : bad_selections)
        EXPECT_THROW(TaxEngine::compute_snapshot(items, Value(), sel), InvalidValueError) << sel;
    EXPECT_THROW(TaxEngine::compute_snapshot(Value(List{Value(3)}), Value(), Value()), InvalidValueError);
    // A price too large for the decimal arithmetic raises a different error type from malformed
    // input, so the two cases can be told apart.
    EXPECT_THROW(TaxEngine::compute_snapshot(Value(List{line("big", 1, "1e26")}), Value(), Value()), DecimalError);
    // A rate key left out counts as 0 and a null name as none.
    const Map snap = TaxEngine::compute_snapshot(items, Value(), Value(List{Map{{"id", "t"}, {"name", Value()}}}));
    // A missing rate differs from the null rate refused above: leaving the key out is accepted as
    // 0. The null name stays null in the tax entry and adds nothing to the summary.
    EXPECT_EQ(num(snap.get("taxes").as_list()[0].as_map(), "rate"), 0.0);
    EXPECT_TRUE(snap.get("taxes").as_list()[0].as_map().get("name").is_null());
    EXPECT_EQ(snap.get("applied_taxes_summary").as_string(), "");
}

}  // namespace
}  // namespace varnek::tax
