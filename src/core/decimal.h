#pragma once
// Exact decimal numbers for money: a sign, an integer coefficient and a
// power-of-ten exponent (value = ±coefficient × 10^exponent), with GMP
// integers underneath so no amount ever passes through binary floating
// point.
//
// The behaviour follows the general decimal arithmetic rules that shops'
// stored amounts and snapshots were computed with: trailing zeros are kept
// ("2.50" stays 2.50), sums and products are exact up to 28 significant
// digits and rounded half-even beyond that, and quantize() rounds to a given
// exponent with the rounding asked for. The text form is the one those
// rules define ("2.50", "-0.01", "1E+16", "1E-7").
//
// A Decimal is always finite: readers refuse NaN and infinity, and an
// operation that cannot give a finite result (division by zero, a
// quantization needing more than 28 digits) throws DecimalError.

#include <gmpxx.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/value.h"

namespace varnek {

// An invalid decimal operation (the General Decimal Arithmetic's
// InvalidOperation and DivisionByZero conditions).
class DecimalError : public InvalidValueError {
public:
    using InvalidValueError::InvalidValueError;
};

enum class Rounding {
    HalfUp,    // ties away from zero: 2.345 → 2.35, −2.345 → −2.35
    HalfEven,  // ties to the even neighbour (the arithmetic's default)
    Down,      // towards zero
};

class Decimal {
public:
    // Significant digits kept by arithmetic results.
    static constexpr int kPrecision = 28;

    Decimal() = default;  // 0
    Decimal(int v) : Decimal(static_cast<long long>(v)) {}
    Decimal(long v) : Decimal(static_cast<long long>(v)) {}
    Decimal(long long v);
    Decimal(const mpz_class& coefficient, int exponent);

    // Reads the general decimal syntax: optional blanks around, an optional
    // sign, digits with at most one point (at least one digit), an optional
    // exponent "e"/"E" with an optional sign and digits; underscores
    // between digits are accepted. NaN, infinity and anything else give
    // nullopt.
    static std::optional<Decimal> parse(std::string_view text);
    // The exact decimal of the shortest round-trip text of a double (0.1
    // reads as exactly 0.1, 1e16 as 1E+16); nullopt for NaN or infinity.
    static std::optional<Decimal> from_double(double d);
    // The decimal that a DecimalText carries; nullopt when it is not one.
    static std::optional<Decimal> from_text(const DecimalText& t) { return parse(t.text); }

    // Arithmetic at 28 significant digits, rounded half-even beyond.
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator*(const Decimal& o) const;
    // Throws DecimalError on division by zero.
    Decimal operator/(const Decimal& o) const;
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }

    // Rounds to the given exponent (-2 for 0.01). Throws DecimalError when
    // the result would need more than 28 digits.
    Decimal quantize(int exponent, Rounding rounding = Rounding::HalfEven) const;
    // Money rounding: quantize(-2, HalfUp).
    Decimal round_money() const { return quantize(-2, Rounding::HalfUp); }

    bool is_zero() const { return coefficient_ == 0; }
    bool is_negative() const { return negative_ && !is_zero(); }
    // Sign bit, including that of a negative zero ("-0.00").
    bool sign_bit() const { return negative_; }
    int exponent() const { return exponent_; }
    // Signed coefficient (a negative zero gives 0).
    mpz_class coefficient() const { return negative_ ? mpz_class(-coefficient_) : coefficient_; }

    // Numeric comparison: 2.50 == 2.5, -0 == 0.
    std::strong_ordering operator<=>(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

    // The arithmetic's text form ("2.50", "-0.00", "1E+16", "1E-7").
    std::string to_string() const;
    // The nearest double (correctly rounded), -0.0 for a negative zero.
    double to_double() const;
    DecimalText to_decimal_text() const { return DecimalText{to_string()}; }
    Value to_value() const { return Value(to_decimal_text()); }

private:
    // Rounds to kPrecision digits, half-even.
    Decimal& fit_precision();

    bool negative_ = false;
    mpz_class coefficient_ = 0;  // never negative
    int exponent_ = 0;
};

std::ostream& operator<<(std::ostream& os, const Decimal& d);

}  // namespace varnek
