// Placeholder translation: "%s" outside quotes and comments becomes "?".
#include <gtest/gtest.h>

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_adapters/sql_scanner.h"

namespace varnek::db {
namespace {

// The cases pin down which "%s" marks count as placeholders by pairing an input text with the
// expected output. The translator has to track whether it is inside quotes, backticks or a
// comment, and leave those parts as written, even when they are never closed. The table goes
// through the adapter's static method, while the counting and long-text tests call the free
// functions directly.
struct Case {
    const char* what;
    std::string in;
    std::string out;
};

TEST(PlaceholderTranslation, TableOfCases) {
    const std::vector<Case> cases = {
        {"two placeholders", "SELECT * FROM t WHERE a = %s AND b = %s", "SELECT * FROM t WHERE a = ? AND b = ?"},
        {"empty text", "", ""},
        {"single-quoted", "SELECT '%s', %s", "SELECT '%s', ?"},
        {"double-quoted", "SELECT \"%s\", %s", "SELECT \"%s\", ?"},
        {"backtick name", "SELECT `%s` FROM t WHERE x = %s", "SELECT `%s` FROM t WHERE x = ?"},
        {"hash comment", "SELECT 1 # %s\nWHERE %s", "SELECT 1 # %s\nWHERE ?"},
        {"dash comment", "SELECT 1 -- %s\n, %s", "SELECT 1 -- %s\n, ?"},
        {"dash comment with tab", "x --\t%s\n%s", "x --\t%s\n?"},
        {"block comment", "/* %s */ %s", "/* %s */ ?"},
        {"doubled percent is no escape", "LIKE %%s", "LIKE %?"},
        {"upper-case S stays", "a %S b", "a %S b"},
        {"other conversions stay", "%d %f %", "%d %f %"},
        {"percent at the end", "100%", "100%"},
        {"doubled single quote", "SELECT 'it''s %s', %s", "SELECT 'it''s %s', ?"},
        {"escaped quote keeps text open", "SELECT 'a\\' %s', %s", "SELECT 'a\\' %s', ?"},
        {"escaped double quote", "SELECT \"a\\\" %s\", %s", "SELECT \"a\\\" %s\", ?"},
        {"backslash last inside quotes", "SELECT 'abc\\", "SELECT 'abc\\"},
        {"backslash means nothing in backticks", "`a\\` %s", "`a\\` ?"},
        {"hyphens then a letter", "SELECT a--b, %s", "SELECT a--b, ?"},
        {"single hyphen", "SELECT -%s", "SELECT -?"},
        {"hyphens at the end", "SELECT %s --", "SELECT ? --"},
        {"line feed ends dash comment", "--\n%s", "--\n?"},
        {"carriage return does not end a comment", "-- x\r%s", "-- x\r%s"},
        {"carriage return opens a dash comment", "--\r%s\n%s", "--\r%s\n?"},
        {"block comment not closed by its own slash", "/*/ %s */ %s", "/*/ %s */ ?"},
        {"comments do not nest", "/* /* %s */ %s */", "/* /* %s */ ? */"},
        {"hash inside a word", "SELECT a#b %s\n%s", "SELECT a#b %s\n?"},
        {"unterminated single quote", "SELECT 'abc %s", "SELECT 'abc %s"},
        {"unterminated double quote", "SELECT \"abc %s", "SELECT \"abc %s"},
        {"unterminated backtick", "SELECT `abc %s", "SELECT `abc %s"},
        {"unterminated block comment", "SELECT /* %s", "SELECT /* %s"},
        {"non-ASCII text is copied", "SELECT 'Şube %s', %s -- ğ", "SELECT 'Şube %s', ? -- ğ"},
        {"adjacent placeholders", "%s%s", "??"},
    };
    for (const Case& c : cases) {
        // The label is printed on failure, as the inputs alone are hard to tell apart.
        EXPECT_EQ(BaseDBAdapter::_translate_pyformat_to_qmark(c.in), c.out) << c.what;
    }
}

TEST(PlaceholderTranslation, CountsOnlyRealPlaceholders) {
    // The text holds four marks, but one is quoted and one is in a comment, which leaves 2.
    EXPECT_EQ(count_placeholders("INSERT INTO t VALUES (%s, '%s', %s) -- %s"), 2u);
    EXPECT_EQ(count_placeholders("SELECT 1"), 0u);
}

TEST(PlaceholderTranslation, LongStatementIsTranslatedWhole) {
    std::string in, out;
    // Each round adds 11 characters of input and 10 of output, so a text of 220,000 characters
    // must come out as 200,000 with the quoted marks intact.
    for (int i = 0; i < 20000; ++i) {
        in += "(%s, '%s'),";
        out += "(?, '%s'),";
    }
    EXPECT_EQ(translate_pyformat_to_qmark(in), out);
}

}  // namespace
}  // namespace varnek::db
