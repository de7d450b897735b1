/*
 * Converts in both directions between Value and the client library. append_sql_literal() picks a
 * literal form by the value's type, sending free text through the connection's escaping, while
 * value_from_field() picks a Value type from the column's metadata. The helpers above them handle
 * quoting, hex, integers and bit fields.
 */
#include "core/db_adapters/sql_values.h"

#include <charconv>
#include <cmath>

#include "core/errors.h"
#include "core/json.h"
#include "core/number_text.h"

namespace varnek::db {

namespace {

// Text and binary columns share the same field types; this character set number tells them apart.
constexpr unsigned int kBinaryCharset = 63;

// Escaping can double each byte and adds a terminator, so room for that is reserved and then cut
// back. For "it's" appended to an empty string, 10 bytes are reserved, 5 are written after the
// opening quote, and the text ends up 7 bytes long with both quotes.
void append_quoted(std::string& out, MYSQL* mysql, std::string_view text) {
    const std::size_t start = out.size();
    out.push_back('\'');
    out.resize(start + 1 + text.size() * 2 + 1);
    const unsigned long written =
        mysql_real_escape_string(mysql, out.data() + start + 1, text.data(), static_cast<unsigned long>(text.size()));
    out.resize(start + 1 + written);
    out.push_back('\'');
}

// Each byte gives two digits, high half first: 79 is 4 and 15, so "4F". Empty data gives X''.
void append_hex(std::string& out, std::string_view data) {
    static const char digits[] = "0123456789ABCDEF";
    out += "X'";
    for (unsigned char c : data) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    out.push_back('\'');
}

// A decimal text goes in bare only when it is a plain number; anything
// else is quoted, so it can never change the statement.
bool plain_number(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    bool digits = false, dot = false;
    for (; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i])))
            digits = true;
        else if (t[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    // At least one digit is required, so "-12.50" passes while "-", "." and an empty text are
    // quoted. An exponent such as "1e5" is quoted too, since the loop stops at the letter.
    return digits;
}

// Text that does not parse leaves the result at 0. Unsigned columns are read as unsigned 64 bits,
// and values up to 9223372036854775807 come out unchanged.
std::int64_t parse_int(const MYSQL_FIELD& field, std::string_view text) {
    if (field.flags & UNSIGNED_FLAG) {
        std::uint64_t u = 0;
        std::from_chars(text.data(), text.data() + text.size(), u);
        return static_cast<std::int64_t>(u);
    }
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// BIT columns arrive as raw bytes, highest first: the bytes 1 and 2 give 1 * 256 + 2 = 258.
std::int64_t bits_value(std::string_view raw) {
    std::uint64_t v = 0;
    for (unsigned char c : raw) v = (v << 8) | c;
    return static_cast<std::int64_t>(v);
}

}  // namespace

std::string json_parameter_text(const Value& v) { return json::dump(v); }

double finite_parameter(const Value& v) {
    const double d = v.as_double();
    // NaN and infinity have no SQL literal, so they are stopped before any text is written.
    if (!std::isfinite(d)) throw InvalidValueError("SQL parametresi sayi degil: " + repr_float(d));
    return d;
}

void append_sql_literal(std::string& out, MYSQL* mysql, const Value& v) {
    switch (v.type()) {
    case Value::Type::Null:
        out += "NULL";
        return;
    case Value::Type::Bool:
        out += v.as_bool() ? "1" : "0";
        return;
    case Value::Type::Int:
        out += std::to_string(v.as_int());
        return;
    case Value::Type::Double:
        out += repr_float(finite_parameter(v));
        return;
    case Value::Type::Decimal: {
        const std::string& t = v.as_decimal().text;
        if (plain_number(t))
            out += t;
        else
            append_quoted(out, mysql, t);
        return;
    }
    case Value::Type::String:
        append_quoted(out, mysql, v.as_string());
        return;
    case Value::Type::Date:
        out += "'" + v.as_date().iso() + "'";
        return;
    case Value::Type::DateTime: {
        DateTime naive = v.as_datetime();
        // Only the offset is dropped and the clock reading is not shifted: 10:00 at +03:00 is
        // written as 10:00.
        naive.utc_offset_minutes.reset();
        out += "'" + naive.iso(' ') + "'";
        return;
    }
    case Value::Type::Bytes:
        append_hex(out, v.as_bytes().data);
        return;
    case Value::Type::List:
    case Value::Type::Map:
        // JSON text can contain quotes and backslashes of its own, so it is escaped like any other
        // string.
        append_quoted(out, mysql, json_parameter_text(v));
        return;
    }
}

Value value_from_field(const MYSQL_FIELD& field, const char* data, unsigned long length) {
    // A null pointer is SQL NULL; an empty string has a valid pointer and length 0, and stays an
    // empty string.
    if (!data) return Value();
    const std::string_view text(data, length);
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return parse_int(field, text);
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        // Kept as text because a double could not hold all decimal values exactly.
        return DecimalText{std::string(text)};
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return number::read_c_prefix(text);
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: {
        // A date that parse_iso_date() does not accept becomes null instead of raising an error.
        auto d = parse_iso_date(text);
        return d ? Value(*d) : Value();
    }
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: {
        auto d = parse_iso_datetime(text);
        return d ? Value(*d) : Value();
    }
    case MYSQL_TYPE_BIT:
        return bits_value(text);
    case MYSQL_TYPE_NULL:
        return Value();
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_GEOMETRY:
        if (field.charsetnr == kBinaryCharset) return Bytes{std::string(text)};
        return std::string(text);
    // Column types not listed above are handed over as the text the server sent.
    default:
        return std::string(text);
    }
}

}  // namespace varnek::db
