// The workbook writer over libxlsxwriter: one sheet, the header row styled,
// the rows as text cells, column widths from the longest text, the summary
// below one empty row.

#include <xlsxwriter.h>

#include <QString>
#include <memory>
#include <stdexcept>

#include "modules/reports/report_generator.h"

namespace varnek::reports {
namespace {

// One below the 31 characters Excel allows for a sheet name.
constexpr std::size_t SHEET_NAME_LENGTH = 30;
// In the character units of worksheet_set_column: a longest text of 10 characters gives a column
// width of 12.
constexpr double WIDTH_PADDING = 2;

// Carries the library's error codes into the exception path, so that generate_report meets them in
// its one catch block.
class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Counts code points instead of UTF-8 bytes: "Müşteri" is 7 characters here, though it takes 9
// bytes.
std::size_t character_count(const std::string& text) { return QString::fromStdString(text).toUcs4().size(); }

void check(lxw_error err) {
    if (err != LXW_NO_ERROR) throw XlsxError(lxw_strerror(err));
}

// Frees a workbook that was never closed (closing is what writes the file).
struct WorkbookOwner {
    lxw_workbook* book;
    ~WorkbookOwner() {
        if (book) lxw_workbook_free(book);
    }
    // Gives up ownership before workbook_close, which frees the workbook itself. Without this the
    // destructor would free it a second time.
    lxw_workbook* release() {
        lxw_workbook* b = book;
        book = nullptr;
        return b;
    }
};

}  // namespace

std::string ExcelReportGenerator::sheet_name_for(const std::string& report_type) {
    std::u32string name;
    // Works on code points, so the cut below cannot split a multi-byte letter. Each replacement is
    // one for one and leaves the length as it was.
    for (char32_t c : QString::fromStdString(report_type).toUcs4()) {
        switch (c) {
            case U'\\': case U'/': case U'?': case U'*': case U'[': case U']': case U':': name += U'_'; break;
            default: name += c;
        }
    }
    if (name.empty()) name = U"Rapor";
    if (name.size() > SHEET_NAME_LENGTH) name.resize(SHEET_NAME_LENGTH);
    return QString::fromUcs4(name.data(), qsizetype(name.size())).toStdString();
}

std::optional<std::string> ExcelReportGenerator::generate_report(const std::string& report_type,
                                                                 const std::vector<std::string>& headers,
                                                                 const ReportRows& data_rows, const Map& summary_data,
                                                                 const std::string& filename) {
    if (!writer_available) {
        notifier_->critical(text_of("error"), text_of("excel_library_missing"));
        return std::nullopt;
    }
    try {
        // From here until release() an exception on the way out frees the workbook through the
        // owner.
        WorkbookOwner owner{workbook_new(filename.c_str())};
        if (!owner.book) throw XlsxError("The workbook could not be created");
        const std::string sheet_name = sheet_name_for(report_type);
        // Catches what sheet_name_for lets through, such as a leading or trailing apostrophe,
        // before the sheet is added.
        check(workbook_validate_sheet_name(owner.book, sheet_name.c_str()));
        lxw_worksheet* sheet = workbook_add_worksheet(owner.book, sheet_name.c_str());
        if (!sheet) throw XlsxError("The sheet could not be added: " + sheet_name);

        lxw_format* header_format = workbook_add_format(owner.book);
        format_set_bold(header_format);
        format_set_align(header_format, LXW_ALIGN_CENTER);
        format_set_align(header_format, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(header_format, LXW_BORDER_THIN);
        lxw_format* bold = workbook_add_format(owner.book);
        format_set_bold(bold);

        std::vector<std::size_t> longest(headers.size(), 0);
        auto write = [&](lxw_row_t row, std::size_t col, const std::string& text, lxw_format* format) {
            check(worksheet_write_string(sheet, row, lxw_col_t(col), text.c_str(), format));
        };
        auto measure = [&](std::size_t col, const std::string& text) {
            // A row may hold more cells than there are headers; the list then grows, so the extra
            // columns get a width too.
            if (col >= longest.size()) longest.resize(col + 1, 0);
            longest[col] = std::max(longest[col], character_count(text));
        };

        for (std::size_t c = 0; c < headers.size(); ++c) {
            write(0, c, headers[c], header_format);
            measure(c, headers[c]);
        }
        lxw_row_t row = 1;
        for (const List& cells : data_rows) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const std::string text = cells[c].to_text();
                write(row, c, text, nullptr);
                measure(c, text);
            }
            ++row;
        }
        for (std::size_t c = 0; c < longest.size(); ++c)
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(longest[c]) + WIDTH_PADDING, nullptr));
        if (!summary_data.empty()) {
            // After the loop `row` is the first free row, and stepping over it leaves the gap.
            // Three data rows fill rows 1 to 3, row 4 stays empty and the summary starts at row 5.
            ++row;
            for (const auto& [label, value] : summary_data) {
                write(row, 0, label, bold);
                write(row, 1, value.to_text(), nullptr);
                ++row;
            }
        }
        // The file is written only here, so an unwritable path shows up as this call's error. The
        // success box therefore has to come after it.
        check(workbook_close(owner.release()));
    } catch (const std::exception& e) {
        log_failure("Error generating Excel report '" + filename + "': " + e.what(), e);
        notifier_->critical(text_of("error"), std::string("Excel could not be created: ") + e.what());
        return std::nullopt;
    }
    show_success(filename);
    return filename;
}

}  // namespace varnek::reports
