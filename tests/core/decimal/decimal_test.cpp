/*
 * Checks that Decimal keeps exact decimal digits and scale through parsing, arithmetic, rounding,
 * comparison and conversion. Results are largely compared as to_string text, because equality goes
 * by value and would miss a lost trailing zero or a lost sign on zero. The parse tests call
 * Decimal::parse directly, since they need to see an empty result. The arithmetic, rounding and
 * comparison tests build their operands through D, which treats an unreadable literal as an error
 * in the test itself.
 */
#include "core/decimal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varnek {
namespace {

// Throws instead of dereferencing an empty optional, so a mistyped literal ends the test with the
// offending text in the message.
Decimal D(std::string_view text) {
    auto d = Decimal::parse(text);
    if (!d) throw std::runtime_error("test literal does not read: " + std::string(text));
    return *d;
}

struct TextCase {
    const char* input;
    const char* shown;
};

// The exponent is kept as written, not expanded: 1E3 stays 1E+3, while 123.45e2 has digits 12345
// and exponent -2 + 2 = 0 and so shows as 12345. Small values switch to exponent form between
// 0.000001 and 1E-7.
TEST(DecimalParse, ReadsTheGeneralSyntaxAndKeepsTrailingZeros) {
    const TextCase cases[] = {
        {"2.50", "2.50"},         {"  12 ", "12"},       {"-0", "-0"},          {"+7", "7"},
        {".5", "0.5"},            {"5.", "5"},           {"00012.300", "12.300"},
        {"0.000001", "0.000001"}, {"0.0000001", "1E-7"}, {"1e16", "1E+16"},     {"1E3", "1E+3"},
        {"1e-3", "0.001"},        {"123.45e2", "12345"}, {"1.20E+3", "1.20E+3"}, {"1_000", "1000"},
        {"-2.345", "-2.345"},     {"0e5", "0E+5"},       {"0.00", "0.00"},
    };
    for (const auto& c : cases) {
        auto d = Decimal::parse(c.input);
        // Must be an ASSERT: the next line dereferences d.
        ASSERT_TRUE(d.has_value()) << c.input;
        EXPECT_EQ(d->to_string(), c.shown) << c.input;
    }
}

// Blanks may surround a number but not split it, and an underscore must stand between two digits.
// The last two texts are well formed, yet their exponents are too large to accept.
TEST(DecimalParse, RefusesNonNumbersNaNAndInfinity) {
    for (const char* bad : {"", "   ", "abc", "NaN", "nan", "sNaN", "inf", "-Infinity", "1e", "1e+", "1..2", "--1",
                            "1_", "_1", "1__0", ".", "+", "1 2", "0x10", "1,5", "1e99999999999", "1e1000000"}) {
        EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
    }
}

// 0.1 must give 0.1 and not the long expansion of its binary value. A whole double keeps its ".0",
// and NaN and infinity give an empty result.
TEST(DecimalFromDouble, UsesTheShortestRoundTripText) {
    EXPECT_EQ(Decimal::from_double(0.1)->to_string(), "0.1");
    EXPECT_EQ(Decimal::from_double(1e16)->to_string(), "1E+16");
    EXPECT_EQ(Decimal::from_double(2.0)->to_string(), "2.0");
    EXPECT_EQ(Decimal::from_double(1e-5)->to_string(), "0.00001");
    EXPECT_EQ(Decimal::from_double(-19.995)->to_string(), "-19.995");
    EXPECT_FALSE(Decimal::from_double(std::nan("")).has_value());
    EXPECT_FALSE(Decimal::from_double(INFINITY).has_value());
}

struct ArithCase {
    const char* a;
    char op;
    const char* b;
    const char* result;
};

TEST(DecimalArithmetic, IsExactWithIdealExponents) {
    // A sum takes the smaller exponent (10 - 10.00 = 0.00) and a product adds them (2.5 * 2 =
    // 5.0). In the last rows, adding 0.5 is a tie that stays on the even 8, adding 1.5 gives
    // ...679.5 and goes to the even ...680, and the 29-digit sum drops one zero into the exponent.
    const ArithCase cases[] = {
        {"0.1", '+', "0.2", "0.3"},
        {"1.30", '+', "1.20", "2.50"},
        {"1.3", '*', "1.2", "1.56"},
        {"2.5", '*', "2", "5.0"},
        {"10", '-', "10.00", "0.00"},
        {"-0", '+', "0", "0"},
        {"-0", '+', "-0", "-0"},
        {"-1", '*', "0", "-0"},
        {"1", '/', "3", "0.3333333333333333333333333333"},
        {"2", '/', "3", "0.6666666666666666666666666667"},
        {"18", '/', "100", "0.18"},
        {"1.5", '/', "100", "0.015"},
        {"100", '/', "10", "10"},
        {"10", '/', "4", "2.5"},
        {"-7", '/', "2", "-3.5"},
        {"0", '/', "5", "0"},
        // 28 significant digits, half-even beyond
        {"1234567890123456789012345678", '+', "0.5", "1234567890123456789012345678"},
        {"1234567890123456789012345678", '+', "1.5", "1234567890123456789012345680"},
        {"9999999999999999999999999999", '+', "1", "1.000000000000000000000000000E+28"},
    };
    for (const auto& c : cases) {
        const Decimal a = D(c.a), b = D(c.b);
        // Any operator other than +, - and * falls through to division, so a new one needs its own
        // branch here.
        const Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : a / b;
        EXPECT_EQ(r.to_string(), c.result) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(DecimalArithmetic, DivisionByZeroFails) {
    EXPECT_THROW(D("1") / D("0"), DecimalError);
    EXPECT_THROW(D("0") / D("0.00"), DecimalError);
}

struct QuantizeCase {
    const char* value;
    Rounding rounding;
    const char* result;
};

// The first argument of quantize is the exponent of the result: -2 means two decimals, so 5 is
// padded to 5.00. HalfUp moves ties away from zero (-2.345 to -2.35), and a negative value rounded
// to zero keeps its sign.
TEST(DecimalQuantize, RoundsToCentsWithTheGivenRule) {
    const QuantizeCase cases[] = {
        {"2.345", Rounding::HalfUp, "2.35"},      {"-2.345", Rounding::HalfUp, "-2.35"},
        {"2.344999", Rounding::HalfUp, "2.34"},   {"-0.005", Rounding::HalfUp, "-0.01"},
        {"5", Rounding::HalfUp, "5.00"},          {"0.001", Rounding::HalfUp, "0.00"},
        {"-0.001", Rounding::HalfUp, "-0.00"},    {"100.005", Rounding::HalfUp, "100.01"},
        {"1E+16", Rounding::HalfUp, "10000000000000000.00"},
        {"2.345", Rounding::HalfEven, "2.34"},    {"2.355", Rounding::HalfEven, "2.36"},
        {"2.349", Rounding::Down, "2.34"},        {"-2.349", Rounding::Down, "-2.34"},
        {"99999999999999999999999999.99", Rounding::HalfUp, "99999999999999999999999999.99"},
    };
    for (const auto& c : cases) EXPECT_EQ(D(c.value).quantize(-2, c.rounding).to_string(), c.result) << c.value;
    EXPECT_EQ(D("1234.5").quantize(0, Rounding::HalfUp).to_string(), "1235");
    EXPECT_EQ(D("1.5").round_money().to_string(), "1.50");
}

TEST(DecimalQuantize, NeedingMoreThan28DigitsFails) {
    // At cents, 1E+26 has 27 whole digits plus 2 decimals, 29 in all, one over the limit.
    EXPECT_THROW(D("1E+26").round_money(), DecimalError);
    EXPECT_THROW(D("-123456789012345678901234567").round_money(), DecimalError);
    EXPECT_NO_THROW(D("9999999999999999999999999").round_money());
}

TEST(DecimalCompare, ComparesByValue) {
    EXPECT_EQ(D("2.50"), D("2.5"));
    EXPECT_EQ(D("-0"), D("0.00"));
    EXPECT_LT(D("1"), D("1.01"));
    EXPECT_LT(D("-2"), D("-1"));
    EXPECT_GT(D("1E+3"), D("999.999"));
    // sign_bit reports the stored sign even on a zero, while is_negative needs a value below zero.
    EXPECT_TRUE(D("-0.00").sign_bit());
    EXPECT_FALSE(D("-0.00").is_negative());
    EXPECT_TRUE(D("-0.01").is_negative());
}

TEST(DecimalConvert, ToDoubleAndDecimalText) {
    EXPECT_EQ(D("0.1").to_double(), 0.1);
    EXPECT_EQ(D("2.675").to_double(), 2.675);
    EXPECT_EQ(D("1E+16").to_double(), 1e16);
    const double neg_zero = D("-0.00").to_double();
    EXPECT_EQ(neg_zero, 0.0);
    // -0.0 equals 0.0, so only signbit can show that the sign survived.
    EXPECT_TRUE(std::signbit(neg_zero));

    const Value v = D("12.50").to_value();
    ASSERT_TRUE(v.is_decimal());
    EXPECT_EQ(v.as_decimal().text, "12.50");
    EXPECT_EQ(Decimal::from_text(v.as_decimal())->to_string(), "12.50");
    EXPECT_FALSE(Decimal::from_text(DecimalText{"twelve"}).has_value());
    EXPECT_EQ(Decimal(-42).to_string(), "-42");
    // Coefficient and exponent: -1234 times 10 to the power -2 is -12.34.
    EXPECT_EQ(Decimal(mpz_class(-1234), -2).to_string(), "-12.34");
}

}  // namespace
}  // namespace varnek
