/*
 * Byte-wise string helpers that keep no state and return new strings. Only ASCII letters and white
 * space are treated specially, so the bytes of multi-byte UTF-8 characters pass through strip and
 * the case functions unchanged.
 */
#include "core/text.h"

namespace varnek::text {

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// By hand rather than std::tolower/std::toupper, which follow the C
// library's locale: under a Turkish one "I" and "i" do not change.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string strip(std::string_view s) {
    // The kept part is [b, e). For " a " b stops at 1 and e at 2; for white space alone b reaches
    // e and the result is empty.
    std::size_t b = 0, e = s.size();
    while (b < e && is_space(s[b])) ++b;
    while (e > b && is_space(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

// substr cuts the length to what is there, so a text shorter than the prefix compares unequal and
// nothing is read past its end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The index runs one past the last character to emit the final piece. "a,,b" gives "a", "" and
    // "b", and an empty text gives one empty piece.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            out.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position, so the loop below could run without end.
    if (from.empty()) return s;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Going on after the inserted text keeps it from being searched again: "a" to "aa" turns
        // "aba" into "aabaa" and ends.
        pos += to.size();
    }
    return s;
}

}  // namespace varnek::text
