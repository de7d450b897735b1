#pragma once
// Translation files (LANG_DIR/<code>.json) and text look-up by key.

#include <optional>
#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::config {

// The language table: a look-up by key alone yields the key itself when the
// table lacks it (without adding it); a look-up with a default yields the
// default.
class SafeLangDict {
public:
    SafeLangDict() = default;
    explicit SafeLangDict(Map members) : members_(std::move(members)) {}

    Value operator[](const std::string& key) const;
    Value get(const std::string& key, const Value& fallback) const;
    // Convenience for screens: the text form of get(key, fallback).
    std::string text(const std::string& key, const std::string& fallback) const;

    bool contains(const std::string& key) const { return members_.contains(key); }
    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    const Map& members() const { return members_; }
    Map::const_iterator begin() const { return members_.begin(); }
    Map::const_iterator end() const { return members_.end(); }

private:
    Map members_;
};

// Whether a code may name a translation file: letters, digits, "_" and
// "-" only, so that no code (a setting may come from another machine)
// reaches a file outside the language folder.
bool is_valid_language_code(const std::string& lang_code);
// The table of LANG_DIR/<code>.json; an empty table for a missing,
// unreadable or broken file and for a code that is not valid.
SafeLangDict load_language(const std::string& lang_code);
std::vector<std::string> get_available_languages();
std::string get_active_language_code();
std::string get_language_text(const std::string& key, const std::string& fallback = "",
                              const std::optional<std::string>& lang_code = std::nullopt);
std::vector<std::string> get_language_aliases(const std::string& key, const std::string& fallback);
std::string get_default_depot_name();
std::string get_default_cash_account_name();

// Copies the translation files shipped with the program into LANG_DIR
// where a file of that name is not there yet; existing files are kept.
void install_default_translations();

}  // namespace varnek::config
