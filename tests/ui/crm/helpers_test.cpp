// The tolerant number and text readers of the customer screens.

#include <gtest/gtest.h>

#include "ui/crm/crm_manager.h"

namespace varnek::crm::test {
namespace {

// When both marks occur, the last one is the decimal mark: 1.234,56 and 1,234.56 both give
// 1234.56. A single mark is taken as decimal, so 1.234 stays 1.234. One mark repeated without the
// other, as in 1,234,567, gives the fallback.
TEST(SafeToFloat, ReadsEitherDecimalMarkAndFallsBackOnAnythingElse) {
    struct Case {
        Value input;
        double expected;
        // The cases use 9 or -1 so that a fallback can be told from a parsed zero: false and 0
        // must give 0.0 even though 9 is offered.
        double fallback = 0.0;
    };
    const std::vector<Case> cases = {
        {"1.234,56", 1234.56},     {"1,234.56", 1234.56},    {"12,5", 12.5},
        {"1.234", 1.234},          {"1,234,567", -1, -1},    {"1.234.567", -1, -1},
        {"1.234.567,89", 1234567.89}, {"  7  ", 7.0},        {"", 9, 9},
        {Value(), 9, 9},           {"abc", 9, 9},            {"1 000", 9, 9},
        {true, 1.0, 9},            {false, 0.0, 9},          {0, 0.0, 9},
        {"-3,5", -3.5},            {2.75, 2.75},             {DecimalText{"1234.5000"}, 1234.5},
        {"1e3", 1000.0},           {"+.5", 0.5},             {"1.", 1.0},
        {"0x10", 9, 9},            {"nan", 9, 9},            {"inf", 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.to_text());
        EXPECT_DOUBLE_EQ(CRMManager::_safe_to_float(c.input, c.fallback), c.expected);
    }
}

// Zero and false become empty text, not "0" or "false". Other values keep their spaces and
// trailing zeros, as 3.1000 shows.
TEST(NormalizeText, EmptyForFalsyValuesOtherwiseTheTextUnchanged) {
    struct Case {
        Value input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Value(), ""}, {0, ""},         {"", ""},         {false, ""},
        {12.5, "12.5"}, {"  Ali  ", "  Ali  "}, {7, "7"}, {DecimalText{"3.1000"}, "3.1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.to_text());
        EXPECT_EQ(CRMManager::_normalize_text(c.input), c.expected);
    }
}

}  // namespace
}  // namespace varnek::crm::test
