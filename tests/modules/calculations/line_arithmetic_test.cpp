/*
 * Tests run from reading loosely written numbers as decimals, through rounding and tax rates, to
 * the six amounts of a line, and end with input checks, grid rows and the log text. Expected
 * decimals are built from text with D, so no binary rounding creeps into those comparisons; the
 * amounts of hesapla are compared as exact doubles. The constant kDefault is the only thing the
 * tests share.
 */
#include "modules/calculations/line_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"

namespace varnek::calculations {
namespace {

// The parse result is dereferenced unchecked, so `text` must be a valid decimal.
Decimal D(const char* text) { return *Decimal::parse(text); }

// A sentinel default, so "gives the default" is visible.
const Decimal kDefault = D("-999");

TEST(ToDecimal, ReadsTextByTheDecimalMarkRule) {
    struct Case {
        const char* text;
        const char* expected;  // nullptr: the default
    };
    // With both marks present the later one is the decimal mark: "1.234,56" and "1,234.56" are the
    // same number. A lone comma is a decimal mark as well, so "1,234" is a little over one. A mark
    // that repeats without the other cannot be read and gives the default.
    const Case cases[] = {
        {"1.234,56", "1234.56"}, {"1,234.56", "1234.56"}, {"1,5", "1.5"},       {"1,234", "1.234"},
        {"1,234,567", nullptr},  {"1.234.567", nullptr},  {"-1,5", "-1.5"},     {",5", "0.5"},
        {"  12  ", "12"},        {"", nullptr},           {"   ", nullptr},     {"abc", nullptr},
        {"+3.", "3"},            {"inf", nullptr},        {"nan", nullptr},     {"1_000", nullptr},
        {"--1", nullptr},        {"12.50", "12.50"},
    };
    for (const auto& c : cases) {
        const Decimal got = *to_decimal(Value(c.text), kDefault);
        EXPECT_EQ(got, c.expected ? D(c.expected) : kDefault) << '"' << c.text << '"';
    }
}

TEST(ToDecimal, RefusesScientificNotationWhateverTheDefault) {
    // "one" is refused too, although it is no number: its letter e is enough. "abc" has none and
    // merely gives the default in the test above.
    for (const char* text : {"1e3", "1E3", "one", " 2.5e-1 "}) {
        try {
            to_decimal(Value(text), kDefault);
            ADD_FAILURE() << text << " was read";
        } catch (const InvalidValueError& e) {
            EXPECT_STREQ(e.what(), "Scientific notation is not allowed.") << text;
        }
    }
}

TEST(ToDecimal, ReadsNumbersDecimalsAndOtherValues) {
    // The double is read by its short text form; its exact binary value would bring a long tail of
    // digits after 0.1.
    EXPECT_EQ(to_decimal(Value(0.1))->to_string(), "0.1");
    EXPECT_EQ(to_decimal(Value(3))->to_string(), "3");
    // The ban on exponents concerns text. A double whose text form has one is still read.
    EXPECT_EQ(to_decimal(Value(1e16))->to_string(), "1E+16");
    EXPECT_EQ(to_decimal(D("2.50").to_value())->to_string(), "2.50");
    EXPECT_EQ(*to_decimal(Value(), kDefault), kDefault);
    EXPECT_EQ(*to_decimal(Value(std::nan("")), kDefault), kDefault);
    EXPECT_EQ(*to_decimal(Value(List{1, 2}), kDefault), kDefault);
    // An absent default comes back for what cannot be read.
    EXPECT_FALSE(to_decimal(Value("abc"), std::nullopt).has_value());
    EXPECT_FALSE(to_decimal(Value(), std::nullopt).has_value());
}

TEST(Money, RoundsHalfAwayFromZero) {
    // 2.344999 must be rounded in one step: going to three places first would give 2.345 and then
    // 2.35.
    const std::pair<const char*, const char*> cases[] = {
        {"2.345", "2.35"}, {"-2.345", "-2.35"}, {"2.344999", "2.34"}, {"-0.005", "-0.01"}, {"5", "5.00"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(money(D(in)).to_string(), out) << in;
    // With two decimal places this number would need 29 digits, so it is an error and not a
    // shortened amount.
    EXPECT_THROW(money(D("1E+26")), DecimalError);
}

TEST(NormalizeRate, TakesPercentagesAndFractions) {
    // Numbers above 1 are percentages and are divided by 100: 18 gives 0.18 and 1.5 gives 0.015.
    // From 1 downwards they are taken as fractions already, so 1 means the whole. Negative,
    // missing and unreadable rates, "%18" among them, give 0.
    const std::pair<Value, const char*> cases[] = {
        {Value(18), "0.18"}, {Value(1), "1"},          {Value(1.5), "0.015"}, {Value(100), "1"},
        {Value(-5), "0"},    {Value("18,5"), "0.185"}, {Value("%18"), "0"},   {Value(0.18), "0.18"},
        {Value(), "0"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_rate(in), D(out)) << in;
    EXPECT_THROW(normalize_rate(Value("18e0")), InvalidValueError);
}

TEST(Hesapla, GivesTheSixAmountsInOrder) {
    struct Case {
        Value qty, price, tax, discount;
        double miktar, fiyat, net, vergi, iskonto, toplam;
    };
    // The net comes from the unrounded price: 3 x 19.995 is 59.985, so 59.99, where the shown
    // price of 20.0 would give 60. Tax is taken on the net before the discount, as in the third
    // case: 2501 x 0.18 is 450.18, 2501 x 0.05 is 125.05, and 2501 + 450.18 - 125.05 is 2826.13.
    const Case cases[] = {
        {Value(3), Value(19.995), Value(0), Value(0), 3.0, 20.0, 59.99, 0.0, 0.0, 59.99},
        // The total is rounded once from unrounded parts: 1.35, not 1.36.
        {Value(1), Value(1.125), Value(20), Value(0), 1.0, 1.13, 1.13, 0.23, 0.0, 1.35},
        {Value(2), Value("1.250,50"), Value(18), Value(5), 2.0, 1250.5, 2501.0, 450.18, 125.05, 2826.13},
        {Value("abc"), Value(10), Value(0), Value(0), 0.0, 10.0, 0.0, 0.0, 0.0, 0.0},
        {Value("0,5"), Value("10"), Value(), Value(), 0.5, 10.0, 5.0, 0.0, 0.0, 5.0},
    };
    for (const auto& c : cases) {
        const Map r = hesapla(c.qty, c.price, c.tax, c.discount);
        ASSERT_EQ(r.keys(), (std::vector<std::string>{"miktar", "fiyat", "net", "vergi", "iskonto", "toplam"}));
        EXPECT_EQ(r.get("miktar").as_double(), c.miktar) << c.qty << " x " << c.price;
        EXPECT_EQ(r.get("fiyat").as_double(), c.fiyat) << c.qty << " x " << c.price;
        EXPECT_EQ(r.get("net").as_double(), c.net) << c.qty << " x " << c.price;
        EXPECT_EQ(r.get("vergi").as_double(), c.vergi) << c.qty << " x " << c.price;
        EXPECT_EQ(r.get("iskonto").as_double(), c.iskonto) << c.qty << " x " << c.price;
        EXPECT_EQ(r.get("toplam").as_double(), c.toplam) << c.qty << " x " << c.price;
        EXPECT_TRUE(r.get("toplam").is_double());
    }
    // An exponent in the quantity is an error, while the unreadable "abc" above counts as 0.
    EXPECT_THROW(hesapla(Value("1e3"), Value(1)), InvalidValueError);
}

TEST(ParseDecimalInput, ChecksRangeInOrder) {
    struct Case {
        const char* text;
        bool allow_zero;
        const char* error;  // nullptr: accepted
        double value;
    };
    // When zero is not allowed, its message comes before the one about negatives, so -5 gets
    // either text depending on the flag. Unreadable and empty texts are read as 0 and pass here
    // because zero is allowed. 999999999 is still accepted; 1000000000 is not.
    const Case cases[] = {
        {"0", true, nullptr, 0.0},
        {"0", false, "Value must be greater than zero.", 0},
        {"-5", true, "Negative values are not allowed.", 0},
        {"-5", false, "Value must be greater than zero.", 0},
        {"999999999", true, nullptr, 999999999.0},
        {"1000000000", true, "Value is too large.", 0},
        {"1,5", false, nullptr, 1.5},
        {"abc", true, nullptr, 0.0},
        {"", true, nullptr, 0.0},
        {"1e3", true, "Scientific notation is not allowed.", 0},
    };
    for (const auto& c : cases) {
        try {
            const double v = parse_decimal_input(c.text, c.allow_zero);
            EXPECT_EQ(c.error, nullptr) << c.text << " passed";
            EXPECT_EQ(v, c.value) << c.text;
        } catch (const InvalidValueError& e) {
            // A null `error` means the case should have passed. ASSERT stops before that null is
            // compared as a string.
            ASSERT_NE(c.error, nullptr) << c.text << ": " << e.what();
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
}

TEST(GridToJson, KeepsMapRowsWithCells) {
    const Map kept{{"barkod", ""}, {"gram", 4.2}};
    // Text, a number and an empty map are dropped from between the two good rows. A row with an
    // empty cell stays, cell included.
    const Value rows(List{kept, Value("text"), Value(Map{}), Value(5), kept});
    const List out = grid_to_json(rows);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].as_map(), kept);
    EXPECT_TRUE(grid_to_json(Value()).empty());
}

TEST(LogIslem, WritesOneLine) {
    // From here on standard output is held back until GetCapturedStdout hands it over, so the two
    // calls belong together.
    testing::internal::CaptureStdout();
    log_islem(Value("Product_Purchase"), Value(1.0), D("12.50").to_value(), Value(0), Value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "İşlem: Product_Purchase 1.0 12.50 0 None\n");
}

}  // namespace
}  // namespace varnek::calculations
