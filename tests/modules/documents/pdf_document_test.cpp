// The page engine: wrapping, the position after cells, page hooks and
// automatic breaks, fonts from a file and from the system's matching, and
// what the written file holds (read back with the poppler tools).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QPainter>
#include <QString>

#include "modules/documents/pdf_document.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

namespace varnek::documents {
namespace {

// Checks the page engine in two ways. The layout tests use a subclass with a fixed character
// width, so line breaks and positions can be worked out by hand and compared exactly, while the
// font and output tests run the real class on real fonts. Positions are millimetres from the top
// left corner, inside margins of 10 mm. Drawing starts the first page when none exists, and
// writing closes the document, after which a new page is refused. The font tests need the font
// file below to be installed.
const std::string SYSTEM_DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every character 2 mm wide, so wrapping is exact to the character.
class MonoPdf : public PdfDocument {
public:
    // Counts code points, not bytes: "ş" takes two bytes in UTF-8 but must measure 2 mm like any
    // other letter, or the Turkish wrap case would break too early.
    double string_width(const std::string& text) const override {
        return 2.0 * double(QString::fromStdString(text).toUcs4().size());
    }
};

struct WrapCase {
    const char* name;
    // The full cell width. Wrapping subtracts 1 mm of inset on either side, so 6 leaves 4 mm, or
    // two characters, and 2.5 leaves 0.5 mm, less than one character.
    double width;
    std::string text;
    std::vector<std::string> lines;
};

// In "abc de fgh" the sixth character overflows while the last space seen is the one after "abc",
// so the line ends there and the space is dropped; "de fgh" then breaks the same way. Without a
// space the line is cut where it is full. A line takes at least one character even when none fits,
// since otherwise wrapping could not advance.
TEST(PdfWrap, LinesFollowTheBreakRule) {
    // A 12 mm cell leaves 10 mm inside the insets: five characters.
    const std::vector<WrapCase> cases = {
        {"fits", 12, "abcde", {"abcde"}},
        {"breaks at the last space, dropping it", 12, "abc de fgh", {"abc", "de", "fgh"}},
        {"hard break without a space", 12, "abcdefghij", {"abcde", "fghij"}},
        {"overflowing space is the break", 12, "abcde fg", {"abcde", "fg"}},
        {"empty text is one empty line", 12, "", {""}},
        {"carriage returns ignored, final line feed adds none", 12, "a\r\nb\n", {"a", "b"}},
        {"inner empty line kept", 12, "a\n\nb", {"a", "", "b"}},
        {"Turkish letters count as one character", 12, "şğüöçıİ", {"şğüöç", "ıİ"}},
        {"at least one character per line", 2.5, "abc", {"a", "b", "c"}},
        {"a break at the very end adds no empty line", 12, "abcde fghij", {"abcde", "fghij"}},
        {"a space at the line's start is no break point", 6, " abc", {" a", "bc"}},
    };
    MonoPdf pdf;
    for (const WrapCase& c : cases) EXPECT_EQ(pdf.split_lines(c.width, c.text), c.lines) << c.name;
}

struct MoveCase {
    const char* name;
    double w;
    After after;
    double x, y;
};

// Cells start at (20, 40) and are 8 mm high. Right moves x by the width to 50, NextLine returns x
// to the left margin and y to 48, and Below keeps x at 20. A width of zero stretches the cell to
// the right margin, 210 - 10 = 200.
TEST(PdfCell, PositionAfterACell) {
    const std::vector<MoveCase> cases = {
        {"right", 30, After::Right, 50, 40},
        {"next line", 30, After::NextLine, 10, 48},
        {"below", 30, After::Below, 20, 48},
        {"zero width reaches the right margin", 0, After::Right, 200, 40},
    };
    for (const MoveCase& c : cases) {
        // A new document per case, so that no position carries over from the case before.
        MonoPdf pdf;
        pdf.add_page();
        pdf.set_xy(20, 40);
        pdf.cell(c.w, 8, "x", true, Align::Center, c.after);
        EXPECT_DOUBLE_EQ(pdf.x(), c.x) << c.name;
        EXPECT_DOUBLE_EQ(pdf.y(), c.y) << c.name;
    }
    MonoPdf pdf;
    pdf.add_page();
    // The first cell starts at the top margin: 10 + 7 = 17 after the line feed. The wrapped text
    // then takes three lines of 5 mm, which gives 17 + 15 = 32, and ends back at the left margin.
    pdf.cell(30, 7, "a");
    pdf.ln();
    EXPECT_DOUBLE_EQ(pdf.y(), 17) << "ln without a height moves by the last cell's";
    pdf.multi_cell(12, 5, "abc de fgh");
    EXPECT_DOUBLE_EQ(pdf.y(), 32);
    EXPECT_DOUBLE_EQ(pdf.x(), 10);
}

// Counts its hooks and draws a header in a font of its own.
class HookedPdf : public MonoPdf {
public:
    int headers = 0, footers = 0;
    std::vector<int> footer_pages;
    void header() override {
        ++headers;
        // Deliberately differs from the body font, so a page start that failed to restore the
        // caller's font would show up in the size and style checks.
        set_font("Arial", "B", 20);
        cell(0, 10, "Başlık", false, Align::Center, After::NextLine);
    }
    void footer() override {
        ++footers;
        footer_pages.push_back(page_no());
        // The footer starts at 297 - 15 = 282 mm and its cell ends at 292, beyond the break limit.
        // Automatic breaks must therefore be off while the hook runs, or the footer would itself
        // start a page.
        set_y(page_height() - 15);
        cell(0, 10, "Sayfa " + std::to_string(page_no()));
    }
};

TEST(PdfPages, AutomaticBreakRunsTheHooksAndKeepsTheFont) {
    HookedPdf pdf;
    pdf.set_auto_page_break(true, 15);
    EXPECT_DOUBLE_EQ(pdf.page_break_trigger(), 282);
    pdf.set_font("Arial", "", 8);
    pdf.add_page();
    EXPECT_EQ(pdf.headers, 1);
    EXPECT_EQ(pdf.font_size(), 8) << "the font chosen before the header is selected again";
    EXPECT_EQ(pdf.font_style(), "");
    // The body starts at 20 mm; 10 mm cells reach 282 mm after 26 of them,
    // so the 27th starts the second page.
    for (int i = 0; i < 26; ++i) pdf.cell(0, 10, "satır", false, Align::Left, After::NextLine);
    EXPECT_EQ(pdf.page_no(), 1);
    EXPECT_DOUBLE_EQ(pdf.y(), 280);
    // Moves off the left margin before the cell that overflows: 280 + 10 is past 282, so the break
    // happens inside this call. The column has to survive the header, which leaves x at the
    // margin; drawn from 40 with width 20, the cell ends at 60.
    pdf.set_x(40);
    pdf.cell(20, 10, "x");
    EXPECT_EQ(pdf.page_no(), 2);
    EXPECT_DOUBLE_EQ(pdf.x(), 60) << "the cell keeps its column on the new page";
    EXPECT_DOUBLE_EQ(pdf.y(), 20);
    EXPECT_EQ(pdf.font_size(), 8);
    // Called for its effect of finishing the document: page 1 got its footer at the break, page 2
    // gets it only here.
    pdf.output_bytes();
    EXPECT_EQ(pdf.footer_pages, (std::vector<int>{1, 2})) << "the last page's footer runs on writing";
    EXPECT_EQ(pdf.headers, 2);
    EXPECT_THROW(pdf.add_page(), PdfError);
}

TEST(PdfFonts, RegisteredFileIsMeasuredWithItsOwnMetrics) {
    PdfDocument pdf;
    EXPECT_THROW(pdf.add_font("DejaVu", "", "/nonexistent/DejaVuSans.ttf"), PdfError);
    // A file that exists but cannot be parsed must fail like a missing one, and neither attempt
    // may leave the family registered.
    const std::string not_a_font = test::make_temp_dir("font") + "/bad.ttf";
    test::write_file(not_a_font, "not a font");
    EXPECT_THROW(pdf.add_font("DejaVu", "", not_a_font), PdfError);
    EXPECT_FALSE(pdf.has_font("DejaVu"));
    EXPECT_THROW(pdf.set_font("Arial", "X", 8), PdfError);

    pdf.add_font("DejaVu", "", SYSTEM_DEJAVU);
    // The same file serves as the bold face, which is why the bold width below must equal the
    // regular one exactly.
    pdf.add_font("DejaVu", "B", SYSTEM_DEJAVU);
    EXPECT_TRUE(pdf.has_font("DejaVu", "B"));
    pdf.set_font("DejaVu", "", 10);
    const double narrow = pdf.string_width("iiii");
    const double wide = pdf.string_width("WWWW");
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, 2 * narrow);
    pdf.set_font_style("B");
    EXPECT_DOUBLE_EQ(pdf.string_width("WWWW"), wide) << "bold from the regular file measures as regular";
    pdf.set_font_size(20);
    EXPECT_NEAR(pdf.string_width("WWWW"), 2 * wide, 0.05);
    // Fewer of the narrow letters fit per line than of the wide ones.
    pdf.set_font("DejaVu", "", 10);
    // The cell has 10 mm inside its insets, so ten narrow letters fit on one line if they average
    // at most 1 mm.
    EXPECT_EQ(pdf.split_lines(12, "iiiiiiiiii").size(), 1u);
    EXPECT_GT(pdf.split_lines(12, "WWWWWWWWWW").size(), 2u);
}

TEST(PdfOutput, WrittenFileIsA4WithExtractableTurkishText) {
    const std::string dir = test::make_temp_dir("pdf");
    for (const std::string family : {"DejaVu", "Arial"}) {
        PdfDocument pdf;
        // Arial is left unregistered on purpose, so the second round goes through the system's
        // font matching.
        if (family == "DejaVu") pdf.add_font("DejaVu", "", SYSTEM_DEJAVU);
        pdf.set_font(family, "", 12);
        pdf.add_page();
        pdf.cell(0, 10, "Şube İstanbul ğüşöçı", true, Align::Left, After::NextLine);
        pdf.set_draw_color(200, 0, 0);
        pdf.line(10, 30, 200, 30);
        pdf.multi_cell(60, 6, "Kısa bir açıklama satırı burada kırılır");
        // A drawing of its own on the page's painter, in millimetres.
        pdf.painter().drawRect(QRectF(150 * pdf.dots_per_mm(), 40 * pdf.dots_per_mm(), 20 * pdf.dots_per_mm(),
                                      5 * pdf.dots_per_mm()));
        pdf.add_page();
        pdf.cell(0, 10, "İkinci sayfa");
        const std::string file = dir + "/" + family + ".pdf";
        pdf.output(file);
        EXPECT_EQ(test::pdf_info_field(file, "Pages"), "2") << family;
        EXPECT_NE(test::pdf_info_field(file, "Page size").find("(A4)"), std::string::npos) << family;
        const auto pages = test::pdf_pages_text(file);
        ASSERT_EQ(pages.size(), 2u) << family;
        EXPECT_NE(pages[0].find("Şube İstanbul ğüşöçı"), std::string::npos) << family << ": " << pages[0];
        // Looks for the first two words only, because the sentence is wrapped at 60 mm and the
        // extracted text may contain a line break further on.
        EXPECT_NE(pages[0].find("Kısa bir"), std::string::npos) << family;
        EXPECT_NE(pages[1].find("İkinci sayfa"), std::string::npos) << family;
    }
}

TEST(PdfOutput, UnwritableFileThrowsAndAnEmptyDocumentGetsAPage) {
    PdfDocument pdf;
    pdf.cell(10, 10, "x");
    EXPECT_EQ(pdf.page_no(), 1) << "drawing before the first page starts it";
    // Caught by hand rather than with EXPECT_THROW, because the message must name the path that
    // could not be written.
    try {
        pdf.output("/nonexistent-folder/report.pdf");
        FAIL() << "no error";
    } catch (const PdfError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/report.pdf"), std::string::npos) << e.what();
    }
    PdfDocument empty;
    const std::string file = test::make_temp_dir("pdf") + "/empty.pdf";
    empty.output(file);
    EXPECT_EQ(test::pdf_info_field(file, "Pages"), "1");
}

}  // namespace
}  // namespace varnek::documents
