// The number module: its C-syntax reader against the C library itself, its
// fixed and padded forms against printf, and every reading rule on the
// inputs that tell the rules apart.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "core/number_text.h"

namespace varnek {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The expected value where a rule must refuse the text, which is different from reading it as 0.
constexpr std::optional<double> kNone = std::nullopt;

// Under the C locale of the test run, the C library is the reference.
TEST(NumberText, CPrefixReadsAsTheCLibraryDoes) {
    // Many of these stop partway: "1e" reads 1 and leaves the e, "0xg" reads only the 0, and "+-1"
    // reads nothing. Others leave the range of a double: 1e400 becomes infinity, 1e-400 becomes
    // zero and 4e-320 is subnormal.
    for (const char* text : {"1234.5000", "  12.5abc", "-0x1p4", "0x", "0xg", "1e", "1.5e+", "+-1", "--1", "1e400",
                             "-1e400", "1e-400", "-1e-400", "4e-320", "abc", "", ".", ".5", "5.", "inf", "-Infinity",
                             "0x1.8p1", "0x1p-2000", "00012.50", "1" "000000000000000000000000000000000000000001"}) {
        SCOPED_TRACE(text);
        char* end = nullptr;
        // When no number is found, strtod sets end back to text, so the expected length is 0.
        const double expected = std::strtod(text, &end);
        // Longer than any text in the list, so a reader that forgets to set the length fails the
        // check.
        std::size_t used = 99;
        const double got = number::read_c_prefix(text, &used);
        EXPECT_EQ(used, static_cast<std::size_t>(end - text));
        // Compared apart from the value because -0.0 == 0.0; "-1e-400" must give a negative zero.
        EXPECT_EQ(std::signbit(got), std::signbit(expected));
        // NaN is unequal even to itself, so the plain comparison cannot be used for it.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(got, expected);
    }
}

TEST(NumberText, FixedAndPaddedWriteAsPrintfDoes) {
    const double nan = std::nan("");
    for (const double v : {1234.5, 2.675, 0.125, 0.375, 2.5, -0.0, -1.005, 1e22, 1e300, 123456789.987654321,
                           kInf, -kInf, nan}) {
        // printf treats a negative precision as if none were given, which means six decimals: 2.5
        // with -1 is 2.500000.
        for (const int decimals : {0, 2, 4, -1}) {
            // Large enough for the longest case: 1e300 has 301 digits before the point, and six
            // decimals bring it to 308 characters.
            char buf[512];
            std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
            EXPECT_EQ(number::fixed(v, decimals), buf) << v << " with " << decimals;
        }
    }
    for (const long long v : {0LL, 5LL, -5LL, 2024LL, 123LL, -123456LL}) {
        // The width counts the minus sign, so -5 in 4 is -005. It is a minimum and cuts nothing:
        // 2024 in 2 stays 2024.
        for (const int width : {0, 2, 4, 6}) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%0*lld", width, v);
            EXPECT_EQ(number::padded(v, width), buf) << v << " in " << width;
        }
    }
    // What the fixed text reads back as: the exact binary value decides.
    EXPECT_EQ(number::round_fixed(2.675, 2), 2.67);
    // 0.125 is exact in binary and so a true tie, which goes to the even 0.12. 2.675 above is no
    // tie, because its stored value lies slightly below, hence 2.67.
    EXPECT_EQ(number::round_fixed(0.125, 2), 0.12);
    EXPECT_EQ(number::round_fixed(2.5, 0), 2.0);
    EXPECT_EQ(number::round_fixed(1234.5678, 2), 1234.57);
}

// With both marks present, the last one becomes the point and the other kind is dropped:
// 1.234.567,8 gives 1234567.8. With commas alone, each turns into a point and none is dropped, so
// 1,2,3 becomes 1.2.3, which a reader then refuses.
TEST(NumberText, DecimalMarksTakeTheLastMarkAsTheDecimalMark) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.234,56", "1234.56"}, {"1,234.56", "1234.56"}, {"1.234.567,8", "1234567.8"},
        {"1,5", "1.5"},          {"1,2,3", "1.2.3"},      {"12", "12"},
        {"1.5", "1.5"},          {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(number::decimal_marks(in), out) << in;
}

// read is a plain function pointer, so a rule must have exactly this signature to stand in the
// table. rule repeats its name for the failure message.
struct ReadCase {
    const char* rule;
    std::optional<double> (*read)(std::string_view);
    std::string text;
    std::optional<double> expected;
};

// Adapts rate_text to the table's signature. Its result always holds a value here, since that rule
// answers 0 where others refuse.
std::optional<double> rate(std::string_view t) { return number::rate_text(t); }

// 1 followed by 400 zeros, beyond the largest double at about 1.8e308. It has no exponent, so a
// rule that forbids exponents can refuse it only for its size.
const std::string kHuge = "1" + std::string(400, '0');

// The same text recurs under several rules to show where they part. "1,5" is 1.5 for cells and
// typed amounts but refused by the point-only rules. 1e-400 is refused by read_point and read as 0
// by c_number. 1e999 is infinity for marked_decimal and refused by float_text and plain_decimal.
TEST(NumberText, EachReadingRuleOnTheTextsThatTellThemApart) {
    // In the cell rule "1.234,5" turns into 1.234.5 and is refused, while the mark rule reads the
    // similar "1.234,56" as 1234.56. In the rate rows the bytes before 3,5 are the UTF-8 minus
    // sign; that literal is split because a hex escape would otherwise swallow the digit 3 after
    // it.
    const ReadCase cases[] = {
        // A point number, the whole text.
        {"read_point", number::read_point, "1234.5", 1234.5},
        {"read_point", number::read_point, "+2", 2.0},
        {"read_point", number::read_point, "1e3", 1000.0},
        {"read_point", number::read_point, " 1", kNone},
        {"read_point", number::read_point, "1,5", kNone},
        {"read_point", number::read_point, "inf", kNone},
        {"read_point", number::read_point, "nan", kNone},
        {"read_point", number::read_point, "1e400", kNone},
        {"read_point", number::read_point, "1e-400", kNone},
        {"read_point", number::read_point, "", kNone},
        // As typed into a dialog: blanks around go.
        {"typed_point", number::typed_point, " 3 ", 3.0},
        {"typed_point", number::typed_point, "\t-0.5\n", -0.5},
        {"typed_point", number::typed_point, "1,5", kNone},
        {"typed_point", number::typed_point, "12 kg", kNone},
        {"typed_point", number::typed_point, "  ", kNone},
        // A table cell: every comma is a point.
        {"cell_number", number::cell_number, "2,5", 2.5},
        {"cell_number", number::cell_number, " 1,25 ", 1.25},
        {"cell_number", number::cell_number, "3.75", 3.75},
        {"cell_number", number::cell_number, "1.234,5", kNone},
        {"cell_number", number::cell_number, "", kNone},
        // The general decimal syntax.
        {"float_text", number::float_text, " 1_000.5 ", 1000.5},
        {"float_text", number::float_text, "-2E3", -2000.0},
        {"float_text", number::float_text, "1,5", kNone},
        {"float_text", number::float_text, "_1", kNone},
        {"float_text", number::float_text, "Infinity", kNone},
        {"float_text", number::float_text, "1e999", kNone},
        // A map's or a row's amount: the mark rule, then the general syntax.
        {"marked_float", number::marked_float, "1.234,56", 1234.56},
        {"marked_float", number::marked_float, " 1,234.56 ", 1234.56},
        {"marked_float", number::marked_float, "1,5", 1.5},
        {"marked_float", number::marked_float, "2e3", 2000.0},
        {"marked_float", number::marked_float, "1,234,567", kNone},
        {"marked_float", number::marked_float, "abc", kNone},
        // An amount typed into the main window: no exponent.
        {"typed_amount", number::typed_amount, "1.234,56", 1234.56},
        {"typed_amount", number::typed_amount, "1234.5", 1234.5},
        {"typed_amount", number::typed_amount, "1,5", 1.5},
        {"typed_amount", number::typed_amount, "-3", -3.0},
        {"typed_amount", number::typed_amount, ".5", 0.5},
        {"typed_amount", number::typed_amount, "1e3", kNone},
        {"typed_amount", number::typed_amount, "1,2,3", kNone},
        {"typed_amount", number::typed_amount, kHuge, kNone},
        // A customer account's number: the mark rule, an exponent allowed,
        // infinity as it comes.
        {"marked_decimal", number::marked_decimal, "1.234,56", 1234.56},
        {"marked_decimal", number::marked_decimal, " 2,5e2 ", 250.0},
        {"marked_decimal", number::marked_decimal, "1e999", kInf},
        {"marked_decimal", number::marked_decimal, "12abc", kNone},
        {"marked_decimal", number::marked_decimal, "", kNone},
        // A plain decimal of a record: the whole text, finite.
        {"plain_decimal", number::plain_decimal, "583", 583.0},
        {"plain_decimal", number::plain_decimal, ".5", 0.5},
        {"plain_decimal", number::plain_decimal, "5.", 5.0},
        {"plain_decimal", number::plain_decimal, "-1e3", -1000.0},
        {"plain_decimal", number::plain_decimal, " 5", kNone},
        {"plain_decimal", number::plain_decimal, "1,5", kNone},
        {"plain_decimal", number::plain_decimal, "0x10", kNone},
        {"plain_decimal", number::plain_decimal, "1e999", kNone},
        // A rate text: 0 for anything that does not read.
        {"rate_text", rate, "%2,5", 2.5},
        {"rate_text", rate, "34,5678", 34.5678},
        {"rate_text", rate, "1.234,56", 1234.56},
        {"rate_text", rate, "\xE2\x88\x92" "3,5", -3.5},
        {"rate_text", rate, " 34.50 TL", 34.5},
        {"rate_text", rate, "1 234,5", 1234.5},
        {"rate_text", rate, "1-2", 0.0},
        {"rate_text", rate, "abc", 0.0},
        {"rate_text", rate, "", 0.0},
        {"rate_text", rate, kHuge, 0.0},
        // The finance screens' C-syntax number.
        {"c_number", number::c_number, "1234.5", 1234.5},
        {"c_number", number::c_number, "+5", 5.0},
        {"c_number", number::c_number, "1e3", 1000.0},
        {"c_number", number::c_number, "1e-400", 0.0},
        {"c_number", number::c_number, "1e400", kNone},
        {"c_number", number::c_number, " 5", kNone},
        {"c_number", number::c_number, "1,5", kNone},
        {"c_number", number::c_number, "5e", kNone},
        {"c_number", number::c_number, "inf", kNone},
        {"c_number", number::c_number, "", kNone},
        // Any C-syntax double, the whole text.
        {"read_c", number::read_c, "0x10", 16.0},
        {"read_c", number::read_c, "  -inf", -kInf},
        {"read_c", number::read_c, "5 ", kNone},
        {"read_c", number::read_c, "", kNone},
    };
    // An empty optional equals only another empty one, so a refusal can't pass for a 0 or the
    // reverse. Values are compared exactly, with no tolerance, and infinity equals itself.
    for (const ReadCase& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.rule << "(\"" << c.text << "\")";
}

}  // namespace
}  // namespace varnek
