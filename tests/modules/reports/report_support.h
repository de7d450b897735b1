/*
 * Lets a test run a report generator and then inspect what it left behind: the boxes it raised,
 * its log records and its file. The generator is built on report_lang() and a RecordingNotifier,
 * which keeps the boxes in order of arrival. read_workbook takes one XML member after another out
 * of the file and fills a Workbook; the shared strings must be read before the sheet, whose cells
 * refer to them by index. The font file at the configured path is state outside the fixtures, so a
 * test that depends on it sets it first.
 */
#pragma once
// What the report writer tests share: a notifier that records the boxes,
// a language table, the configured font file put in place or taken away,
// and a small reader of the written workbook (unzip, then the sheet XML).

#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/config/app_config.h"
#include "core/config/language.h"
#include "modules/reports/report_generator.h"
#include "support/log_capture.h"
#include "support/pdf_tools.h"

namespace varnek::reports::test {

struct Box {
    std::string kind, title, text;
};

class RecordingNotifier : public ReportNotifier {
public:
    std::vector<Box> boxes;
    void information(const std::string& title, const std::string& text) override {
        boxes.push_back({"information", title, text});
    }
    void critical(const std::string& title, const std::string& text) override {
        boxes.push_back({"critical", title, text});
    }
};

// Declared ahead because the template below calls it without arguments, and such a name must be
// visible where the template is defined.
config::SafeLangDict report_lang();

// Exports a one-cell report to `missing` (a file in a folder that does not
// exist) and checks the failure: no result, no file, one critical box
// titled with the error key's text. Gives the box's text.
template <class Generator>
std::string failed_export_text(RecordingNotifier& notifier, const std::string& missing) {
    notifier.boxes.clear();
    Generator generator(nullptr, nullptr, report_lang(), notifier);
    EXPECT_EQ(generator.generate_report("Rapor", {"A"}, {{"1"}}, Map(), missing), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(notifier.boxes.size(), 1u);
    // EXPECT records a failure and goes on, and ASSERT cannot be used in a function that returns a
    // value, so an empty list is caught before boxes[0] is read.
    if (notifier.boxes.empty()) return {};
    EXPECT_EQ(notifier.boxes[0].kind, "critical");
    EXPECT_EQ(notifier.boxes[0].title, "Hata");
    return notifier.boxes[0].text;
}

// Whether a critical record begins with `prefix` and carries a trace.
inline bool logged_critical(const varnek::test::LogCapture& log, const std::string& prefix) {
    for (const auto& r : log.records())
        if (r.level == LogLevel::Critical && r.logger == "core.config" && r.message.rfind(prefix, 0) == 0 &&
            r.message.find("Traceback") != std::string::npos)
            return true;
    return false;
}

inline config::SafeLangDict report_lang() {
    Map m;
    m.set("success", "Başarılı");
    m.set("error", "Hata");
    m.set("pdf_created", "Rapor oluşturuldu: {filename}");
    m.set("pdf_no_data", "Gösterilecek veri yok");
    m.set("excel_library_missing", "Excel kütüphanesi yüklü değil");
    return config::SafeLangDict(std::move(m));
}

// Puts the DejaVu font at the configured font path, or removes it.
inline void set_font_file_present(bool present) {
    const std::string target = config::paths().font_path;
    std::error_code ec;
    // copy_file refuses to overwrite by default, so an older copy has to go first; the error code
    // keeps a failed removal from throwing.
    std::filesystem::remove(target, ec);
    if (present)
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", target);
}

// One cell of a sheet read back: its text and the style index it carries.
struct XlsxCell {
    std::string text;
    int style = 0;
    std::string type;  // the t attribute: "s" shared string, "" number
    bool formula = false;
};

struct XlsxStyle {
    bool bold = false;
    bool thin_border_all_sides = false;
    std::string horizontal, vertical;
};

struct Workbook {
    std::vector<std::string> sheet_names;
    std::map<std::string, XlsxCell> cells;  // by reference ("A1")
    std::map<int, double> widths;           // by column number from 1
    std::vector<XlsxStyle> styles;          // the cell formats, by index

    const XlsxCell* cell(const std::string& ref) const {
        auto it = cells.find(ref);
        return it == cells.end() ? nullptr : &it->second;
    }
    const XlsxStyle& style_of(const std::string& ref) const {
        // Static, so the returned reference stays valid after the call. A missing cell and a style
        // index past the end both read as this plain style.
        static const XlsxStyle none;
        const XlsxCell* c = cell(ref);
        return c && c->style < int(styles.size()) ? styles[std::size_t(c->style)] : none;
    }
    int last_row() const {
        int last = 0;
        for (const auto& [ref, c] : cells) {
            // "AB12" splits at the first digit and gives 12. The maximum is needed because the map
            // sorts references as text, "A10" before "A2".
            std::size_t digit = ref.find_first_of("0123456789");
            last = std::max(last, std::stoi(ref.substr(digit)));
        }
        return last;
    }
};

inline std::string zip_member(const std::string& file, const std::string& member) {
    // With -p the member goes to standard output, so nothing is unpacked to disk.
    return varnek::test::run_program("unzip", {"-p", file, member});
}

inline Workbook read_workbook(const std::string& file) {
    Workbook book;
    {
        QXmlStreamReader xml(QByteArray::fromStdString(zip_member(file, "xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet")
                book.sheet_names.push_back(xml.attributes().value("name").toString().toStdString());
        }
    }
    std::vector<std::string> shared;
    {
        QXmlStreamReader xml(QByteArray::fromStdString(zip_member(file, "xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            // An si entry may hold several t runs of formatted text; they are joined into one
            // string, which keeps each index equal to the position of its si.
            if (xml.isStartElement() && xml.name() == u"si") shared.emplace_back();
            if (xml.isStartElement() && xml.name() == u"t") shared.back() += xml.readElementText().toStdString();
        }
    }
    {
        QXmlStreamReader xml(QByteArray::fromStdString(zip_member(file, "xl/styles.xml")));
        std::vector<bool> bold_fonts;
        std::vector<bool> thin_borders;
        // xf elements occur under both cellStyleXfs and cellXfs, but a cell's style index counts
        // the latter; the current section tells them apart. Fonts and borders stand before cellXfs
        // in the file, so both tables are full when an xf looks up its ids.
        std::string section;
        int thin_sides = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            const auto name = xml.name().toString().toStdString();
            if (xml.isStartElement()) {
                if (name == "fonts" || name == "borders" || name == "cellXfs" || name == "cellStyleXfs")
                    section = name;
                else if (section == "fonts" && name == "font") bold_fonts.push_back(false);
                else if (section == "fonts" && name == "b") bold_fonts.back() = true;
                else if (section == "borders" && name == "border") thin_sides = 0;
                else if (section == "borders" && (name == "left" || name == "right" || name == "top" || name == "bottom") &&
                         xml.attributes().value("style") == u"thin")
                    ++thin_sides;
                else if (section == "cellXfs" && name == "xf") {
                    XlsxStyle s;
                    const int font = xml.attributes().value("fontId").toInt();
                    const int border = xml.attributes().value("borderId").toInt();
                    s.bold = font < int(bold_fonts.size()) && bold_fonts[std::size_t(font)];
                    s.thin_border_all_sides = border < int(thin_borders.size()) && thin_borders[std::size_t(border)];
                    book.styles.push_back(s);
                } else if (section == "cellXfs" && name == "alignment") {
                    book.styles.back().horizontal = xml.attributes().value("horizontal").toString().toStdString();
                    book.styles.back().vertical = xml.attributes().value("vertical").toString().toStdString();
                }
            } else if (xml.isEndElement() && section == "borders" && name == "border") {
                // Decided at the end tag, when the sides have been seen; thin left, right and top
                // with a medium bottom give 3, hence false.
                thin_borders.push_back(thin_sides == 4);
            }
        }
    }
    {
        QXmlStreamReader xml(QByteArray::fromStdString(zip_member(file, "xl/worksheets/sheet1.xml")));
        // Kept from one element to the next: f and v are children of c and carry no reference of
        // their own.
        std::string ref;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == u"col") {
                const int min = xml.attributes().value("min").toInt(), max = xml.attributes().value("max").toInt();
                // One col element may cover a range: min 2 and max 4 set the width of columns 2, 3
                // and 4.
                for (int c = min; c <= max; ++c) book.widths[c] = xml.attributes().value("width").toDouble();
            } else if (xml.name() == u"c") {
                ref = xml.attributes().value("r").toString().toStdString();
                XlsxCell& c = book.cells[ref];
                c.style = xml.attributes().value("s").toInt();
                c.type = xml.attributes().value("t").toString().toStdString();
            } else if (xml.name() == u"f") {
                book.cells[ref].formula = true;
            } else if (xml.name() == u"v") {
                XlsxCell& c = book.cells[ref];
                const std::string v = xml.readElementText().toStdString();
                // Type "s" makes v an index, so "3" yields the fourth shared string and an index
                // past the end throws; otherwise the value stays as written.
                c.text = c.type == "s" ? shared.at(std::size_t(std::stoi(v))) : v;
            }
        }
    }
    return book;
}

}  // namespace varnek::reports::test
