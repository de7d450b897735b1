/*
 * Checks how floats, JSON, ordered maps, loosely typed values and dates turn into text and back.
 * The tests use fixed inputs and share no fixture or state. Several expected texts follow Python's
 * forms, such as 1e+16 for a float and True for a boolean, so a change of spacing, case or digits
 * counts as a failure.
 */
#include <gtest/gtest.h>
#include <limits>

#include "core/errors.h"
#include "core/json.h"
#include "core/value.h"

using namespace varnek;

// Plain digits serve from 0.0001 up to just below 1e16; beyond either end an exponent of at least
// two digits appears. 1/3 shows that the shortest digits leading back to the same double are
// written.
TEST(ReprFloat, PythonForms) {
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"},       {0.1, "0.1"},         {-1.5, "-1.5"},     {1e16, "1e+16"},
        {1e15, "1000000000000000.0"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {123.456, "123.456"},
        {1.2345e-7, "1.2345e-07"}, {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0 / 3, "0.3333333333333333"},
        {2.5e22, "2.5e+22"},
    };
    for (const auto& [d, text] : cases) EXPECT_EQ(repr_float(d), text);
}

TEST(Json, DumpKeepsOrderAndWritesTurkishAsIs) {
    Map m{{"z", 1}, {"a", "Çarşı"}, {"f", 2.0}, {"l", List{Value(), true, 0.5}}};
    EXPECT_EQ(json::dump(Value(m)), R"({"z": 1, "a": "Çarşı", "f": 2.0, "l": [null, true, 0.5]})");
    json::DumpOptions ascii;
    ascii.ensure_ascii = true;
    EXPECT_EQ(json::dump(Value("Ş\n\"x\""), ascii), R"("\u015e\n\"x\"")");
    json::DumpOptions sorted;
    sorted.sort_keys = true;
    sorted.item_separator = ",";
    sorted.key_separator = ":";
    EXPECT_EQ(json::dump(Value(m), sorted), R"({"a":"Çarşı","f":2.0,"l":[null,true,0.5],"z":1})");
}

TEST(Json, RefusesNonFiniteNumbers) {
    EXPECT_THROW(json::dump(Value(std::numeric_limits<double>::quiet_NaN())), InvalidValueError);
    // The infinity sits inside a list, so the check has to reach nested values too.
    EXPECT_THROW(json::dump(Value(List{std::numeric_limits<double>::infinity()})), InvalidValueError);
}

TEST(Json, ParseRoundTrip) {
    // Spaced exactly as dump writes by default, so the round trip can be compared as text. The
    // last number does not fit in 32 bits.
    const char* text = R"({"b": [1, 2.5, "x", {"n": null}], "a": false, "big": 12345678901234})";
    Value v = json::parse(text);
    EXPECT_EQ(json::dump(v), text);
    EXPECT_EQ(v["big"].as_int(), 12345678901234);
    EXPECT_THROW(json::parse("{oops"), InvalidValueError);
    EXPECT_THROW(json::parse("NaN"), InvalidValueError);
}

TEST(MapType, SetKeepsPlaceAndNewGoesLast) {
    Map m;
    m.set("a", 1);
    m.set("b", 2);
    m.set("a", 3);
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m.get("a"), Value(3));
    EXPECT_TRUE(m.get("zz").is_null());
    EXPECT_TRUE(m.erase("a"));
    EXPECT_FALSE(m.erase("a"));
}

TEST(ValueType, TruthinessAndText) {
    EXPECT_FALSE(Value().truthy());
    EXPECT_FALSE(Value(0).truthy());
    EXPECT_FALSE(Value("").truthy());
    EXPECT_FALSE(Value(List{}).truthy());
    EXPECT_TRUE(Value("0").truthy());
    EXPECT_EQ(Value(true).to_text(), "True");
    EXPECT_EQ(Value(12).to_text(), "12");
    EXPECT_EQ(Value(1.0).to_text(), "1.0");
    EXPECT_EQ(Value(1) , Value(1.0));
    // Unlike to_decimal, to_number does not take a comma as the decimal mark.
    EXPECT_EQ(Value(" 2,5 ").to_number(), std::nullopt);
    EXPECT_EQ(Value(" 2.5 ").to_number(), 2.5);
}

TEST(DateTimeType, OrdinalRoundTripAndArithmetic) {
    // The first and last dates of the range, a leap day, and the day after the 28-day February of
    // 1900.
    for (Date d : {Date{1, 1, 1}, Date{2000, 2, 29}, Date{2024, 12, 31}, Date{1900, 3, 1}, Date{9999, 12, 31}})
        EXPECT_EQ(Date::from_ordinal(d.ordinal()), d) << d.iso();
    EXPECT_EQ((Date{2024, 2, 28}.add_days(1)), (Date{2024, 2, 29}));
    // Weekdays count from Monday as 0.
    EXPECT_EQ((Date{2026, 12, 19}).weekday(), 5);  // a Saturday
    DateTime dt = *DateTime::from_parts(2024, 12, 31, 23, 59, 30);
    EXPECT_EQ(dt.add_seconds(45).iso(), "2025-01-01T00:00:15");
    EXPECT_EQ(dt.format("%d.%m.%Y %H:%M"), "31.12.2024 23:59");
}
