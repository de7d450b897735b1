/*
 * Takes one sale from its record to a saved and opened PDF, with create_document_from_transaction
 * leading the way. It checks the kind and the letterhead, takes the tax snapshot from the record
 * or the database, draws the number, asks for a path, then renders and opens the file. The order
 * matters: the kind, letterhead and snapshot checks come before the draw, so a refusal there uses
 * up no number. Helpers report a failed check by an empty result, while exceptions run up to the
 * one handler at the end of that method.
 */
#include "modules/documents/document_service.h"

#include <QString>

#include "core/config/app_config.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "modules/documents/file_opener.h"

namespace varnek::documents {
namespace {

// These texts go to the dialogs as they stand, without a look-up in lang. When editing them, mind
// that a hex escape swallows every hex digit after it, so a letter from a to f directly behind one
// needs a break in the literal.
const char* const SNAPSHOT_MISSING =
    "Belge olu\xC5\x9Fturmak i\xC3\xA7in vergi \xC3\xB6zeti (snapshot) bulunamad\xC4\xB1.\n"
    "L\xC3\xBCtfen i\xC5\x9Flemi kaydedip tekrar deneyin.";
const char* const NO_LINES = "Belge olu\xC5\x9Fturmak i\xC3\xA7in en az 1 kalem gereklidir.";
const char* const WARNING_TITLE = "Uyar\xC4\xB1";
const char* const SAVE_CAPTION = "Belge Kaydet";
const char* const PDF_FILTER = "PDF Files (*.pdf)";

// A value as text, the empty text for null.
std::string text_value(const Value& v) { return v.is_null() ? std::string() : v.to_text(); }

// The first truthy value of the keys, as trimmed text.
std::string first_text(const Map& m, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const Value& v = m.get(key);
        if (v.truthy()) return text::strip(text_value(v));
    }
    return {};
}

bool reserved_in_file_name(char32_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    switch (c) {
        case ' ':
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': return true;
        default: return false;
    }
}

}  // namespace

std::string document_file_name(const std::string& doc_type, const std::string& doc_no, const DateTime& created_at) {
    // The whole name is cleaned after joining, so the prefix inside doc_no is covered too: kind
    // invoice with number A/B-2026-7 starts as invoice_A_B-2026-7.
    const std::string raw = doc_type + "_" + doc_no + "_" + created_at.format("%Y%m%d_%H%M%S") + ".pdf";
    std::u32string chars = QString::fromStdString(raw).toStdU32String();
    for (char32_t& c : chars)
        if (reserved_in_file_name(c)) c = U'_';
    return QString::fromStdU32String(chars).toStdString();
}

std::string fill_placeholders(const std::string& text, const Map& values) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Doubled braces must be tested before single ones, or "{{" would be taken for the start
        // of a placeholder. So "{{x}}" comes out as "{x}" with no look-up.
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            i += 2;
        } else if (c == '{') {
            const auto close = text.find('}', i);
            const std::string name = close == std::string::npos ? "" : text.substr(i + 1, close - i - 1);
            if (close == std::string::npos || !values.contains(name))
                throw InvalidValueError("Text placeholder does not fit: " + text);
            // The value goes straight to the output and is not scanned again, so braces inside a
            // shop's own data stay plain characters. A null value adds nothing.
            out += text_value(values.get(name));
            i = close + 1;
        } else if (c == '}') {
            throw InvalidValueError("Text placeholder does not fit: " + text);
        } else {
            // Copying byte by byte keeps UTF-8 text intact, because the byte of a brace never
            // occurs inside a multi-byte character.
            out += text[i++];
        }
    }
    return out;
}

// The managers, the adapter and the dialogs are held by reference or pointer and must outlive the
// service. The profile id is copied once for the queries here, while the number draw asks
// data_manager for its own.
DocumentService::DocumentService(db::DataManager& data_manager_, db::SettingsManager& settings_manager_,
                                 DocumentDialogs& dialogs, const config::SafeLangDict* parent_lang)
    : data_manager(data_manager_),
      settings_manager(settings_manager_),
      db(data_manager_.db()),
      profile_id(data_manager_.profile_id()),
      lang(parent_lang && !parent_lang->empty() ? *parent_lang
                                                : config::load_language(config::get_active_language_code())),
      dialogs_(&dialogs) {}

void DocumentService::_show_message(MessageIcon icon, const std::string& title, const std::string& text) {
    dialogs_->message(icon, title, text, text_of("ok", "OK"));
}

std::string DocumentService::_get_tax_profile_name(const Value& tax_profile_id) {
    const std::string id = text::strip(text_value(tax_profile_id));
    if (id.empty()) return {};
    // The name is an optional line on the page, which is left out when this gives an empty text. A
    // failed look-up therefore must not stop the document.
    try {
        const auto row =
            db.fetch_one("SELECT name FROM tax_profiles WHERE profile_id=%s AND id=%s LIMIT 1", {profile_id, id});
        return row ? text::strip(text_value(row->get("name"))) : std::string();
    } catch (...) {
        return {};
    }
}

Map DocumentService::_refresh_company_info() {
    try {
        // The assignment runs only after the load has returned, so a load that throws leaves the
        // held settings as they were.
        settings_manager.settings = settings_manager._load_settings();
    } catch (const std::exception& e) {
        config::logger().warning(std::string("Company info refresh failed, using cached settings: ") + e.what());
    }
    return settings_manager.get_company_info();
}

bool DocumentService::_validate_company_info(const Map& company_info) {
    // The argument serves only when the reloaded letterhead is empty; otherwise the fresh values
    // decide.
    Map info = _refresh_company_info();
    if (info.empty()) info = company_info;
    struct Required {
        const char* key;
        const char* fallback;
    };
    static const Required required[] = {
        {"company_name", "Company Name"}, {"tax_office", "Tax Office"}, {"tax_number", "Tax Number"}};
    std::vector<std::string> missing;
    // Values of blanks alone count as missing. All gaps are gathered first, so one box names them
    // together, one per line.
    for (const Required& field : required)
        if (text::strip(text_value(info.get(field.key))).empty())
            missing.push_back("- " + text_of(field.key, field.fallback));
    if (missing.empty()) return true;
    const std::string message = fill_placeholders(
        text_of("missing_company_fields_before_print",
                "Before printing, fill these fields in Settings > Shop Information:\n{fields}"),
        Map{{"fields", text::join(missing, "\n")}});
    _show_message(MessageIcon::Warning, text_of("missing_info", "Missing Info"), message);
    return false;
}

std::optional<Map> DocumentService::_load_tax_snapshot(const std::string& tax_application_id,
                                                       const std::string& source_table,
                                                       const std::string& source_id) {
    const std::string app_id = text::strip(tax_application_id);
    const std::string table = text::strip(source_table);
    const std::string source = text::strip(source_id);
    std::optional<Row> row;
    // An application id takes precedence and is final: when it finds no row, the source pair is
    // not tried, even if both of its parts are given.
    if (!app_id.empty()) {
        row = db.fetch_one("SELECT snapshot_json FROM tax_applications WHERE profile_id=%s AND id=%s LIMIT 1",
                           {profile_id, app_id});
    } else if (!table.empty() && !source.empty()) {
        row = db.fetch_one(
            "SELECT snapshot_json FROM tax_applications WHERE profile_id=%s AND source_table=%s AND source_id=%s "
            "ORDER BY created_at DESC LIMIT 1",
            {profile_id, table, source});
    }
    if (!row) return std::nullopt;
    Value stored = row->get("snapshot_json");
    // The column may arrive as JSON text or as a ready map. Text that does not parse, or parses to
    // something other than an object, counts as no snapshot.
    if (stored.is_string()) {
        try {
            stored = json::parse(stored.as_string());
        } catch (const InvalidValueError&) {
            return std::nullopt;
        }
    }
    if (!stored.is_map()) return std::nullopt;
    return stored.as_map();
}

std::optional<std::string> DocumentService::create_document_from_transaction(const Map& transaction_data,
                                                                             const std::string& doc_type) {
    try {
        if (!is_doc_type(doc_type)) {
            _show_message(MessageIcon::Critical, text_of("error", "Error"),
                          text_of("invalid_document_type", "Invalid document type") + ": " + doc_type);
            return std::nullopt;
        }
        const Map company_info = _refresh_company_info();
        if (!_validate_company_info(company_info)) return std::nullopt;

        std::optional<Map> snapshot;
        const Value& given = transaction_data.get("tax_snapshot");
        // A map in the record wins over any stored snapshot, even an empty one, which then ends in
        // the missing-snapshot box without a database search.
        if (given.is_map()) {
            snapshot = given.as_map();
        } else {
            snapshot = _load_tax_snapshot(first_text(transaction_data, {"tax_application_id"}),
                                          first_text(transaction_data, {"source_table", "source"}),
                                          first_text(transaction_data, {"source_id"}));
        }
        if (!snapshot || snapshot->empty()) {
            dialogs_->message(MessageIcon::Warning, WARNING_TITLE, SNAPSHOT_MISSING);
            return std::nullopt;
        }

        // From here on the number is spent, whatever becomes of the document.
        const std::string doc_no =
            get_next_document_no(data_manager, doc_type, text_value(company_info.get("document_prefix", "DOC")));
        // The time is taken once, so the file name and the printed page show the same moment even
        // if the save dialog stays open for long.
        const DateTime created_at = DateTime::now();
        if (!snapshot->get("lines").truthy()) {
            dialogs_->message(MessageIcon::Warning, WARNING_TITLE, NO_LINES);
            return std::nullopt;
        }
        const std::string path =
            dialogs_->save_file_path(SAVE_CAPTION, document_file_name(doc_type, doc_no, created_at), PDF_FILTER);
        // An empty path means the user cancelled, which ends quietly without a box.
        if (path.empty()) return std::nullopt;
        _render_pdf(path, doc_type, doc_no, created_at, company_info, transaction_data, *snapshot);
        // A failed rendering throws past this line, so the viewer is only asked for a file that
        // has been written.
        _safe_open_file(path);
        return path;
    } catch (const std::exception& e) {
        config::logger().exception(std::string("Document create failed: ") + e.what(), e);
        dialogs_->message(MessageIcon::Critical, "Hata", std::string("Belge olu\xC5\x9Fturulamad\xC4\xB1: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace varnek::documents
