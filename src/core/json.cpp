/*
 * Converts between Value trees and JSON text. The dump overloads end in a Writer that walks the
 * tree recursively and appends to one string, passing the nesting level down for the indentation.
 * parse goes the other way: nlohmann reads the text into an ordered tree, which from_nlohmann
 * copies into a Value. A non-finite number and malformed text both surface as InvalidValueError,
 * and a dump that throws hands back no partial text.
 */
#include "core/json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/errors.h"

namespace varnek::json {

namespace {

// Expects UTF-8. Quotes, backslashes and control characters below 0x20 are escaped in both modes;
// bytes from 0x80 up pass unchanged unless ensure_ascii is set. Each `continue` in the switch
// moves the loop on to the next byte, past the generic handling below.
void write_string(std::string& out, std::string_view s, bool ensure_ascii) {
    out += '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            default: break;
        }
        if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80 || !ensure_ascii) {
            out += static_cast<char>(c);
        } else {
            // Decode one UTF-8 sequence and write it as \u escapes.
            unsigned cp = 0;
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            cp = c & (0x3F >> extra);
            for (int k = 0; k < extra && i + 1 < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F);
            char buf[16];
            if (cp >= 0x10000) {
                cp -= 0x10000;
                std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
            } else {
                std::snprintf(buf, sizeof buf, "\\u%04x", cp);
            }
            out += buf;
        }
    }
    out += '"';
}

class Writer {
public:
    explicit Writer(const DumpOptions& o) : o_(o) {}

    void write(std::string& out, const Value& v, int level) {
        switch (v.type()) {
            case Value::Type::Null: out += "null"; return;
            case Value::Type::Bool: out += v.as_bool() ? "true" : "false"; return;
            case Value::Type::Int: out += std::to_string(v.as_int()); return;
            case Value::Type::Double: {
                double d = v.as_double();
                if (!std::isfinite(d)) throw InvalidValueError("Out of range float values are not JSON compliant");
                out += repr_float(d);
                return;
            }
            case Value::Type::List: {
                const List& l = v.as_list();
                if (l.empty()) {
                    out += "[]";
                    return;
                }
                out += '[';
                for (std::size_t i = 0; i < l.size(); ++i) {
                    if (i) separator(out);
                    newline(out, level + 1);
                    write(out, l[i], level + 1);
                }
                newline(out, level);
                out += ']';
                return;
            }
            case Value::Type::Map: {
                const Map& m = v.as_map();
                if (m.empty()) {
                    out += "{}";
                    return;
                }
                // Sorting pointers leaves the map untouched and copies no member; without
                // sort_keys they stay in the map's own order.
                std::vector<const Map::Entry*> entries;
                for (const auto& e : m) entries.push_back(&e);
                if (o_.sort_keys)
                    std::stable_sort(entries.begin(), entries.end(),
                                     [](auto* a, auto* b) { return a->first < b->first; });
                out += '{';
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    if (i) separator(out);
                    newline(out, level + 1);
                    write_string(out, entries[i]->first, o_.ensure_ascii);
                    out += o_.key_separator;
                    write(out, entries[i]->second, level + 1);
                }
                newline(out, level);
                out += '}';
                return;
            }
            // parse has no counterpart for these types: what is written here comes back as a plain
            // string.
            default:
                // Decimals, dates and bytes travel as their text form.
                write_string(out, v.to_text(), o_.ensure_ascii);
                return;
        }
    }

private:
    void separator(std::string& out) {
        if (o_.indent >= 0) {
            // A line break follows directly, so the blank of ", " would be left at the end of the
            // line.
            std::string s = o_.item_separator;
            while (!s.empty() && s.back() == ' ') s.pop_back();
            out += s;
        } else {
            out += o_.item_separator;
        }
    }
    void newline(std::string& out, int level) {
        // An indent of 0 still breaks lines, only without leading spaces. With an indent of 4, a
        // member at level 2 starts after 8 spaces.
        if (o_.indent < 0) return;
        out += '\n';
        out += std::string(static_cast<std::size_t>(o_.indent * level), ' ');
    }

    // Only a reference: the options must outlive the Writer. In dump they do, since the Writer is
    // a temporary of one statement.
    const DumpOptions& o_;
};

Value from_nlohmann(const nlohmann::ordered_json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return Value();
        case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
        case nlohmann::json::value_t::number_integer: return Value(j.get<std::int64_t>());
        // nlohmann stores non-negative integers from a text as unsigned, so a plain 5 arrives
        // here. Up to INT64_MAX they stay integers; a larger one such as 18446744073709551615
        // becomes the nearest double and loses its exact digits.
        case nlohmann::json::value_t::number_unsigned: {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
            return Value(static_cast<std::int64_t>(u));
        }
        case nlohmann::json::value_t::number_float: return Value(j.get<double>());
        case nlohmann::json::value_t::string: return Value(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            List l;
            l.reserve(j.size());
            for (const auto& e : j) l.push_back(from_nlohmann(e));
            return Value(std::move(l));
        }
        case nlohmann::json::value_t::object: {
            Map m;
            for (auto it = j.begin(); it != j.end(); ++it) m.set(it.key(), from_nlohmann(it.value()));
            return Value(std::move(m));
        }
        default: return Value();
    }
}

}  // namespace

std::string dump(const Value& v) { return dump(v, DumpOptions{}); }

std::string dump(const Value& v, const DumpOptions& options) {
    std::string out;
    Writer(options).write(out, v, 0);
    return out;
}

std::string dump_pretty(const Value& v, int indent) {
    DumpOptions o;
    o.indent = indent;
    return dump(v, o);
}

Value parse(std::string_view text) {
    try {
        // ordered_json is needed for the member order: plain nlohmann::json would hand the members
        // over sorted by key.
        return from_nlohmann(nlohmann::ordered_json::parse(text.begin(), text.end()));
    } catch (const nlohmann::json::exception& e) {
        throw InvalidValueError(e.what());
    }
}

}  // namespace varnek::json
