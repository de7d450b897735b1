#pragma once
// Small helpers the posting service's files share: the user's scopes, the
// ledger line's column limits and the texts of a line's type and pieces.

#include <QString>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/constants.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "core/value.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/ledger_description.h"

namespace varnek::stock {
class ProductDefinitionManager;
}

namespace varnek::crm::posting_detail {

// The widths of the ledger line's columns.
inline constexpr qsizetype kCurrencyChars = 20;
inline constexpr std::size_t kDescriptionBytes = 65535;

inline std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }
inline std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }
inline bool contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

inline bool is_admin(const Map& user) { return user.get("role").to_text() == "admin"; }

inline bool listed(const Map& user, const char* scope, const std::string& id) {
    const Value& allowed = user.get(scope);
    if (!allowed.is_list()) return false;
    for (const Value& v : allowed.as_list())
        if (v.to_text() == id) return true;
    return false;
}

// Whether the definitions hold one of that name; a failing read counts as
// none.
bool has_definition(stock::ProductDefinitionManager* defs, const std::string& name);

// The currency code a consideration item names (upper-cased), or "" for
// an item of goods.
inline std::string currency_code_of(const Map& item) {
    const std::string code = upper(trimmed(normalize_text(item.get("type"))));
    const auto& all = config::SUPPORTED_CURRENCIES();
    return std::find(all.begin(), all.end(), code) != all.end() ? code : std::string();
}

// Refuses what the ledger line's columns cannot hold, before any write.
inline void check_columns(const std::string& currency, const std::string& description) {
    if (QString::fromStdString(currency).size() > kCurrencyChars)
        throw InvalidValueError("Tür en fazla 20 karakter olabilir: " + currency);
    if (description.size() > kDescriptionBytes) throw InvalidValueError("Açıklama çok uzun.");
}

inline void add_line(CustomerHistoryManager& history, const Map& fields, db::Cursor& cursor) {
    check_columns(fields.get("currency").is_null() ? std::string() : fields.get("currency").to_text(),
                  fields.get("description").to_text());
    history.add_item(db::records::CustomerHistoryEvent().make(fields), &cursor);
}

// The pieces a line names: its barcodes, or a counter sale's detail rows'
// codes.
inline std::vector<std::string> named_pieces(const Map& d) {
    std::vector<std::string> out;
    const auto take = [&out](const Value& v) {
        const std::string code = v.is_null() ? std::string() : trimmed(v.to_text());
        if (!code.empty()) out.push_back(code);
    };
    if (d.get("barcodes").is_list())
        for (const Value& v : d.get("barcodes").as_list()) take(v);
    if (out.empty() && d.get("details_json").is_list())
        for (const Value& row : d.get("details_json").as_list())
            if (row.is_map()) take(row.as_map().get("barkod"));
    return out;
}

}  // namespace varnek::crm::posting_detail
