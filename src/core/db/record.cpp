/*
 * Builds records from their type's field table and gives checked access to their values.
 * RecordType::make is the way in: it rejects unknown names, then fills each declared field from
 * the arguments or from its default rule. A Record keeps a pointer to its type, so the type must
 * outlive it. The plain readers (text, real, integer, flag) all go through get and so throw on an
 * undeclared name, but convert unsuitable values leniently.
 */
#include "core/db/record.h"

#include "core/datetime.h"
#include "core/db_mysql/random_id.h"
#include "core/errors.h"

namespace varnek::db {

const std::vector<std::string>& default_service_stages() {
    static const std::vector<std::string> stages{"Alindi", "Islemde", "Hazir", "Teslim Edildi"};
    return stages;
}

RecordType::RecordType(std::string name, std::vector<FieldSpec> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {}

// The pointer refers into the type's own field list; an unknown name gives nullptr.
const FieldSpec* RecordType::field(std::string_view name) const {
    for (const auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

Value RecordType::default_value(const FieldSpec& field) const {
    switch (field.default_kind) {
        case DefaultKind::Required: return Value();
        case DefaultKind::Fixed: return field.fixed;
        case DefaultKind::NewId: return new_uuid4();
        case DefaultKind::IsoNow: return DateTime::now().iso();
        case DefaultKind::SecondsNow: return DateTime::now().format("%Y-%m-%d %H:%M:%S");
        case DefaultKind::Today: return Date::today().format("%d.%m.%Y");
        case DefaultKind::EmptyList: return List{};
        case DefaultKind::EmptyMap: return Map{};
        // Built anew on each call, so changing one record's stages leaves the shared defaults
        // alone.
        case DefaultKind::StageList: {
            List stages;
            for (const auto& s : default_service_stages()) stages.emplace_back(s);
            return stages;
        }
    }
    return Value();
}

// Presence is what counts: a required field given as null is accepted, one left out throws.
Record RecordType::make(const Map& args) const {
    for (const auto& [key, value] : args)
        if (!has_field(key))
            throw InvalidValueError(name_ + "() got an unexpected keyword argument '" + key + "'");
    Map fields;
    for (const auto& field : fields_) {
        auto it = args.find(field.name);
        if (it != args.end()) {
            fields.set(field.name, it->second);
        } else if (field.default_kind == DefaultKind::Required) {
            throw InvalidValueError(name_ + "() missing required argument: '" + field.name + "'");
        } else {
            // Each default is computed on its own, so created_at and updated_at of one new record
            // may differ by microseconds.
            fields.set(field.name, default_value(field));
        }
    }
    return Record(this, std::move(fields));
}

const Value& Record::get(std::string_view name) const {
    auto it = fields_.find(name);
    if (it == fields_.end())
        throw InvalidValueError("'" + type_->name() + "' object has no field '" + std::string(name) + "'");
    return it->second;
}

// Replaces an existing value and cannot add a field, which keeps the record's fields equal to
// those its type declares.
void Record::set(std::string_view name, Value value) {
    auto it = fields_.find(name);
    if (it == fields_.end())
        throw InvalidValueError("'" + type_->name() + "' object has no field '" + std::string(name) + "'");
    it->second = std::move(value);
}

std::string Record::text(std::string_view name) const { return get(name).to_text(); }

double Record::real(std::string_view name) const { return get(name).to_number().value_or(0.0); }

std::int64_t Record::integer(std::string_view name) const {
    const Value& v = get(name);
    // Integers are returned directly, without a detour through a floating-point number that could
    // lose digits of large values.
    if (v.is_int()) return v.as_int();
    // The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2. A value that is no number gives
    // 0.
    return static_cast<std::int64_t>(v.to_number().value_or(0.0));
}

bool Record::flag(std::string_view name) const { return get(name).truthy(); }

std::string Record::repr() const {
    std::string out = type_->name() + "(";
    bool first = true;
    for (const auto& [key, value] : fields_) {
        if (!first) out += ", ";
        first = false;
        // Strings are quoted but not escaped, so this text is for reading and cannot be parsed
        // back reliably.
        out += key + "=" + (value.is_string() ? "'" + value.as_string() + "'" : value.to_text());
    }
    return out + ")";
}

}  // namespace varnek::db
