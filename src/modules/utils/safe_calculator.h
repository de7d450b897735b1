#pragma once
// The calculator's evaluator: a parser of its own for numbers, the four
// operators, unary signs and parentheses, and an evaluator that accepts
// nothing else. No text typed into the calculator is ever executed.
//
// Whole numbers stay exact (any size) through +, - and *; a real operand or
// a division turns the value into a double. The result is always a double.

#include <string>
#include <string_view>

#include "core/errors.h"

namespace varnek::utils {

// The text does not parse as one arithmetic expression.
class CalcSyntaxError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// A division by zero, whole or real.
class CalcZeroDivisionError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// An exact whole number too large to become a double.
class CalcOverflowError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// The message of a construct outside the accepted set (InvalidValueError).
inline constexpr const char* UNSUPPORTED_EXPRESSION = "Desteklenmeyen ifade";

// Evaluates `expression`. Throws InvalidValueError(UNSUPPORTED_EXPRESSION)
// for a construct that parses but is refused (a power "**", a floor
// division "//", a call such as 2(3), an empty pair of parentheses),
// CalcSyntaxError for text that does not parse, CalcZeroDivisionError and
// CalcOverflowError. Number literals are decimal digits with at most one
// point, optionally followed by an exponent ("1e+16"), so a result the
// calculator shows reads back as the same number.
double _safe_calculate_expression(std::string_view expression);

}  // namespace varnek::utils
