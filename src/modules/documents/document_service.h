#pragma once
// The shop's numbered sale documents: one completed or prepared deal turns
// into an A4 invoice or retail sales receipt as a PDF file the user saves
// and that then opens in the system's viewer. The service checks the
// document kind, that the letterhead fields a tax document needs are
// filled, finds the tax snapshot that holds the lines and totals, draws
// the number, asks for the file and has the page drawn. Every failure on
// the way ends in a box; nothing is raised to the caller.
//
// Everything runs on the GUI thread; the only transaction of the road is
// the number draw, the reads (settings, stored snapshot, tax profile name)
// each run on a connection of their own.

#include <optional>
#include <string>

#include "core/config/language.h"
#include "core/datetime.h"
#include "core/value.h"
#include "modules/documents/document_numbering.h"
#include "modules/documents/pdf_document.h"

namespace varnek::db {
class BaseDBAdapter;
class DataManager;
class SettingsManager;
}  // namespace varnek::db

namespace varnek::documents {

enum class MessageIcon { Information, Warning, Critical };

// Where the service shows its boxes and asks for the file name, all modal
// over the owning window. The window passes one over the application's
// prompter and save dialog; tests pass their own.
class DocumentDialogs {
public:
    virtual ~DocumentDialogs() = default;
    // A box with one button; `ok_text` labels it when given.
    virtual void message(MessageIcon icon, const std::string& title, const std::string& text,
                         const std::optional<std::string>& ok_text = std::nullopt) = 0;
    // The save-file dialog with a suggested bare file name; "" when cancelled.
    virtual std::string save_file_path(const std::string& caption, const std::string& suggested_name,
                                       const std::string& filter) = 0;
};

// The page of one invoice or receipt: A4 portrait in millimetres, no page
// header or footer (so no page numbers). The DejaVu family comes from the
// font file of the application data folder when it is there (regular and
// bold from the same file); otherwise the text is set in "Arial" as the
// system's font matching resolves it.
class DocumentPDF : public PdfDocument {
public:
    // `font_path` defaults to the configured font file.
    explicit DocumentPDF(std::optional<std::string> font_path = std::nullopt);

    // Registers the font file at most once per document; a missing file is
    // logged as a warning, a file that cannot be loaded as an error, and
    // both leave the document in "Arial".
    void add_font_if_needed();
    std::string effective_font_family() const { return _font_added ? "DejaVu" : "Arial"; }

    bool _font_added = false;

private:
    std::string font_path_;
};

// The proposed file name of a document: kind, number and time stamp joined
// by "_" with ".pdf"; blanks become "_", and so do path separators,
// characters that file names may not hold and control characters, so a
// setting cannot point the save dialog at another folder.
std::string document_file_name(const std::string& doc_type, const std::string& doc_no, const DateTime& created_at);

// Fills the named placeholders of a translated text ("{office}"); "{{" and
// "}}" stand for single braces. Throws InvalidValueError for any other
// placeholder or a lone brace, as the text then does not fit its use.
std::string fill_placeholders(const std::string& text, const Map& values);

class DocumentService {
public:
    // `parent_lang` is the owning window's language table; when it is
    // missing or empty the service loads the table of the active language
    // and keeps it for its lifetime.
    DocumentService(db::DataManager& data_manager, db::SettingsManager& settings_manager, DocumentDialogs& dialogs,
                    const config::SafeLangDict* parent_lang = nullptr);

    // Makes one document of kind "invoice" or "receipt" from the record a
    // screen assembled (keys tax_snapshot, tax_application_id, source_table,
    // source, source_id, customer, currency, note; all optional). Gives the
    // path of the written file, or none when a check failed, the user
    // cancelled or an error occurred (each shown in its box). From the
    // number draw on, every way out leaves the number spent.
    std::optional<std::string> create_document_from_transaction(const Map& transaction_data,
                                                                const std::string& doc_type);

    // The letterhead after reloading the settings from the database (a
    // failed reload is logged and the held settings are used).
    Map _refresh_company_info();
    // True when company name, tax office and tax number are filled (after a
    // fresh reload); else shows the warning listing the missing ones.
    bool _validate_company_info(const Map& company_info);
    // A stored snapshot by application id, or else the newest one of the
    // source pair; none when nothing is given, found, or it is not a JSON
    // object. Database errors pass to the caller.
    std::optional<Map> _load_tax_snapshot(const std::string& tax_application_id = "",
                                          const std::string& source_table = "", const std::string& source_id = "");
    // Draws the document and writes the file in its last step, so a failure
    // while drawing leaves no file; every failure reaches the caller.
    void _render_pdf(const std::string& path, const std::string& doc_type, const std::string& doc_no,
                     const DateTime& created_at, const Map& company_info, const Map& transaction_data,
                     const Map& snapshot);
    // A box with one button labelled with the text of "ok".
    void _show_message(MessageIcon icon, const std::string& title, const std::string& text);
    // The name of a tax profile of this store profile; "" for an empty id,
    // an unknown one or a failed look-up.
    std::string _get_tax_profile_name(const Value& tax_profile_id);

    db::DataManager& data_manager;
    db::SettingsManager& settings_manager;
    db::BaseDBAdapter& db;
    std::string profile_id;
    config::SafeLangDict lang;

    // Where the page is drawn from; tests point it at a font file of their
    // own or at none.
    std::optional<std::string> font_path;

private:
    std::string text_of(const std::string& key, const std::string& fallback) const {
        return lang.text(key, fallback);
    }

    DocumentDialogs* dialogs_;
};

}  // namespace varnek::documents
