/*
 * Walks SQL text once with a small state machine and hands "%s" to a callback only in the Normal
 * state. Everything else is copied byte for byte, including quotes and comments. Counting and the
 * translation to "?" are both built on replace_placeholders(), so they agree on what a placeholder
 * is.
 */
#include "core/db_adapters/sql_scanner.h"

namespace varnek::db {

namespace {

enum class State { Normal, Single, Double, Backtick, LineComment, BlockComment };

// Two dashes open a comment only before whitespace or at the end of the text; "5--3" is
// arithmetic, and a "%s" after it still counts.
bool opens_dash_comment(std::string_view sql, std::size_t i) {
    if (i + 2 >= sql.size()) return true;
    const char after = sql[i + 2];
    return after == ' ' || after == '\t' || after == '\r' || after == '\n';
}

}  // namespace

std::string replace_placeholders(std::string_view sql,
                                 const std::function<void(std::string& out, std::size_t index)>& placeholder) {
    std::string out;
    out.reserve(sql.size() + 16);
    State state = State::Normal;
    std::size_t index = 0;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char ch = sql[i];
        // At the last character nxt is a zero byte, which matches none of the two-character marks
        // below.
        const char nxt = i + 1 < n ? sql[i + 1] : '\0';
        const bool has_nxt = i + 1 < n;
        std::size_t step = 1;
        switch (state) {
        case State::LineComment:
            // The newline itself is still copied after the switch.
            if (ch == '\n') state = State::Normal;
            break;
        case State::BlockComment:
            if (ch == '*' && nxt == '/') {
                step = 2;
                state = State::Normal;
            }
            break;
        case State::Single:
        case State::Double: {
            const char quote = state == State::Single ? '\'' : '"';
            // A backslash takes the next character with it, so the quote in 'a\'b' does not end
            // the text. A doubled quote needs no case: the first one closes the text and the
            // second reopens it at once.
            if (ch == '\\' && has_nxt)
                step = 2;
            else if (ch == quote)
                state = State::Normal;
            break;
        }
        case State::Backtick:
            if (ch == '`') state = State::Normal;
            break;
        case State::Normal:
            if (ch == '\'') {
                state = State::Single;
            } else if (ch == '"') {
                state = State::Double;
            } else if (ch == '`') {
                state = State::Backtick;
            } else if (ch == '-' && nxt == '-' && opens_dash_comment(sql, i)) {
                step = 2;
                state = State::LineComment;
            } else if (ch == '#') {
                state = State::LineComment;
            } else if (ch == '/' && nxt == '*') {
                step = 2;
                state = State::BlockComment;
            } else if (ch == '%' && nxt == 's') {
                // The callback writes the replacement itself, so the copy after the switch is
                // skipped.
                placeholder(out, index++);
                i += 2;
                continue;
            }
            break;
        }
        out.append(sql.substr(i, step));
        i += step;
    }
    return out;
}

std::size_t count_placeholders(std::string_view sql) {
    std::size_t count = 0;
    // The callback writes nothing; the copied text is discarded and only the calls are counted.
    replace_placeholders(sql, [&](std::string&, std::size_t) { ++count; });
    return count;
}

std::string translate_pyformat_to_qmark(std::string_view sql) {
    return replace_placeholders(sql, [](std::string& out, std::size_t) { out.push_back('?'); });
}

}  // namespace varnek::db
