/*
 * Implements the variant-backed Value and the insertion-ordered Map, which contain each other
 * through Box. The type is the index of the variant's active alternative, so the Type enumerators
 * and the alternatives must stay in the same order. The strict accessors check the type and throw,
 * while truthy, to_text and to_number switch over it and have an answer for each type. Map keeps
 * its entries in a vector and does its lookups through find.
 */
#include "core/value.h"


#include "core/errors.h"
#include "core/json.h"

namespace varnek {

namespace {

// One shared constant, so that lookups returning a reference have something lasting to refer to
// when a member is missing.
const Value& null_value() {
    static const Value kNull;
    return kNull;
}

// Being noreturn, it can end as_int and as_double without a return statement after it.
[[noreturn]] void wrong_type(const char* wanted) {
    throw InvalidValueError(std::string("value is not ") + wanted);
}

}  // namespace

// These two constructors are defined here because Map is still an incomplete type where the header
// defines Value.
Value::Value(List l) : v_(Box<List>(std::move(l))) {}
Value::Value(Map m) : v_(Box<Map>(std::move(m))) {}

bool Value::as_bool() const {
    if (!is_bool()) wrong_type("a boolean");
    return std::get<bool>(v_);
}

// A boolean counts as 1 or 0, but a double or decimal is refused, so no fraction is dropped
// unnoticed.
std::int64_t Value::as_int() const {
    if (is_int()) return std::get<std::int64_t>(v_);
    if (is_bool()) return std::get<bool>(v_) ? 1 : 0;
    wrong_type("an integer");
}

double Value::as_double() const {
    if (is_double()) return std::get<double>(v_);
    if (is_int()) return static_cast<double>(std::get<std::int64_t>(v_));
    if (is_bool()) return std::get<bool>(v_) ? 1.0 : 0.0;
    if (is_decimal()) return number::read_c_prefix(std::get<DecimalText>(v_).text);
    wrong_type("a number");
}

const std::string& Value::as_string() const {
    if (!is_string()) wrong_type("text");
    return std::get<std::string>(v_);
}

const DecimalText& Value::as_decimal() const {
    if (!is_decimal()) wrong_type("a decimal");
    return std::get<DecimalText>(v_);
}

const Date& Value::as_date() const {
    if (!is_date()) wrong_type("a date");
    return std::get<Date>(v_);
}

const DateTime& Value::as_datetime() const {
    if (!is_datetime()) wrong_type("a date-time");
    return std::get<DateTime>(v_);
}

const Bytes& Value::as_bytes() const {
    if (!is_bytes()) wrong_type("bytes");
    return std::get<Bytes>(v_);
}

const List& Value::as_list() const {
    if (!is_list()) wrong_type("a list");
    return *std::get<Box<List>>(v_);
}

List& Value::as_list() {
    if (!is_list()) wrong_type("a list");
    return *std::get<Box<List>>(v_);
}

const Map& Value::as_map() const {
    if (!is_map()) wrong_type("a map");
    return *std::get<Box<Map>>(v_);
}

Map& Value::as_map() {
    if (!is_map()) wrong_type("a map");
    return *std::get<Box<Map>>(v_);
}

// Text counts by its length alone, so "0" and "False" are true. A decimal counts by its numeric
// value, so "0.00" is false although its text is not empty.
bool Value::truthy() const {
    switch (type()) {
        case Type::Null: return false;
        case Type::Bool: return std::get<bool>(v_);
        case Type::Int: return std::get<std::int64_t>(v_) != 0;
        case Type::Double: return std::get<double>(v_) != 0.0;
        case Type::Decimal: return as_double() != 0.0;
        case Type::String: return !std::get<std::string>(v_).empty();
        case Type::Bytes: return !std::get<Bytes>(v_).data.empty();
        case Type::List: return !as_list().empty();
        case Type::Map: return !as_map().empty();
        case Type::Date:
        case Type::DateTime: return true;
    }
    return false;
}

// Decimal text comes out as stored, trailing zeros included, and bytes come out raw, without any
// encoding.
std::string Value::to_text() const {
    switch (type()) {
        case Type::Null: return "";
        case Type::Bool: return std::get<bool>(v_) ? "True" : "False";
        case Type::Int: return std::to_string(std::get<std::int64_t>(v_));
        case Type::Double: return repr_float(std::get<double>(v_));
        case Type::Decimal: return std::get<DecimalText>(v_).text;
        case Type::String: return std::get<std::string>(v_);
        case Type::Date: return std::get<Date>(v_).iso();
        case Type::DateTime: return std::get<DateTime>(v_).iso(' ');
        case Type::Bytes: return std::get<Bytes>(v_).data;
        case Type::List:
        case Type::Map: return json::dump(*this);
    }
    return "";
}

std::optional<double> Value::to_number() const {
    switch (type()) {
        case Type::Int:
        case Type::Double:
        case Type::Decimal:
        case Type::Bool: return as_double();
        case Type::String: {
            const std::string& s = std::get<std::string>(v_);
            std::size_t b = s.find_first_not_of(" \t\r\n");
            if (b == std::string::npos) return std::nullopt;
            std::size_t e = s.find_last_not_of(" \t\r\n");
            // The view covers just the trimmed part and copies nothing: for "  12.5 " b is 2 and e
            // is 5, so 4 characters are read. Text of white space alone has already returned no
            // number.
            return number::read_point(std::string_view(s.data() + b, e - b + 1));
        }
        default: return std::nullopt;
    }
}

// A value that is not a map answers with null instead of throwing, so v["a"]["b"] works even when
// "a" is missing.
const Value& Value::operator[](std::string_view key) const {
    if (!is_map()) return null_value();
    return as_map().get(key);
}

bool Value::operator==(const Value& o) const {
    if (type() != o.type()) {
        // Numbers compare by value across int and double, as the system's
        // callers expect (1 == 1.0).
        if ((is_int() || is_double()) && (o.is_int() || o.is_double())) return as_double() == o.as_double();
        // Other mixed types are unequal: true is not 1, and a decimal never equals an int or
        // double. Two decimals compare by their text below, so "1.0" and "1.00" differ.
        return false;
    }
    switch (type()) {
        case Type::List: return as_list() == o.as_list();
        case Type::Map: return as_map() == o.as_map();
        default: return v_ == o.v_;
    }
}

Map::Map(std::initializer_list<Entry> init) {
    // Going through set means a repeated key keeps its first place and takes its last value.
    for (const auto& e : init) set(e.first, e.second);
}

// A linear search from the front with an exact, case-sensitive match, so the cost of a lookup
// grows with the number of entries.
Map::const_iterator Map::find(std::string_view key) const {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first == key) return it;
    return entries_.end();
}

Map::iterator Map::find(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first == key) return it;
    return entries_.end();
}

const Value& Map::get(std::string_view key) const {
    auto it = find(key);
    return it == end() ? null_value() : it->second;
}

// Returns a copy, so the result stays valid when the fallback is a temporary. The default is used
// only for a missing key; a member that is present but null comes back as null.
Value Map::get(std::string_view key, const Value& fallback) const {
    auto it = find(key);
    return it == end() ? fallback : it->second;
}

void Map::set(std::string_view key, Value v) {
    auto it = find(key);
    if (it != end())
        it->second = std::move(v);
    else
        entries_.emplace_back(std::string(key), std::move(v));
}

// Unlike get, this adds a missing key at the end with a null value. The reference points into the
// vector, so adding another key can invalidate it.
Value& Map::operator[](std::string_view key) {
    auto it = find(key);
    if (it != end()) return it->second;
    entries_.emplace_back(std::string(key), Value());
    return entries_.back().second;
}

bool Map::erase(std::string_view key) {
    auto it = find(key);
    if (it == end()) return false;
    // The later entries move up one place, which keeps the order but invalidates iterators and
    // references from this position on.
    entries_.erase(it);
    return true;
}

std::vector<std::string> Map::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

}  // namespace varnek
