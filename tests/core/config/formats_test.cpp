/*
 * Checks how values become display text and how typed dates are read back. The number and date
 * tables mix ordinary input with nulls, wrong types and malformed text. The two formatters always
 * return something, "0" or the input itself, while the parser reports failure by an empty
 * optional.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/config/formats.h"

using namespace varnek;
using config::format_date_for_display;
using config::format_number;
using config::parse_date_from_display;

struct NumberCase {
    Value num;
    int precision;
    const char* expected;
};

TEST(FormatNumber, TableOfCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers drop their decimals at precision 2 but keep them at 3, so 3.0 gives "3" and
    // "3.000". That test precedes rounding: 999999.999 keeps ".00".
    const NumberCase cases[] = {
        {3.0, 2, "3"},
        {3.5, 2, "3.50"},
        {3.0, 3, "3.000"},
        {0, 2, "0"},
        {1e20, 2, "100,000,000,000,000,000,000"},
        {1234.0, 2, "1,234"},
        {1234567, 2, "1,234,567"},
        {1234.5, 2, "1,234.50"},
        {0.001, 2, "0.00"},
        {-1234.5, 2, "-1,234.50"},
        {-0.001, 2, "-0.00"},
        {-0.0, 2, "0"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},
        {999999.999, 2, "1,000,000.00"},
        {12, 0, "12"},
        {12, 3, "12.000"},
        {-1234567, 2, "-1,234,567"},
        {Value(), 2, "0"},
        {"12.5", 2, "0"},
        {nan, 2, "0"},
        {inf, 2, "0"},
        {-inf, 2, "0"},
        {1.5, -1, "0"},
        {DecimalText{"2.675"}, 2, "2.68"},
        {DecimalText{"0.125"}, 2, "0.12"},
        {DecimalText{"1234.00"}, 2, "1,234"},
        {DecimalText{"-0.001"}, 2, "-0.00"},
        {DecimalText{"not a number"}, 2, "0"},
    };
    // Ties go to the even digit, so 0.125 gives 0.12. The double 2.675 lies just below the tie and
    // gives 2.67, while the decimal text is exact and gives 2.68.
    for (const auto& c : cases) {
        EXPECT_EQ(format_number(c.num, c.precision), c.expected)
            << "num=" << c.num.to_text() << " precision=" << c.precision;
    }
}

TEST(FormatDateForDisplay, IsoFormsAndPassThrough) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-07T14:05:00", "07.03.2024"},
        {"2024-03-07", "07.03.2024"},
        {"2024-03-07 14:05:09.123456", "07.03.2024"},
        {"2024-03-07T14:05:09+03:00", "07.03.2024"},
        {"2024-03-07T14:05Z", "07.03.2024"},
        {"20240307T140509", "07.03.2024"},
        {"2024-03-07T14", "07.03.2024"},
        {"no date", "no date"},
        {"2024-02-30", "2024-02-30"},
        {"", ""},
    };
    // Text that is no valid ISO date comes back unchanged, including 2024-02-30, which has the
    // right shape but no such day.
    for (const auto& [in, out] : cases) EXPECT_EQ(format_date_for_display(std::string(in)), out) << in;
    EXPECT_TRUE(format_date_for_display(Value()).is_null());
    EXPECT_EQ(format_date_for_display(Value(42)), Value(42));
}

TEST(ParseDateFromDisplay, AcceptedForms) {
    struct Case {
        const char* text;
        int y, mo, d, h, mi, s;
        std::optional<int> offset;
    };
    const Case cases[] = {
        {"7.3.2024", 2024, 3, 7, 0, 0, 0, std::nullopt},
        {"07.03.2024 14:05", 2024, 3, 7, 14, 5, 0, std::nullopt},
        {"07.03.2024 14:05:09", 2024, 3, 7, 14, 5, 9, std::nullopt},
        {"  07.03.2024  ", 2024, 3, 7, 0, 0, 0, std::nullopt},
        {"2024-03-07T14:05:09Z", 2024, 3, 7, 14, 5, 9, std::nullopt},
        {"2024-03-07 14:05:09+03:00", 2024, 3, 7, 14, 5, 9, 180},
        {"2024-03-07", 2024, 3, 7, 0, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto dt = parse_date_from_display(Value(c.text));
        ASSERT_TRUE(dt.has_value()) << c.text;
        DateTime expected = *DateTime::from_parts(c.y, c.mo, c.d, c.h, c.mi, c.s);
        // An offset is kept beside the time without shifting it: 14:05:09+03:00 stays 14:05:09
        // with 180 minutes. A trailing Z leaves the offset unset.
        expected.utc_offset_minutes = c.offset;
        EXPECT_EQ(*dt, expected) << c.text;
    }
}

TEST(ParseDateFromDisplay, RejectsWhatIsNoDate) {
    // Display dates need a four-digit year, and numbers are not read as dates.
    for (const Value& v : {Value(), Value(""), Value("   "), Value("31.02.2024"), Value("hello"),
                           Value("7.3.24"), Value(5)}) {
        EXPECT_FALSE(parse_date_from_display(v).has_value()) << v.to_text();
    }
}

TEST(ParseDateFromDisplay, DateAndDateTimeValues) {
    Date d{2024, 3, 7};
    auto from_date = parse_date_from_display(Value(d));
    ASSERT_TRUE(from_date);
    EXPECT_EQ(*from_date, DateTime::at_midnight(d));
    DateTime dt = *DateTime::from_parts(2024, 3, 7, 1, 2, 3, 4);
    dt.utc_offset_minutes = 60;
    // A date becomes midnight, while a date-time passes through whole, with its offset.
    auto same = parse_date_from_display(Value(dt));
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, dt);
}
