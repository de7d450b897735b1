#pragma once
// The two shared report writers: every list the shop exports (the report
// page, depot contents, customer statements, service lists) is handed over
// as a title, column headers, rows of cell values and an ordered summary,
// and comes out as a paged PDF or a one-sheet workbook. Each writer tells the
// user the outcome itself, through the notifier it was built with, and gives
// the file name on success or none on failure; it never throws.

#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/value.h"
#include "modules/documents/pdf_document.h"

namespace varnek::cash {
class CurrencyManager;
}
namespace varnek::db {
class SettingsManager;
}

namespace varnek::reports {

// Where the writers show their outcome boxes (information and critical,
// without a parent window). The screens pass one that goes through the
// application's prompter.
class ReportNotifier {
public:
    virtual ~ReportNotifier() = default;
    virtual void information(const std::string& title, const std::string& text) = 0;
    virtual void critical(const std::string& title, const std::string& text) = 0;
};

using ReportRows = std::vector<List>;

// Fills the named placeholder "{<name>}" of a translated text in the way the
// translation files write it ("{{" and "}}" stand for single braces). A text
// without that placeholder, or with any other or unmatched brace, comes back
// unchanged.
std::string fill_named_placeholder(const std::string& text, const std::string& name, const std::string& value);
// The same for "{filename}" of a success text.
std::string fill_filename_placeholder(const std::string& text, const std::string& filename);

class ReportGenerator {
public:
    // Either manager may be null (no profile open): the display currency is
    // then the base currency.
    ReportGenerator(cash::CurrencyManager* currency_manager, db::SettingsManager* settings_manager,
                    config::SafeLangDict lang, ReportNotifier& notifier);
    virtual ~ReportGenerator() = default;

    virtual std::optional<std::string> generate_report(const std::string& report_type,
                                                       const std::vector<std::string>& headers,
                                                       const ReportRows& data_rows, const Map& summary_data,
                                                       const std::string& filename) = 0;

    cash::CurrencyManager* currency_manager;
    db::SettingsManager* settings_manager;
    config::SafeLangDict lang;
    std::string display_currency;

protected:
    // The table's entry for the key, or the key itself.
    std::string text_of(const std::string& key) const;
    // Shows the success box for `filename` (named without its folder).
    void show_success(const std::string& filename);
    // The critical record of a failed export: the message, then the error's
    // kind and text as its trace.
    static void log_failure(const std::string& message, const std::exception& e);

    ReportNotifier* notifier_;
};

// The document of one PDF report: the title on top of every page, "Page N"
// at the foot, the DejaVu family registered from the configured font file
// (regular and bold from the same file) when the file is there.
class ReportPDF : public documents::PdfDocument {
public:
    // `font_path` defaults to the configured font file.
    ReportPDF(std::string title, config::SafeLangDict lang, std::optional<std::string> font_path = std::nullopt);

    void add_font_if_needed();
    // "DejaVu" once the font is registered, "Arial" (matched by the system)
    // otherwise.
    std::string family() const { return font_added ? "DejaVu" : "Arial"; }

    void header() override;
    void footer() override;

    std::string title_text;
    config::SafeLangDict lang;
    bool font_added = false;

private:
    std::string font_path_;
};

class PdfReportGenerator : public ReportGenerator {
public:
    using ReportGenerator::ReportGenerator;

    std::optional<std::string> generate_report(const std::string& report_type, const std::vector<std::string>& headers,
                                               const ReportRows& data_rows, const Map& summary_data,
                                               const std::string& filename) override;

    // One width in millimetres per header, measured in the document's
    // current font: the widest of the header and the cells below it plus
    // 6 mm, scaled down together to `total_width` when they add up to more.
    static std::vector<double> _calculate_column_widths(const std::vector<std::string>& headers,
                                                        const ReportRows& data_rows, double total_width,
                                                        const documents::PdfDocument& pdf);
    // Draws one row of framed, wrapped cells at the current position
    // (starting a new page first when the row would cross the page-break
    // position) and leaves the position at the table's left edge below it.
    static void _draw_table_row(documents::PdfDocument& pdf, const List& row, const std::vector<double>& col_widths,
                                double line_height = 6);
};

class ExcelReportGenerator : public ReportGenerator {
public:
    using ReportGenerator::ReportGenerator;

    std::optional<std::string> generate_report(const std::string& report_type, const std::vector<std::string>& headers,
                                               const ReportRows& data_rows, const Map& summary_data,
                                               const std::string& filename) override;

    // The sheet name for a title: characters that sheet names refuse
    // (\ / ? * [ ] :) become "_", an empty title gives "Rapor", and the
    // result is cut to 30 characters.
    static std::string sheet_name_for(const std::string& report_type);

    // Off, the writer behaves as when no spreadsheet library is available.
    bool writer_available = true;
};

}  // namespace varnek::reports
