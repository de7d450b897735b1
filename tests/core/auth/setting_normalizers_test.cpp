/*
 * Runs two tables of stored setting values through the normalizers that turn them into a bool or a
 * string, and fixes the result for nulls, numbers and malformed text as well as for the usual
 * forms.
 */
#include <gtest/gtest.h>

#include "core/auth/setting_normalizers.h"

namespace varnek::auth {
namespace {

TEST(NormalizeBoolSetting, ReadsEveryStoredForm) {
    struct Case {
        Value value;
        bool expected;
    };
    // Text is trimmed and compared without case. Text that reads as a number is true when it is
    // not zero, so "-1" is true and "0.0" is false; unknown words such as "maybe" are false.
    const Case cases[] = {
        {Value(), false},
        {true, true},
        {false, false},
        {0, false},
        {3, true},
        {0.0, false},
        {-0.5, true},
        {"1", true},
        {"true", true},
        {"TRUE", true},
        {"Yes", true},
        {"y", true},
        {"  on \t", true},
        {"2", true},
        {"1.5", true},
        {"-1", true},
        {"false", false},
        {"0", false},
        {"OFF", false},
        {"null", false},
        {"None", false},
        {"", false},
        {"   ", false},
        {"0.0", false},
        {"maybe", false},
        {"[1]", false},
        {"{\"a\": 1}", false},
        {"\"true\"", false},  // a JSON string, not a boolean
        {"NaN", false},
        {List{1}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_bool_setting(c.value), c.expected) << "value: " << c.value;
    }
}

TEST(NormalizeStringSetting, UnwrapsJsonStringsOnly) {
    struct Case {
        Value value;
        std::string expected;
    };
    // Spaces go outside and inside the quotes: " \" abc \" " loses its outer spaces, then the
    // quotes, then the inner spaces, and "abc" is left.
    const Case cases[] = {
        {Value(), ""},
        {"abc$def", "abc$def"},
        {"  abc  ", "abc"},
        {"\"abc$def\"", "abc$def"},
        {" \" abc \" ", "abc"},
        {"\"\"", ""},
        {"\"", "\""},
        {"\"a\"b\"", "\"a\"b\""},  // quoted but not valid JSON: kept with its quotes
        {"\"abc", "\"abc"},
        {42, "42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_string_setting(c.value), c.expected) << "value: " << c.value;
    }
}

}  // namespace
}  // namespace varnek::auth
