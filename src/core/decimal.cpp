/*
 * Does decimal arithmetic on a separate sign flag, a non-negative GMP integer and a power-of-ten
 * exponent. Text, integers and doubles are turned into that form, and each operation works on
 * exact integers first and rounds once at the end through fit_precision. quantize is the
 * exception: it rounds to a requested exponent and throws when the digits do not fit. Keeping the
 * sign apart from the coefficient is what lets a negative zero survive.
 */
#include "core/decimal.h"

#include <ostream>

#include "core/number_text.h"

namespace varnek {

namespace {

// Exponents beyond this are refused by the reader, so aligning two numbers
// never builds an absurdly large integer.
constexpr long long kMaxExponent = 999999;

// The argument is unsigned, so callers must make sure the gap is not negative before casting; a
// negative one would ask for an enormous power.
mpz_class pow10(unsigned long n) {
    mpz_class out;
    mpz_ui_pow_ui(out.get_mpz_t(), 10, n);
    return out;
}

// Decimal digits of a non-negative integer (1 for zero).
int digit_count(const mpz_class& c) {
    // Without this return the correction below would count zero digits, since 0 is less than 10^0.
    if (c == 0) return 1;
    auto n = static_cast<int>(mpz_sizeinbase(c.get_mpz_t(), 10));
    // mpz_sizeinbase may overstate by one.
    if (c < pow10(static_cast<unsigned long>(n - 1))) --n;
    return n;
}

// Drops `k` (> 0) trailing digits of a non-negative coefficient with the
// given rounding; the magnitude alone decides (the modes are symmetric).
mpz_class drop_digits(const mpz_class& c, long long k, Rounding rounding) {
    const mpz_class unit = pow10(static_cast<unsigned long>(k));
    mpz_class q, r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), c.get_mpz_t(), unit.get_mpz_t());
    // Comparing twice the remainder with the unit finds a tie without fractions. Dropping one
    // digit of 2345 gives q = 234, r = 5 and 10 against 10, a tie: HalfUp gives 235, HalfEven
    // keeps 234.
    const int half = cmp(mpz_class(r * 2), unit);
    switch (rounding) {
        case Rounding::HalfUp:
            if (half >= 0) ++q;
            break;
        case Rounding::HalfEven:
            if (half > 0 || (half == 0 && mpz_odd_p(q.get_mpz_t()))) ++q;
            break;
        case Rounding::Down:
            break;
    }
    return q;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with single underscores between them; appends the digits.
bool read_digits(std::string_view s, std::size_t& i, std::string& out) {
    // On return i stands at the first character not taken. "1__0" stops at the first underscore,
    // and the caller's end-of-text check then refuses it.
    const std::size_t start = i;
    while (i < s.size()) {
        if (is_digit(s[i])) {
            out.push_back(s[i++]);
        } else if (s[i] == '_' && i > start && is_digit(s[i - 1]) && i + 1 < s.size() && is_digit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    return i > start;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Going through text lets GMP take the absolute value, so the smallest long long does not
// overflow. At most 19 digits arise, so no rounding is needed.
Decimal::Decimal(long long v) : negative_(v < 0), coefficient_(abs(mpz_class(std::to_string(v)))) {}

Decimal::Decimal(const mpz_class& coefficient, int exponent)
    : negative_(coefficient < 0), coefficient_(abs(coefficient)), exponent_(exponent) {
    fit_precision();
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    const std::string_view s = text.substr(b, e - b);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string int_digits, frac_digits;
    const bool has_int = read_digits(s, i, int_digits);
    bool has_frac = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        has_frac = read_digits(s, i, frac_digits);
    }
    if (!has_int && !has_frac) return std::nullopt;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
        std::string exp_digits;
        if (!read_digits(s, i, exp_digits)) return std::nullopt;
        // Leading zeros must not count towards the nine-digit limit that keeps stoll in range. An
        // all-zero exponent becomes empty and is read as 0.
        exp_digits.erase(0, exp_digits.find_first_not_of('0'));
        if (exp_digits.size() > 9) return std::nullopt;
        exponent = exp_digits.empty() ? 0 : std::stoll(exp_digits);
        if (exp_negative) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;
    // The point is removed by lowering the exponent: "12.50" becomes digits 1250 with exponent -2.
    exponent -= static_cast<long long>(frac_digits.size());
    std::string digits = int_digits + frac_digits;
    const std::size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
    // This is the power of ten of the leading digit, 4 for "123e2". Leading zeros had to go first,
    // or they would inflate it.
    const long long adjusted = exponent + static_cast<long long>(digits.size()) - 1;
    if (adjusted > kMaxExponent || adjusted < -kMaxExponent) return std::nullopt;
    Decimal out;
    out.negative_ = negative;
    out.coefficient_ = mpz_class(digits);
    out.exponent_ = static_cast<int>(exponent);
    out.fit_precision();
    return out;
}

std::optional<Decimal> Decimal::from_double(double d) { return parse(repr_float(d)); }

Decimal& Decimal::fit_precision() {
    const int digits = digit_count(coefficient_);
    if (digits <= kPrecision) return *this;
    const int drop = digits - kPrecision;
    coefficient_ = drop_digits(coefficient_, drop, Rounding::HalfEven);
    exponent_ += drop;
    // Only a run of nines can carry this far, so the division by ten drops just a zero.
    if (digit_count(coefficient_) > kPrecision) {  // rounded up to 10^28
        coefficient_ /= 10;
        exponent_ += 1;
    }
    return *this;
}

Decimal Decimal::operator+(const Decimal& o) const {
    // Both terms are scaled to the smaller exponent: 2.5 + 0.25 becomes 250 + 25 at exponent -2,
    // giving 2.75.
    const int exp = std::min(exponent_, o.exponent_);
    const mpz_class a = coefficient() * pow10(static_cast<unsigned long>(exponent_ - exp));
    const mpz_class b = o.coefficient() * pow10(static_cast<unsigned long>(o.exponent_ - exp));
    Decimal out(mpz_class(a + b), exp);
    // A zero sum is negative only when both terms were.
    if (out.is_zero()) out.negative_ = negative_ && o.negative_;
    return out;
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::operator-() const {
    Decimal out = *this;
    out.negative_ = !negative_;
    return out;
}

// Exponents add, so trailing zeros are kept: 1.20 * 3.0 is 3600 at exponent -3, or 3.600.
Decimal Decimal::operator*(const Decimal& o) const {
    Decimal out;
    out.negative_ = negative_ != o.negative_;
    out.coefficient_ = coefficient_ * o.coefficient_;
    out.exponent_ = exponent_ + o.exponent_;
    return out.fit_precision();
}

Decimal Decimal::operator/(const Decimal& o) const {
    if (o.is_zero()) throw DecimalError(is_zero() ? "decimal division undefined (0 / 0)" : "decimal division by zero");
    Decimal out;
    out.negative_ = negative_ != o.negative_;
    const int ideal = exponent_ - o.exponent_;
    if (is_zero()) {
        out.exponent_ = ideal;
        return out;
    }
    // Enough digits for one more than the precision, then a sticky digit so
    // that the final rounding is correct.
    const int shift = digit_count(o.coefficient_) - digit_count(coefficient_) + kPrecision + 1;
    // The quotient gets 29 or 30 digits. For 1.00 / 4 the ideal exponent is -2 and the shift 27,
    // so q is 25 followed by 27 zeros at exponent -29; the loop below strips them back to 0.25.
    int exp = ideal - shift;
    mpz_class num = coefficient_, den = o.coefficient_;
    if (shift >= 0)
        num *= pow10(static_cast<unsigned long>(shift));
    else
        den *= pow10(static_cast<unsigned long>(-shift));
    mpz_class q, r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    if (r != 0) {
        // A last digit of 0 or 5 with a remainder would look exact or like a tie to the half-even
        // step. Raising it to 1 or 6 records that more follows, and cannot carry.
        if (mpz_divisible_ui_p(q.get_mpz_t(), 5)) ++q;
    } else {
        // Exact: come as close to the ideal exponent as the digits allow.
        while (exp < ideal && mpz_divisible_ui_p(q.get_mpz_t(), 10)) {
            q /= 10;
            ++exp;
        }
    }
    out.coefficient_ = q;
    out.exponent_ = exp;
    return out.fit_precision();
}

Decimal Decimal::quantize(int exponent, Rounding rounding) const {
    Decimal out;
    out.negative_ = negative_;
    out.exponent_ = exponent;
    if (is_zero()) return out;
    const long long adjusted = static_cast<long long>(exponent_) + digit_count(coefficient_) - 1;
    // The left side is the digit count before any carry: 12.345 to exponent -2 needs 4. Checking
    // here also avoids scaling up to a huge integer.
    if (adjusted - exponent + 1 > kPrecision)
        throw DecimalError("decimal quantize needs more than 28 digits: " + to_string());
    if (exponent_ >= exponent)
        out.coefficient_ = coefficient_ * pow10(static_cast<unsigned long>(exponent_ - exponent));
    else
        out.coefficient_ = drop_digits(coefficient_, static_cast<long long>(exponent) - exponent_, rounding);
    if (digit_count(out.coefficient_) > kPrecision)
        throw DecimalError("decimal quantize needs more than 28 digits: " + to_string());
    return out;
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    // The difference may be rounded to 28 digits, but a nonzero one never becomes zero, so its
    // sign is reliable.
    const mpz_class diff = (*this - o).coefficient();
    const int s = sgn(diff);
    return s < 0 ? std::strong_ordering::less : s > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::string Decimal::to_string() const {
    const std::string digits = coefficient_.get_str();
    const long long n = static_cast<long long>(digits.size());
    const long long left = exponent_ + n;
    // left is where the point falls in plain notation. 250 at exponent -2 gives 1 and "2.50"; 1 at
    // -6 gives -5 and "0.000001"; 1 at -7 gives -6, so the point goes after the first digit and
    // the rest becomes "E-7".
    const long long dot = (exponent_ <= 0 && left > -6) ? left : 1;
    std::string out = negative_ ? "-" : "";
    if (dot <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-dot), '0') + digits;
    } else if (dot >= n) {
        out += digits + std::string(static_cast<std::size_t>(dot - n), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(dot)) + "." + digits.substr(static_cast<std::size_t>(dot));
    }
    if (left != dot) {
        const long long e = left - dot;
        out += (e < 0 ? "E" : "E+") + std::to_string(e);
    }
    return out;
}

double Decimal::to_double() const {
    // The exact digits are passed as one text, such as "-250e-2", so no rounding happens before
    // the reader's own.
    const std::string text = (negative_ ? "-" : "") + coefficient_.get_str() + "e" + std::to_string(exponent_);
    return number::read_c_prefix(text);
}

std::ostream& operator<<(std::ostream& os, const Decimal& d) { return os << d.to_string(); }

}  // namespace varnek
