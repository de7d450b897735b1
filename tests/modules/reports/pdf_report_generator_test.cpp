// The PDF report writer: column widths, row drawing and page breaks with
// exact metrics, then whole reports read back with pdfinfo and pdftotext,
// the boxes it shows and the failure path.

#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "modules/reports/report_generator.h"
#include "modules/reports/report_support.h"
#include "support/log_capture.h"
#include "support/test_env.h"

namespace varnek::reports::test {
namespace {

using varnek::test::LogCapture;
using varnek::test::make_temp_dir;
using varnek::test::pdf_info_field;
using varnek::test::pdf_pages_text;

// Every character 2 mm wide.
class MonoPdf : public documents::PdfDocument {
public:
    // Counting code points rather than bytes gives "ş", two bytes in UTF-8, the same 2 mm as "x",
    // so expected widths follow from the number of letters.
    double string_width(const std::string& text) const override {
        return 2.0 * double(QString::fromStdString(text).toUcs4().size());
    }
};

std::string chars(std::size_t n) { return std::string(n, 'x'); }

struct WidthCase {
    const char* name;
    std::vector<std::string> headers;
    ReportRows rows;
    std::vector<double> widths;
};

// First case: 37, 42 and 27 characters give 80, 90 and 60 mm, 230 in all; each is multiplied by
// 190/230, so 80 becomes 66.087. The narrow table sums to 30 mm and is not stretched to fill the
// page.
TEST(ReportColumnWidths, NaturalWidthsScaledDownToThePage) {
    // Natural width: the widest text of the column (2 mm a character) plus 6.
    const std::vector<WidthCase> cases = {
        {"wide table scaled to 190 mm", {chars(37), chars(42), chars(27)}, {}, {66.0869565, 74.3478261, 49.5652174}},
        {"narrow table kept", {"ab", "abc"}, {{"abcdef", ""}}, {18, 12}},
        {"cells widen their column", {"a", "b"}, {{"abcd", "b"}, {"a", "abcdefg"}}, {14, 20}},
        {"cells beyond the headers ignored", {"a"}, {{"ab", chars(200)}}, {10}},
        {"a row shorter than the headers", {"a", "b"}, {{"abcdef"}}, {18, 8}},
        {"no headers, no columns", {}, {{"abc"}}, {}},
    };
    MonoPdf pdf;
    for (const WidthCase& c : cases) {
        const auto got = PdfReportGenerator::_calculate_column_widths(c.headers, c.rows, 190, pdf);
        // A wrong column count ends the test here, since the loop below indexes both vectors with
        // the same i.
        ASSERT_EQ(got.size(), c.widths.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.widths[i], 1e-6) << c.name << " column " << i;
    }
    const auto scaled = PdfReportGenerator::_calculate_column_widths(cases[0].headers, {}, 190, pdf);
    EXPECT_NEAR(std::accumulate(scaled.begin(), scaled.end(), 0.0), 190, 1e-9);
}

// Expected heights use 6 mm a text line: three lines from 40 end at 58. A4 is 297 mm high, so with
// a 15 mm bottom margin the break lies at 282 and a two-line row starting at 270 just fits. From
// 271 it would end at 283, so it is drawn on page 2 from 10 to 22.
TEST(ReportTableRow, HeightFromTheTallestCellAndWholeRowsOnTheNextPage) {
    struct RowCase {
        const char* name;
        double start_y;
        List row;
        std::vector<double> widths;
        int page;
        double end_y;
    };
    // 12 mm columns hold five characters a line.
    const std::vector<RowCase> cases = {
        {"one line", 40, {"abc", "de"}, {12, 12}, 1, 46},
        {"three-line cell makes an 18 mm row", 40, {"abcdefghijklmno", "x"}, {12, 12}, 1, 58},
        {"cells beyond the widths ignored", 40, {"a", "b", chars(40)}, {12, 12}, 1, 46},
        {"no columns only moves down", 40, {"abc"}, {}, 1, 46},
        {"row ending on the break position stays", 270, {"abcdefghij"}, {12}, 1, 282},
        {"row crossing the break position moves whole", 271, {"abcdefghij"}, {12}, 2, 22},
    };
    for (const RowCase& c : cases) {
        // A new document for each case, as page number and position would otherwise carry over
        // from the case before.
        MonoPdf pdf;
        pdf.set_auto_page_break(true, 15);
        pdf.add_page();
        pdf.set_xy(10, c.start_y);
        PdfReportGenerator::_draw_table_row(pdf, c.row, c.widths);
        EXPECT_EQ(pdf.page_no(), c.page) << c.name;
        EXPECT_DOUBLE_EQ(pdf.y(), c.end_y) << c.name;
        EXPECT_DOUBLE_EQ(pdf.x(), 10) << c.name;
    }
}

// Doubled braces stand for a single one. An unknown name or an unmatched brace leaves the whole
// text as it was, so in the case with the stray "{" even the valid {filename} is not filled.
TEST(FilenamePlaceholder, FilledOnlyInAWellFormedText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Rapor oluşturuldu: {filename}", "Rapor oluşturuldu: satis.pdf"},
        {"{filename} ({filename})", "satis.pdf (satis.pdf)"},
        {"{{kayıt}} {filename}", "{kayıt} satis.pdf"},
        {"Dosya kaydedildi", "Dosya kaydedildi"},
        {"{name} kaydedildi", "{name} kaydedildi"},
        {"{filename} kaydedildi {", "{filename} kaydedildi {"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(fill_filename_placeholder(text, "satis.pdf"), shown) << text;
}

class PdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_font_file_present(true);
        dir = make_temp_dir("pdfreport");
    }
    // Takes the font copy away again, so that the configured path holds no leftover for the tests
    // that run next.
    void TearDown() override { set_font_file_present(false); }

    std::optional<std::string> write(const std::string& title, const std::vector<std::string>& headers,
                                     const ReportRows& rows, const Map& summary, const std::string& name,
                                     config::SafeLangDict lang = report_lang()) {
        // The generator lives for one call but reports to the fixture's notifier, so boxes add up
        // over several writes in one test.
        PdfReportGenerator generator(nullptr, nullptr, std::move(lang), notifier);
        return generator.generate_report(title, headers, rows, summary, dir + "/" + name);
    }

    // Three cells a row, to match three headers; row 12 reads "Satış 12", the fixed description
    // and "120.50". The fixed text lets count() find one hit a row.
    static ReportRows turkish_rows(int n) {
        ReportRows rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({"Satış " + std::to_string(i), "Çeyrek altın, İstanbul şubesi", std::to_string(i * 10) + ".50"});
        return rows;
    }

    static std::size_t count(const std::string& haystack, const std::string& needle) {
        std::size_t n = 0;
        for (auto p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
        return n;
    }

    RecordingNotifier notifier;
    std::string dir;
};

TEST_F(PdfReportTest, LongReportRepeatsTheTitleAndNumbersThePages) {
    // With and without the font file: the matched fallback covers Turkish
    // letters too, and the missing file is logged at every header and footer.
    for (const bool font_present : {true, false}) {
        set_font_file_present(font_present);
        // Boxes and log records of the first pass must not count in the second, hence the clearing
        // here and a LogCapture that lives inside the loop.
        notifier.boxes.clear();
        LogCapture log;
        const Map summary{{"Toplam Satış", "1.234,50 TL"}, {"Kayıt Sayısı", "120"}};
        const std::string name = font_present ? "satis.pdf" : "satis-yedek.pdf";
        // An empty language table in place of report_lang(); the footer then reads "Page 1", as
        // checked below.
        const auto result = write("Satış Raporu Ğüşİ", {"Fiş No", "Açıklama", "Tutar"}, turkish_rows(120), summary,
                                  name, config::SafeLangDict());
        const std::string file = dir + "/" + name;
        ASSERT_EQ(result, file) << font_present;
        ASSERT_EQ(notifier.boxes.size(), 1u);
        EXPECT_EQ(notifier.boxes[0].kind, "information");

        EXPECT_NE(pdf_info_field(file, "Page size").find("(A4)"), std::string::npos);
        const auto pages = pdf_pages_text(file);
        // 120 one-line rows of 6 mm need 720 mm and a page offers 297 - 10 - 15 = 272, so there
        // must be a first, a middle and a last page.
        ASSERT_GE(pages.size(), 3u) << font_present;
        EXPECT_EQ(pdf_info_field(file, "Pages"), std::to_string(pages.size()));
        std::string all;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_NE(pages[p].find("Satış Raporu Ğüşİ"), std::string::npos) << "title on page " << p + 1;
            EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1)), std::string::npos) << "footer on page " << p + 1;
            all += pages[p];
        }
        EXPECT_EQ(count(all, "Açıklama"), 1u) << "the header row is drawn once";
        // Exactly 120 over the joined pages: no row is lost or drawn twice where a page ends.
        EXPECT_EQ(count(all, "Çeyrek altın, İstanbul şubesi"), 120u);
        const std::string& last = pages.back();
        const auto last_row = last.find("Satış 120");
        ASSERT_NE(last_row, std::string::npos);
        EXPECT_LT(last_row, last.find("Toplam Satış: 1.234,50 TL"));
        EXPECT_LT(last.find("Toplam Satış: 1.234,50 TL"), last.find("Kayıt Sayısı: 120"));

        const std::string warning =
            "Font bulunamadı: " + config::paths().font_path + ". Standart font kullanılacak.";
        std::size_t warnings = 0;
        for (const auto& r : log.records())
            if (r.level == LogLevel::Warning && r.message == warning) ++warnings;
        // With three pages and no font file that makes 1 + 2 * 3 = 7 warnings; with the file,
        // none.
        EXPECT_EQ(warnings, font_present ? 0 : 1 + 2 * pages.size()) << "once before the first page, then per hook";
    }
}

TEST_F(PdfReportTest, EmptyReportShowsTheNoDataLineAndNoHeaderRow) {
    const auto with_summary = write("Boş Rapor", {"Sütun A", "Sütun B"}, {}, Map{{"Toplam", "0"}}, "bos.pdf");
    ASSERT_TRUE(with_summary);
    auto pages = pdf_pages_text(*with_summary);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Gösterilecek veri yok"), std::string::npos);
    EXPECT_EQ(pages[0].find("Sütun A"), std::string::npos);
    EXPECT_NE(pages[0].find("Toplam: 0"), std::string::npos);

    const auto without_summary = write("Boş Rapor", {"Sütun A"}, {{"tek satır"}}, Map(), "ozetsiz.pdf");
    ASSERT_TRUE(without_summary);
    pages = pdf_pages_text(*without_summary);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Sütun A"), std::string::npos);
    EXPECT_NE(pages[0].find("tek satır"), std::string::npos);
    // Neither title, header nor cell has a colon, so one in the text would come from a "key:
    // value" summary line.
    EXPECT_EQ(pages[0].find(":"), std::string::npos) << "no summary line";
}

TEST_F(PdfReportTest, SuccessAndFailureBoxes) {
    ASSERT_TRUE(write("Kasa", {"A"}, {{"1"}}, Map(), "kasa.pdf"));
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_EQ(notifier.boxes[0].title, "Başarılı");
    EXPECT_EQ(notifier.boxes[0].text, "Rapor oluşturuldu: kasa.pdf");

    LogCapture log;
    // The folder "yok" is not created, so the file cannot be opened for writing.
    const std::string missing = dir + "/yok/kasa.pdf";
    const std::string text = failed_export_text<PdfReportGenerator>(notifier, missing);
    // rfind from position 0 tests for a prefix; the path is then looked for anywhere in the text,
    // and the closing advice at its end.
    EXPECT_EQ(text.rfind("PDF oluşturulurken hata oluştu:\n", 0), 0u) << text;
    EXPECT_NE(text.find(missing), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n\nLütfen açık olan PDF dosyalarını kapatıp tekrar deneyin.")) << text;
    EXPECT_TRUE(logged_critical(log, "Error generating PDF report '" + missing + "': "));
    PdfReportGenerator generator(nullptr, nullptr, report_lang(), notifier);
    EXPECT_EQ(generator.display_currency, "EUR");
}

TEST_F(PdfReportTest, TwoPageReportRenders) {
    const auto file = write("Depo İçeriği", {"Barkod", "Ürün", "Gram"}, turkish_rows(45), Map{{"Toplam", "45"}},
                            "depo.pdf");
    ASSERT_TRUE(file);
    // 45 rows of 6 mm plus a header row take 276 mm, over the 272 of one page. The count must be
    // exact because the PNG names below are numbered by page.
    ASSERT_EQ(pdf_info_field(*file, "Pages"), "2");
    // A set, non-empty variable keeps the images in that folder; otherwise they land in the test's
    // temporary directory.
    const char* keep = std::getenv("VARNEK_SCREENSHOT_DIR");
    const std::string out = keep && *keep ? std::string(keep) : dir;
    std::filesystem::create_directories(out);
    // pdftoppm appends "-1" and "-2" to the given prefix; 60 dpi makes an A4 page about 496 by 702
    // pixels.
    varnek::test::run_program("pdftoppm", {"-r", "60", "-png", *file, out + "/report_pdf_two_pages"});
    // file_size throws when an image is missing, which googletest reports as a failure of this
    // test.
    for (const char* page : {"-1.png", "-2.png"})
        EXPECT_GT(std::filesystem::file_size(out + "/report_pdf_two_pages" + page), 1000u) << page;
}

}  // namespace
}  // namespace varnek::reports::test
