#pragma once
// Records: the in-memory form of one business row. Every record type is a
// field table written once as data (name, kind, default rule, in
// declaration order); a Record is an ordered map of those fields plus a
// pointer to its type. Values are not validated: a field holds whatever it
// is given, as the screens and the row mapping hand it over.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace varnek::db {

// The declared kind of a field; the row mapping converts read values to it.
enum class FieldKind { Text, OptionalText, Real, Integer, Boolean, List, Map };

// How a field that the creator leaves out gets its value.
enum class DefaultKind {
    Required,    // must be given
    Fixed,       // the field's fixed default value
    NewId,       // a new random (version 4) UUID text
    IsoNow,      // local time as ISO text, "T", microseconds when not zero
    SecondsNow,  // local time as "%Y-%m-%d %H:%M:%S"
    Today,       // local date as "%d.%m.%Y"
    EmptyList,   // a new empty list
    EmptyMap,    // a new empty map
    StageList,   // a new list of the four default service stages
};

struct FieldSpec {
    std::string name;
    FieldKind kind = FieldKind::Text;
    DefaultKind default_kind = DefaultKind::Required;
    Value fixed;  // the value of a Fixed default (null for an optional field)
};

class Record;

class RecordType {
public:
    RecordType(std::string name, std::vector<FieldSpec> fields);
    RecordType(const RecordType&) = delete;
    RecordType& operator=(const RecordType&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<FieldSpec>& fields() const { return fields_; }
    const FieldSpec* field(std::string_view name) const;
    bool has_field(std::string_view name) const { return field(name) != nullptr; }

    // A new record from named fields; a field left out takes its default,
    // computed now. Throws InvalidValueError for a missing required field
    // or a name the type does not declare.
    Record make(const Map& args = {}) const;

    // The computed or fixed default of one field (required fields: null).
    Value default_value(const FieldSpec& field) const;

private:
    std::string name_;
    std::vector<FieldSpec> fields_;
};

class Record {
public:
    const RecordType& type() const { return *type_; }
    // The declared fields with their values, in declaration order.
    const Map& fields() const { return fields_; }

    bool has_field(std::string_view name) const { return type_->has_field(name); }
    // Throws InvalidValueError for a name that is not a field.
    const Value& get(std::string_view name) const;
    const Value& operator[](std::string_view name) const { return get(name); }
    void set(std::string_view name, Value value);

    // Lenient readers for callers that want a plain C++ value.
    std::string text(std::string_view name) const;    // "" for null
    double real(std::string_view name) const;         // 0.0 when not a number
    std::int64_t integer(std::string_view name) const;
    bool flag(std::string_view name) const;           // truthiness

    // Attributes beside the fields (the branch tag "_branch_name" of the
    // all-branches reads); never written back to a row.
    const Value& attr(std::string_view name) const { return attrs_.get(name); }
    bool has_attr(std::string_view name) const { return attrs_.contains(name); }
    void set_attr(std::string_view name, Value value) { attrs_.set(name, std::move(value)); }
    const Map& attrs() const { return attrs_; }

    // A copy of the declared fields in order (attributes left out).
    Map to_dict() const { return fields_; }
    // Readable form for debugging: Type(field=value, ...).
    std::string repr() const;

    // Same type and every field equal (attributes do not count).
    bool operator==(const Record& o) const { return type_ == o.type_ && fields_ == o.fields_; }
    bool operator!=(const Record& o) const { return !(*this == o); }

private:
    friend class RecordType;
    Record(const RecordType* type, Map fields) : type_(type), fields_(std::move(fields)) {}

    const RecordType* type_;
    Map fields_;
    Map attrs_;
};

// The four default stages of a service, in order.
const std::vector<std::string>& default_service_stages();

}  // namespace varnek::db
