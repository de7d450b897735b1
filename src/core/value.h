#pragma once
// One value type for rows, settings, JSON documents and payloads.
//
// Rows must keep their column order and JSON documents their member order,
// so maps here are ordered by insertion (QVariantMap and QJsonObject sort
// their keys and are therefore not used for these).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/datetime.h"
#include "core/number_text.h"

namespace varnek {

class Value;
class Map;
using List = std::vector<Value>;

// An exact decimal number carried as its text ("12.50"); the arithmetic lives
// in the Decimal type of the tax engine.
struct DecimalText {
    std::string text;
    bool operator==(const DecimalText&) const = default;
};

// Raw bytes (BLOB columns).
struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
};

// Copyable owning pointer: gives Value value semantics over recursive types.
template <typename T>
class Box {
public:
    Box() : p_(std::make_unique<T>()) {}
    Box(T v) : p_(std::make_unique<T>(std::move(v))) {}
    Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) { if (this != &o) p_ = std::make_unique<T>(*o.p_); return *this; }
    Box& operator=(Box&&) noexcept = default;
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    bool operator==(const Box& o) const { return *p_ == *o.p_; }
private:
    std::unique_ptr<T> p_;
};

class Value {
public:
    enum class Type { Null, Bool, Int, Double, Decimal, String, Date, DateTime, Bytes, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(DecimalText d) : v_(std::move(d)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Date d) : v_(d) {}
    Value(DateTime d) : v_(d) {}
    Value(Bytes b) : v_(std::move(b)) {}
    Value(List l);
    Value(Map m);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_int() const { return type() == Type::Int; }
    bool is_double() const { return type() == Type::Double; }
    bool is_decimal() const { return type() == Type::Decimal; }
    bool is_number() const { return is_int() || is_double() || is_decimal(); }
    bool is_string() const { return type() == Type::String; }
    bool is_date() const { return type() == Type::Date; }
    bool is_datetime() const { return type() == Type::DateTime; }
    bool is_bytes() const { return type() == Type::Bytes; }
    bool is_list() const { return type() == Type::List; }
    bool is_map() const { return type() == Type::Map; }

    // Strict accessors: throw InvalidValueError on the wrong type.
    bool as_bool() const;
    std::int64_t as_int() const;
    double as_double() const;  // Int, Double and Decimal are all accepted
    const std::string& as_string() const;
    const DecimalText& as_decimal() const;
    const Date& as_date() const;
    const DateTime& as_datetime() const;
    const Bytes& as_bytes() const;
    const List& as_list() const;
    List& as_list();
    const Map& as_map() const;
    Map& as_map();

    // Lenient conversions used by screens and managers.
    // Truthiness as a person would read it: null, false, 0, "" and empty
    // containers are false.
    bool truthy() const;
    // The plain text form: "" for null, "True"/"False", repr_float for
    // doubles, ISO text for dates, compact JSON for containers.
    std::string to_text() const;
    // A number if the value is one or is text that reads as one.
    std::optional<double> to_number() const;

    // Map convenience: member or null.
    const Value& operator[](std::string_view key) const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    std::variant<std::monostate, bool, std::int64_t, double, DecimalText, std::string, Date, DateTime,
                 Bytes, Box<List>, Box<Map>>
        v_;
};

// Insertion-ordered map from text to Value: rows, JSON objects, payloads.
class Map {
public:
    using Entry = std::pair<std::string, Value>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    Map() = default;
    Map(std::initializer_list<Entry> init);

    bool contains(std::string_view key) const { return find(key) != end(); }
    const_iterator find(std::string_view key) const;
    iterator find(std::string_view key);
    // Member or a shared null.
    const Value& get(std::string_view key) const;
    // Member or the given default.
    Value get(std::string_view key, const Value& fallback) const;
    // Sets a member: an existing one keeps its place, a new one goes last.
    void set(std::string_view key, Value v);
    Value& operator[](std::string_view key);
    bool erase(std::string_view key);
    std::vector<std::string> keys() const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Order-sensitive equality, as JSON text equality would be.
    bool operator==(const Map& o) const { return entries_ == o.entries_; }

private:
    std::vector<Entry> entries_;
};

// A database row keeps its column order.
using Row = Map;
using Rows = std::vector<Row>;

// The shortest round-trip text of a double ("2.0", "0.1", "1e-05") of the
// number module, for rows, JSON and displays alike.
using number::repr_float;

// Readable output in test failures and log composition.
inline std::ostream& operator<<(std::ostream& os, const Value& v) { return os << v.to_text(); }
inline std::ostream& operator<<(std::ostream& os, const DateTime& d) { return os << d.iso(); }
inline std::ostream& operator<<(std::ostream& os, const Date& d) { return os << d.iso(); }

}  // namespace varnek
