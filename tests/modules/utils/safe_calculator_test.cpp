// The calculator's evaluator: arithmetic over exact whole numbers and
// doubles, refused constructs, syntax errors and the arithmetic faults.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/value.h"
#include "modules/utils/safe_calculator.h"

namespace varnek::utils {
namespace {

struct Case {
    const char* text;
    const char* shown;  // repr of the result
};

TEST(SafeCalculator, EvaluatesArithmetic) {
    const Case cases[] = {
        {"1+2*3", "7.0"},          {"(1+2)*3", "9.0"},   {"7/2", "3.5"},
        {"10-2-3", "5.0"},         {"8/4/2", "1.0"},     {"2*-3", "-6.0"},
        {"--5", "5.0"},            {"5--3", "8.0"},      {"+-5", "-5.0"},
        {".5+5.", "5.5"},          {"0.1+0.2", "0.30000000000000004"},
        {"1/3", "0.3333333333333333"},
        {" ( 2 + 3 ) * ( 4 - 1 ) ", "15.0"},
        {"((((7))))", "7.0"},      {"-(2+3)", "-5.0"},   {"007", "7.0"},
        // Results as the calculator shows them read back as the same number.
        {"1e+16", "1e+16"},        {"5e-05*2", "0.0001"}, {"1e+16+1", "1e+16"},
        // Whole numbers stay exact until the end: 2**53 + 1 is not lost.
        {"9007199254740993-9007199254740992", "1.0"},
        {"99999999999999999999*99999999999999999999-99999999999999999998*99999999999999999999",
         "1e+20"},
        // Division of large whole numbers is rounded once.
        {"100000000000000000000000/3", "3.333333333333333e+22"},
        // Real overflow is infinity, not a failure.
        {"1e308*10", "inf"},
        {"-0.0", "-0.0"},          {"-0", "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(repr_float(_safe_calculate_expression(c.text)), c.shown);
    }
}

template <typename Error>
void expect_error(const char* text, const char* message = nullptr) {
    SCOPED_TRACE(text);
    try {
        _safe_calculate_expression(text);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        if (message) {
            EXPECT_STREQ(e.what(), message);
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong error: " << e.what();
    }
}

TEST(SafeCalculator, RefusesConstructsOutsideArithmetic) {
    for (const char* text : {"2**3", "5//2", "2(3)", "()", "2()", "(1)(2)", "-2**2", "1+(())"})
        expect_error<InvalidValueError>(text, UNSUPPORTED_EXPRESSION);
}

TEST(SafeCalculator, MalformedTextIsASyntaxError) {
    for (const char* text : {"", "   ", "1 2", "1+", "1.2.3", "(1+2", "1+2)", "*3", ".", "1e", "1e+",
                             "2(3", "abc", "1;2", "__import__('os')"})
        expect_error<CalcSyntaxError>(text);
}

TEST(SafeCalculator, ArithmeticFaults) {
    for (const char* text : {"1/0", "1.0/0", "0/0", "5/(2-2)", "1/0.0"})
        expect_error<CalcZeroDivisionError>(text);
    // A whole number too large for a double, at the final conversion or
    // where it meets a real operand.
    std::string huge = "1";
    for (int i = 0; i < 20; ++i) huge += "*10000000000000000000";
    expect_error<CalcOverflowError>(huge.c_str());
    expect_error<CalcOverflowError>((huge + "+0.5").c_str());
    expect_error<CalcOverflowError>((huge + "/1").c_str());
    // The fault reached first, left before right, is the one reported.
    expect_error<CalcZeroDivisionError>("1/0+2**3");
    expect_error<InvalidValueError>("2**3+1/0", UNSUPPORTED_EXPRESSION);
}

TEST(SafeCalculator, DeepNestingIsRefusedNotACrash) {
    std::string deep(100000, '(');
    deep += "1";
    deep += std::string(100000, ')');
    expect_error<CalcSyntaxError>(deep.c_str());
    expect_error<CalcSyntaxError>(std::string(100000, '-').append("1").c_str());
}

}  // namespace
}  // namespace varnek::utils
