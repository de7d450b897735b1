/*
 * Holds what both report writers share (placeholder filling, translated texts, outcome boxes,
 * failure log) and the whole PDF writer. A PDF run makes one ReportPDF, whose header and footer
 * dress the pages, measures the column widths over the full data, then draws row by row and writes
 * the file last. The font comes first, because measuring and drawing both depend on it. An
 * exception during the run is logged, shown to the user and turned into an empty result.
 */
#include "modules/reports/report_generator.h"

#include <filesystem>
#include <typeinfo>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/db/settings_manager.h"

namespace varnek::reports {

// Scans once from left to right. With the name "filename" and the value "a.pdf", "{{x}}
// {filename}" becomes "{x} a.pdf", while "{x} {filename}" meets a foreign brace and comes back as
// it was.
std::string fill_named_placeholder(const std::string& text, const std::string& name, const std::string& value) {
    const std::string placeholder = "{" + name + "}";
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, placeholder.size(), placeholder) == 0) {
            // The value is copied and not scanned again, so braces inside it neither count as
            // placeholders nor stop the filling.
            out += value;
            i += placeholder.size();
            filled = true;
        } else if (text.compare(i, 2, "{{") == 0 || text.compare(i, 2, "}}") == 0) {
            out += text[i];
            i += 2;
        } else if (text[i] == '{' || text[i] == '}') {
            return text;
        } else {
            out += text[i++];
        }
    }
    // Without a fill the original goes back, not `out`: "{{filename}}" keeps its doubled braces.
    return filled ? out : text;
}

std::string fill_filename_placeholder(const std::string& text, const std::string& filename) {
    return fill_named_placeholder(text, "filename", filename);
}

ReportGenerator::ReportGenerator(cash::CurrencyManager* currency_manager_, db::SettingsManager* settings_manager_,
                                 config::SafeLangDict lang_, ReportNotifier& notifier)
    : currency_manager(currency_manager_),
      settings_manager(settings_manager_),
      lang(std::move(lang_)),
      display_currency(config::BASE_CURRENCY),
      notifier_(&notifier) {
    // Read once, at construction; a later change of the setting does not reach this generator.
    if (settings_manager)
        display_currency = settings_manager->get_setting("display_currency", config::BASE_CURRENCY).to_text();
}

std::string ReportGenerator::text_of(const std::string& key) const { return lang[key].to_text(); }

void ReportGenerator::show_success(const std::string& filename) {
    const std::string name = std::filesystem::path(filename).filename().string();
    // The workbook writer ends here as well, so both kinds of file share this text entry.
    notifier_->information(text_of("success"), fill_filename_placeholder(text_of("pdf_created"), name));
}

void ReportGenerator::log_failure(const std::string& message, const std::exception& e) {
    // typeid on the reference names the thrown class, not std::exception, because the type is
    // polymorphic. The spelling of that name depends on the compiler.
    config::logger().critical(message + "\nTraceback: " + typeid(e).name() + ": " + e.what());
}

namespace {

// Page set-up of every report page.
constexpr double BOTTOM_MARGIN = 15;
constexpr double TITLE_HEIGHT = 10;
constexpr double SPACE_AFTER_TITLE = 10;
// Equal to BOTTOM_MARGIN, so the footer begins where the automatic page break stops the body.
constexpr double FOOTER_FROM_BOTTOM = 15;
constexpr double HEADER_ROW_HEIGHT = 8;
constexpr double NO_DATA_HEIGHT = 10;
constexpr double SUMMARY_LINE_HEIGHT = 6;
constexpr double SPACE_AFTER_TABLE = 10;
constexpr double COLUMN_PADDING = 6;

}  // namespace

ReportPDF::ReportPDF(std::string title, config::SafeLangDict lang_, std::optional<std::string> font_path)
    : title_text(std::move(title)),
      lang(std::move(lang_)),
      font_path_(font_path ? *font_path : config::paths().font_path) {}

// Called from the generator, the header and the footer; the flag makes repeated calls cheap. While
// the font file is absent or refused, each call tries again and logs again.
void ReportPDF::add_font_if_needed() {
    if (font_added) return;
    std::error_code ec;
    if (!std::filesystem::exists(font_path_, ec)) {
        config::logger().warning("Font bulunamadı: " + font_path_ + ". Standart font kullanılacak.");
        return;
    }
    try {
        add_font("DejaVu", "", font_path_);
        add_font("DejaVu", "B", font_path_);
        // Set only after both styles are registered. A failure on the second one leaves family()
        // at "Arial", so no half-registered family is used.
        font_added = true;
    } catch (const std::exception& e) {
        config::logger().error("Font yüklenemedi (" + font_path_ + "): " + e.what());
    }
}

void ReportPDF::header() {
    add_font_if_needed();
    set_font(family(), "", 12);
    cell(0, TITLE_HEIGHT, title_text, false, documents::Align::Center, documents::After::NextLine);
    ln(SPACE_AFTER_TITLE);
}

void ReportPDF::footer() {
    set_y(page_height() - FOOTER_FROM_BOTTOM);
    add_font_if_needed();
    set_font(family(), "", 8);
    cell(0, TITLE_HEIGHT, lang.text("page", "Page") + " " + std::to_string(page_no()), false,
         documents::Align::Center);
}

// Example: two columns whose widest texts measure 20 and 30 get 26 and 36, together 62. With a
// total width of 31 both are halved, to 13 and 18. A table that is narrower than the total is not
// stretched.
std::vector<double> PdfReportGenerator::_calculate_column_widths(const std::vector<std::string>& headers,
                                                                 const ReportRows& data_rows, double total_width,
                                                                 const documents::PdfDocument& pdf) {
    std::vector<double> widths;
    widths.reserve(headers.size());
    for (const std::string& h : headers) widths.push_back(pdf.string_width(h) + COLUMN_PADDING);
    // Cells beyond the last header get no width and are left out of the drawing too; short rows
    // are fine.
    for (const List& row : data_rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], pdf.string_width(row[i].to_text()) + COLUMN_PADDING);
    double sum = 0;
    for (double w : widths) sum += w;
    if (sum > total_width && sum > 0)
        for (double& w : widths) w *= total_width / sum;
    return widths;
}

// The cells are wrapped before anything is drawn, because the frames and the page check need the
// height of the tallest cell. Cells that wrap to 1, 3 and 2 lines give a row of 3 lines, 18 mm at
// the default line height.
void PdfReportGenerator::_draw_table_row(documents::PdfDocument& pdf, const List& row,
                                         const std::vector<double>& col_widths, double line_height) {
    const std::size_t cells = std::min(row.size(), col_widths.size());
    std::vector<std::vector<std::string>> lines(cells);
    // Starts at one, so a row without cells still takes up one line.
    std::size_t most = 1;
    for (std::size_t i = 0; i < cells; ++i) {
        lines[i] = pdf.split_lines(col_widths[i], row[i].to_text());
        most = std::max(most, lines[i].size());
    }
    const double height = double(most) * line_height;
    if (pdf.y() + height > pdf.page_break_trigger()) pdf.add_page();

    // Taken after the page check, because a new page brings a new position.
    const double left = pdf.x(), top = pdf.y();
    double x = left;
    for (std::size_t i = 0; i < cells; ++i) {
        pdf.rect(x, top, col_widths[i], height);
        for (std::size_t l = 0; l < lines[i].size(); ++l) {
            pdf.set_xy(x, top + double(l) * line_height);
            pdf.cell(col_widths[i], line_height, lines[i][l]);
        }
        x += col_widths[i];
    }
    pdf.set_xy(left, top + height);
}

std::optional<std::string> PdfReportGenerator::generate_report(const std::string& report_type,
                                                               const std::vector<std::string>& headers,
                                                               const ReportRows& data_rows, const Map& summary_data,
                                                               const std::string& filename) {
    try {
        ReportPDF pdf(report_type, lang);
        pdf.add_font_if_needed();
        if (!pdf.font_added) pdf.set_font("Arial", "", 8);
        pdf.set_auto_page_break(true, BOTTOM_MARGIN);
        pdf.add_page();
        // The page title is set in 12 points, so the table's own size is chosen again before the
        // columns are measured.
        pdf.set_font(pdf.family(), "", 8);
        const double full_width = pdf.page_width() - pdf.left_margin() - pdf.right_margin();
        if (data_rows.empty()) {
            pdf.cell(0, NO_DATA_HEIGHT, text_of("pdf_no_data"), false, documents::Align::Center,
                     documents::After::NextLine);
        } else {
            const std::vector<double> widths = _calculate_column_widths(headers, data_rows, full_width, pdf);
            pdf.set_font_style("B");
            for (std::size_t i = 0; i < headers.size(); ++i)
                pdf.cell(widths[i], HEADER_ROW_HEIGHT, headers[i], true, documents::Align::Center);
            pdf.ln(HEADER_ROW_HEIGHT);
            pdf.set_font_style("");
            for (const List& row : data_rows) _draw_table_row(pdf, row, widths);
        }
        pdf.ln(SPACE_AFTER_TABLE);
        if (!summary_data.empty()) {
            pdf.set_font(pdf.family(), "B", 10);
            for (const auto& [label, value] : summary_data)
                pdf.cell(0, SUMMARY_LINE_HEIGHT, label + ": " + value.to_text(), false, documents::Align::Left,
                         documents::After::NextLine);
        }
        // Inside the try, so that a file which cannot be written takes the same path as a drawing
        // error. The message there asks the user to close open PDF files for this case.
        pdf.output(filename);
    } catch (const std::exception& e) {
        log_failure("Error generating PDF report '" + filename + "': " + e.what(), e);
        notifier_->critical(text_of("error"), std::string("PDF oluşturulurken hata oluştu:\n") + e.what() +
                                                  "\n\nLütfen açık olan PDF dosyalarını kapatıp tekrar deneyin.");
        return std::nullopt;
    }
    show_success(filename);
    return filename;
}

}  // namespace varnek::reports
