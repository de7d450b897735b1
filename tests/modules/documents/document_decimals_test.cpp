// The documents' own number helpers: what a stored or typed value reads
// as, and how money and quantities are written for print.

#include "modules/documents/document_decimals.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnek::documents {
namespace {

// Checks how stored or typed values become exact decimals and how these are rounded and written
// with a decimal comma. The reading cases feed _to_decimal, and the writing cases feed _fmt_money
// and _fmt_qty from exact texts, so a failure points to one step; the last check joins both. The
// helper dereferences the parse result unchecked, so its text must be a valid number.
Decimal dec(const char* text) { return *Decimal::parse(text); }

struct ReadCase {
    const char* name;
    Value value;
    Decimal expected;
};

TEST(DocumentDecimals, ValuesReadAsExactDecimals) {
    // A default of -7 equals no readable value in the table, so a case that falls back cannot be
    // mistaken for one read as 0.
    const Decimal fallback = dec("-7");
    const std::vector<ReadCase> cases = {
        {"null gives the default", Value(), fallback},
        {"a whole number", Value(1000), dec("1000")},
        {"the float 0.1 is exactly 0.1", Value(0.1), dec("0.1")},
        {"a decimal column value", Value(DecimalText{"2.5000"}), dec("2.5")},
        {"a text with a comma as the mark", Value("12,5"), dec("12.5")},
        {"blanks around are ignored", Value("  3.25 "), dec("3.25")},
        {"an exponent", Value("1e3"), dec("1000")},
        {"a sign", Value("-4.5"), dec("-4.5")},
        {"grouped with points and a comma: two points", Value("1.234,56"), fallback},
        {"grouped with commas and a point: two points", Value("1,234.56"), fallback},
        {"an empty text", Value(""), fallback},
        {"blanks only", Value("   "), fallback},
        {"not a number", Value("abc"), fallback},
        {"NaN is not a number here", Value("NaN"), fallback},
        {"infinity neither", Value("Infinity"), fallback},
        {"a list is read from its text and fails", Value(List{Value(1)}), fallback},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(_to_decimal(c.value, fallback), c.expected) << c.name;
    EXPECT_EQ(_to_decimal(Value("x")), Decimal(0)) << "the default default is 0";
}

struct FormatCase {
    const char* value;
    const char* money;
    const char* qty;
};

TEST(DocumentDecimals, MoneyAndQuantityTexts) {
    // Money rounds to two decimals and keeps them; quantities round to three and drop trailing
    // zeros. A value that rounds to zero loses its minus: -0.001 is "0,00" as money but "-0,001"
    // as a quantity.
    const std::vector<FormatCase> cases = {
        {"1000", "1000,00", "1000"},     {"2.345", "2,35", "2,345"},   {"-12.345", "-12,35", "-12,345"},
        {"7", "7,00", "7"},              {"0", "0,00", "0"},           {"2.5", "2,50", "2,5"},
        {"100.500", "100,50", "100,5"},  {"0.1234", "0,12", "0,123"},  {"1.0005", "1,00", "1,001"},
        {"1.0004", "1,00", "1"},         {"0.125", "0,13", "0,125"},   {"-0.001", "0,00", "-0,001"},
        {"-0.0004", "0,00", "0"},        {"1E+5", "100000,00", "100000"}, {"0.005", "0,01", "0,005"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(_fmt_money(dec(c.value)), c.money) << c.value;
        EXPECT_EQ(_fmt_qty(dec(c.value)), c.qty) << c.value;
    }
    EXPECT_EQ(_money(dec("2.345")), dec("2.35"));
    EXPECT_EQ(_money(dec("-2.345")), dec("-2.35")) << "ties go away from zero";
    // Starts from a double: read through its binary value instead of its short text, 0.1 would
    // bring a long tail of digits into the decimal.
    EXPECT_EQ(_fmt_money(_to_decimal(Value(0.1))), "0,10");
}

}  // namespace
}  // namespace varnek::documents
