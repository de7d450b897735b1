/*
 * Turns the text of an arithmetic expression into a double in three passes. tokenize() cuts the
 * text into tokens, Parser builds a tree of Nodes from them, and evaluate() works the tree out
 * from the leaves up. The whole text is parsed before any arithmetic starts, so malformed text is
 * reported as a syntax error even if it also divides by zero. Values travel as Num, a GMP integer
 * or a double, and become a plain double in the last step.
 */
#include "modules/utils/safe_calculator.h"

#include <gmpxx.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/number_text.h"

namespace varnek::utils {
namespace {

// ---------------------------------------------------------------- tokens

enum class Tok { Number, Plus, Minus, Star, Slash, Power, FloorDiv, LParen, RParen, End };

struct Token {
    Tok kind;
    std::string text;  // the literal of a number
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A sign is a token of its own, not part of the number: "-3" gives Minus and Number. The list is
// closed by an End token, which the parser relies on to stop.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') { ++i; continue; }
        if (is_digit(c) || c == '.') {
            std::size_t start = i;
            bool digits = false;
            while (i < s.size() && is_digit(s[i])) { ++i; digits = true; }
            // Only one point is taken per number. "1.2.3" becomes 1.2 and .3, and the parser then
            // rejects two operands in a row.
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (i < s.size() && is_digit(s[i])) { ++i; digits = true; }
            }
            // A lone point has no digits and stops here, while "5." and ".5" pass.
            if (!digits) throw CalcSyntaxError("invalid syntax");
            // An exponent only as a result shows one: e, an optional sign, digits.
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
                if (j >= s.size() || !is_digit(s[j])) throw CalcSyntaxError("invalid decimal literal");
                while (j < s.size() && is_digit(s[j])) ++j;
                i = j;
            }
            out.push_back({Tok::Number, std::string(s.substr(start, i - start))});
            continue;
        }
        auto twice = [&](char x) { return i + 1 < s.size() && s[i + 1] == x; };
        switch (c) {
        case '+': out.push_back({Tok::Plus, {}}); break;
        case '-': out.push_back({Tok::Minus, {}}); break;
        case '*':
            if (twice('*')) { out.push_back({Tok::Power, {}}); ++i; }
            else out.push_back({Tok::Star, {}});
            break;
        case '/':
            if (twice('/')) { out.push_back({Tok::FloorDiv, {}}); ++i; }
            else out.push_back({Tok::Slash, {}});
            break;
        case '(': out.push_back({Tok::LParen, {}}); break;
        case ')': out.push_back({Tok::RParen, {}}); break;
        default: throw CalcSyntaxError("invalid character");
        }
        // Steps over the operator; for "**" and "//" the case above has already stepped over one
        // of the two characters.
        ++i;
    }
    out.push_back({Tok::End, {}});
    return out;
}

// ---------------------------------------------------------------- tree

struct Node;
using NodePtr = std::unique_ptr<Node>;

enum class BinOp { Add, Sub, Mul, Div, Pow, FloorDiv };
enum class UnOp { Plus, Minus };

// The kind decides which fields count: a Literal uses `literal`, a Binary `bin` and both children,
// a Unary `un` and `left`. A Refused node may have children, but evaluate() does not look at them.
struct Node {
    enum class Kind { Literal, Binary, Unary, Refused } kind;
    std::string literal;
    BinOp bin{};
    UnOp un{};
    NodePtr left, right;  // a unary operation keeps its operand in `left`
};

NodePtr make(Node::Kind k) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    return n;
}

// Recursive descent over the usual infix grammar. Constructs that the
// grammar knows but the evaluator refuses (power, floor division, a call,
// an empty pair of parentheses) are parsed so that malformed text is still
// a syntax error, and become Refused nodes.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    NodePtr parse() {
        NodePtr e = expr();
        if (peek() != Tok::End) throw CalcSyntaxError("invalid syntax");
        return e;
    }

private:
    static constexpr int MAX_DEPTH = 200;

    // Bounds the recursion of the parser. expr() and factor() each hold a guard, so a pair of
    // parentheses costs two levels: 99 nested pairs around a number reach exactly 200, and one
    // more pair throws. A further sign or the right side of a power costs one level.
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& depth) : d(depth) {
            if (++d > MAX_DEPTH) throw CalcSyntaxError("too many nested parentheses");
        }
        ~DepthGuard() { --d; }
    };

    Tok peek() const { return t_[pos_].kind; }
    // Called only after peek() has shown a token other than End, so pos_ cannot run past the list.
    const Token& take() { return t_[pos_++]; }

    // A power or floor division is refused as a whole: "(1/0)**2" reports an unsupported
    // expression, not a division by zero.
    NodePtr binary(BinOp op, NodePtr l, NodePtr r) {
        NodePtr n = make(op == BinOp::Pow || op == BinOp::FloorDiv ? Node::Kind::Refused : Node::Kind::Binary);
        n->bin = op;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    NodePtr expr() {
        DepthGuard g(depth_);
        NodePtr l = term();
        // The loop folds to the left: 8-3-2 becomes (8-3)-2 = 3. Operands come from term(), so
        // products are grouped first.
        while (peek() == Tok::Plus || peek() == Tok::Minus) {
            BinOp op = take().kind == Tok::Plus ? BinOp::Add : BinOp::Sub;
            l = binary(op, std::move(l), term());
        }
        return l;
    }

    NodePtr term() {
        NodePtr l = factor();
        while (peek() == Tok::Star || peek() == Tok::Slash || peek() == Tok::FloorDiv) {
            Tok k = take().kind;
            BinOp op = k == Tok::Star ? BinOp::Mul : k == Tok::Slash ? BinOp::Div : BinOp::FloorDiv;
            l = binary(op, std::move(l), factor());
        }
        return l;
    }

    NodePtr factor() {
        DepthGuard g(depth_);
        if (peek() == Tok::Plus || peek() == Tok::Minus) {
            NodePtr n = make(Node::Kind::Unary);
            n->un = take().kind == Tok::Plus ? UnOp::Plus : UnOp::Minus;
            // Recursion lets signs stack: "2--3" is 2 minus the unary -3, which is 5.
            n->left = factor();
            return n;
        }
        return power();
    }

    // A power binds tighter than a unary sign on its left and takes one on
    // its right (2**-1).
    NodePtr power() {
        NodePtr base = primary();
        if (peek() == Tok::Power) {
            take();
            return binary(BinOp::Pow, std::move(base), factor());
        }
        return base;
    }

    // An operand directly followed by a parenthesised group is a call.
    NodePtr primary() {
        NodePtr n = atom();
        while (peek() == Tok::LParen) {
            take();
            // The argument is parsed for its syntax only and then dropped, so "2(3)" is refused
            // later while "2(3+)" is a syntax error now.
            if (peek() != Tok::RParen) expr();
            expect_rparen();
            n = make(Node::Kind::Refused);
        }
        return n;
    }

    NodePtr atom() {
        switch (peek()) {
        case Tok::Number: {
            NodePtr n = make(Node::Kind::Literal);
            n->literal = take().text;
            return n;
        }
        case Tok::LParen: {
            take();
            if (peek() == Tok::RParen) {  // an empty tuple
                take();
                return make(Node::Kind::Refused);
            }
            NodePtr inner = expr();
            expect_rparen();
            return inner;
        }
        default:
            throw CalcSyntaxError("invalid syntax");
        }
    }

    void expect_rparen() {
        if (peek() != Tok::RParen) throw CalcSyntaxError("'(' was never closed");
        take();
    }

    std::vector<Token> t_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// ---------------------------------------------------------------- values

using Num = std::variant<mpz_class, double>;

// Correctly rounded, as the text reader of the C library rounds.
double text_to_double(const std::string& text, const char* overflow_message) {
    double d = number::read_c_prefix(text);
    if (std::isinf(d)) throw CalcOverflowError(overflow_message);
    return d;
}

double to_double(const mpz_class& z) {
    // Up to 53 bits a double holds the integer exactly. Beyond that get_d() would cut toward zero
    // instead of rounding: 9007199254740995 would give ...994, while the nearest-even result is
    // ...996.
    if (mpz_sizeinbase(z.get_mpz_t(), 2) <= 53) return z.get_d();
    return text_to_double(z.get_str(), "int too large to convert to float");
}

double to_double(const Num& n) {
    if (const double* d = std::get_if<double>(&n)) return *d;
    return to_double(std::get<mpz_class>(n));
}

double divide_exact(const mpz_class& a, const mpz_class& b) {
    if (b == 0) throw CalcZeroDivisionError("division by zero");
    // Both operands are exact as doubles here, so the division rounds just once.
    if (mpz_sizeinbase(a.get_mpz_t(), 2) <= 53 && mpz_sizeinbase(b.get_mpz_t(), 2) <= 53)
        return a.get_d() / b.get_d();
    // Far more bits than a double holds, then one rounding by the text reader.
    mpf_class q(0, 512), fa(a, 512), fb(b, 512);
    q = fa / fb;
    mp_exp_t exp = 0;
    // GMP returns the digits without a point, which belongs before the first one, and the power of
    // ten in `exp`. For 10^20 / 4 that is "25" and 20, put together below as "0.25e20". A minus
    // sign comes first in the digits, so it is taken off and set before the "0.".
    char* digits = mpf_get_str(nullptr, &exp, 10, 40, q.get_mpf_t());
    std::string s(digits);
    void (*free_fn)(void*, size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &free_fn);
    // The block belongs to GMP's allocator, which wants its size back: the text length plus the
    // closing zero. This has to come before the sign is erased from `s`.
    free_fn(digits, s.size() + 1);
    // GMP writes a zero quotient as an empty digit string.
    if (s.empty()) return 0.0;
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    std::string text = std::string(negative ? "-" : "") + "0." + s + "e" + std::to_string(exp);
    return text_to_double(text, "integer division result too large for a float");
}

Num read_literal(const std::string& lit) {
    bool real = lit.find_first_of(".eE") != std::string::npos;
    // The explicit base 10 keeps a leading zero from meaning octal: "010" is 10.
    if (!real) return mpz_class(lit, 10);
    return number::read_c_prefix(lit);  // overflow gives infinity, as real arithmetic does
}

Num apply_binary(BinOp op, const Num& l, const Num& r) {
    const mpz_class* li = std::get_if<mpz_class>(&l);
    const mpz_class* ri = std::get_if<mpz_class>(&r);
    if (li && ri) {
        switch (op) {
        case BinOp::Add: return mpz_class(*li + *ri);
        case BinOp::Sub: return mpz_class(*li - *ri);
        case BinOp::Mul: return mpz_class(*li * *ri);
        case BinOp::Div: return divide_exact(*li, *ri);
        default: break;
        }
    } else {
        // One real operand is enough to convert the other, so a whole number too large for a
        // double throws CalcOverflowError here.
        double a = to_double(l), b = to_double(r);
        switch (op) {
        case BinOp::Add: return a + b;
        case BinOp::Sub: return a - b;
        case BinOp::Mul: return a * b;
        case BinOp::Div:
            // The comparison also catches -0.0; without it the division would quietly give
            // infinity or NaN.
            if (b == 0.0) throw CalcZeroDivisionError("float division by zero");
            return a / b;
        default: break;
        }
    }
    throw InvalidValueError(UNSUPPORTED_EXPRESSION);
}

// Left before right, so the first fault reached is the one reported.
Num evaluate(const Node& n) {
    switch (n.kind) {
    case Node::Kind::Literal:
        return read_literal(n.literal);
    case Node::Kind::Binary: {
        // Two separate statements fix the order, which C++ would leave open between the arguments
        // of one call.
        Num l = evaluate(*n.left);
        Num r = evaluate(*n.right);
        return apply_binary(n.bin, l, r);
    }
    case Node::Kind::Unary: {
        Num v = evaluate(*n.left);
        if (n.un == UnOp::Plus) return v;
        // A whole zero has no sign, so "-0" stays 0, while "-0.0" becomes a negative zero below.
        if (auto* z = std::get_if<mpz_class>(&v)) return mpz_class(-*z);
        return -std::get<double>(v);
    }
    case Node::Kind::Refused:
        break;
    }
    throw InvalidValueError(UNSUPPORTED_EXPRESSION);
}

}  // namespace

double _safe_calculate_expression(std::string_view expression) {
    NodePtr tree = Parser(tokenize(expression)).parse();
    // An exact whole result is checked against the range of a double only here, so huge
    // intermediate values may cancel out first.
    return to_double(evaluate(*tree));
}

}  // namespace varnek::utils
