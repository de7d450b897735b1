// The workbook writer, checked on the file read back: the sheet and its
// name, the styled header row, the rows, widths and the summary, and the
// boxes of success, failure and a missing writer.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "modules/reports/report_generator.h"
#include "modules/reports/report_support.h"
#include "support/fake_prompter.h"
#include "support/log_capture.h"
#include "ui/reports/report_notices.h"
#include "support/test_env.h"

namespace varnek::reports::test {
namespace {

using varnek::test::LogCapture;

class ExcelReportTest : public ::testing::Test {
protected:
    void SetUp() override { dir = varnek::test::make_temp_dir("xlsx"); }

    // Builds a new generator for each call but shares the notifier, so the boxes of several calls
    // in one test add up. Gives the path written, or nothing on failure.
    std::optional<std::string> write(const std::string& title, const std::vector<std::string>& headers,
                                     const ReportRows& rows, const Map& summary, const std::string& name) {
        ExcelReportGenerator generator(nullptr, nullptr, report_lang(), notifier);
        return generator.generate_report(title, headers, rows, summary, dir + "/" + name);
    }

    // The column width as the file stores it, in whole characters (the
    // writer adds the cell padding of the spreadsheet programs).
    static int width(const Workbook& book, int column) {
        // A column without a stored width gives -1, which no real width can equal. Rounding down
        // removes the fraction that the padding adds.
        auto it = book.widths.find(column);
        return it == book.widths.end() ? -1 : int(std::floor(it->second));
    }

    RecordingNotifier notifier;
    std::string dir;
};

TEST_F(ExcelReportTest, WorkbookHoldsTheStyledHeaderRowsWidthsAndSummary) {
    // Too long for a sheet name: the cut to 30 characters ends just after the "Y" of the surname.
    const std::string title = "Müşteri Hesap Ekstresi Ahmet Yılmaz 2026 Ocak";  // 45 characters
    const auto result = write(title, {"Tarih", "Açıklama", "Tutar"},
                              {{"01.01.2026", "şşşş", "=SUM(A1:A2)"}, {"02.01.2026", "Peşin satış", "12"}},
                              Map{{"Toplam borç uzun bir etiket", "12.345,67 TL çok uzun bir değer"}, {"Bakiye", "0"}},
                              "ekstre.xlsx");
    const std::string file = dir + "/ekstre.xlsx";
    ASSERT_EQ(result, file);
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_EQ(notifier.boxes[0].kind, "information");
    EXPECT_EQ(notifier.boxes[0].title, "Başarılı");
    // The box shows only the file name, while the returned value is the full path.
    EXPECT_EQ(notifier.boxes[0].text, "Rapor oluşturuldu: ekstre.xlsx") << "the same key as the PDF writer";

    const Workbook book = read_workbook(file);
    ASSERT_EQ(book.sheet_names, (std::vector<std::string>{"Müşteri Hesap Ekstresi Ahmet Y"}));
    for (const char* ref : {"A1", "B1", "C1"}) {
        const XlsxStyle& s = book.style_of(ref);
        EXPECT_TRUE(s.bold) << ref;
        EXPECT_TRUE(s.thin_border_all_sides) << ref;
        EXPECT_EQ(s.horizontal, "center") << ref;
        EXPECT_EQ(s.vertical, "center") << ref;
    }
    EXPECT_EQ(book.cell("B1")->text, "Açıklama");
    EXPECT_EQ(book.cell("B2")->text, "şşşş");
    // The header's bold type and borders must not run on into the data rows.
    EXPECT_FALSE(book.style_of("A2").bold);
    EXPECT_FALSE(book.style_of("A2").thin_border_all_sides);
    // Checked for null before it is used, since cell gives a null pointer for a cell that is not
    // in the sheet.
    const XlsxCell* formula_like = book.cell("C2");
    ASSERT_NE(formula_like, nullptr);
    // "s" is the type of a shared string in the file, so a spreadsheet program shows the text and
    // does not calculate it.
    EXPECT_EQ(formula_like->type, "s") << "a text starting with = stays text";
    EXPECT_FALSE(formula_like->formula);
    EXPECT_EQ(formula_like->text, "=SUM(A1:A2)");
    EXPECT_EQ(book.cell("C3")->type, "s") << "callers' numbers arrive as texts and stay texts";

    // Widths: longest text plus 2, "ş" one character; the summary below
    // does not widen column A or B.
    EXPECT_EQ(width(book, 1), 12);
    // "Peşin satış" has 11 characters, plus 2 gives 13; counted in bytes it would come out wider.
    // The first column has 10 for a date and so 12, where the summary label of 27 would have made
    // it 29.
    EXPECT_EQ(width(book, 2), 13);
    EXPECT_EQ(width(book, 3), 13);

    // Row 1 is the header, rows 2 and 3 the data, row 4 stays empty, and the summary takes rows 5
    // and 6.
    EXPECT_EQ(book.cell("A4"), nullptr) << "one empty row before the summary";
    EXPECT_EQ(book.cell("A5")->text, "Toplam borç uzun bir etiket");
    EXPECT_TRUE(book.style_of("A5").bold);
    EXPECT_EQ(book.cell("B5")->text, "12.345,67 TL çok uzun bir değer");
    EXPECT_FALSE(book.style_of("B5").bold);
    // The summary keeps the order in which it was given; sorted by label, "Bakiye" would come
    // first.
    EXPECT_EQ(book.cell("A6")->text, "Bakiye");
    EXPECT_EQ(book.last_row(), 6);
}

TEST_F(ExcelReportTest, EmptyRowsGiveTheHeaderRowAloneAndTheSummaryAfterOneEmptyRow) {
    // Without data the empty row is row 2 and the summary starts at row 3. The widths then come
    // from the headers alone: 7 + 2 for "Müşteri" and 5 + 2 for "Durum".
    ASSERT_TRUE(write("Servis Listesi", {"Müşteri", "Durum"}, {}, Map{{"Adet", "0"}}, "servis.xlsx"));
    const Workbook book = read_workbook(dir + "/servis.xlsx");
    EXPECT_EQ(book.cell("A1")->text, "Müşteri");
    EXPECT_TRUE(book.style_of("A1").bold);
    EXPECT_EQ(book.cell("A2"), nullptr);
    EXPECT_EQ(book.cell("A3")->text, "Adet");
    EXPECT_EQ(width(book, 1), 9);
    EXPECT_EQ(width(book, 2), 7);

    // The data row has one cell more than there are headers, and the summary is empty.
    ASSERT_TRUE(write("Servis Listesi", {"Müşteri"}, {{"Ayşe", "fazla hücre"}}, Map(), "ozetsiz.xlsx"));
    const Workbook plain = read_workbook(dir + "/ozetsiz.xlsx");
    // With no summary, the empty row before it is not written either.
    EXPECT_EQ(plain.last_row(), 2) << "no summary rows";
    EXPECT_EQ(plain.cell("B2")->text, "fazla hücre") << "rows are written as they are";
    EXPECT_EQ(width(plain, 2), 13) << "a column used by a data row only gets a width too";
}

TEST(ExcelSheetName, RefusedCharactersReplacedAndCutTo30) {
    // Each refused character becomes one underscore, so the length does not change. 30 characters
    // stay whole and the 31st is cut. The "ğ" title shows that letters are counted, as each takes
    // two bytes in UTF-8. An empty title gets the name "Rapor".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Kasa Raporu", "Kasa Raporu"},
        {"Satış/Alış 01.01.2026", "Satış_Alış 01.01.2026"},
        {"a\\b?c*d[e]f:g", "a_b_c_d_e_f_g"},
        {"", "Rapor"},
        {std::string(30, 'x'), std::string(30, 'x')},
        {std::string(31, 'x'), std::string(30, 'x')},
        {"ğğğğğğğğğğğğğğğğğğğğğğğğğğğğğğğğğğğ", "ğğğğğğğğğğğğğğğğğğğğğğğğğğğğğğ"},
    };
    for (const auto& [title, name] : cases) EXPECT_EQ(ExcelReportGenerator::sheet_name_for(title), name) << title;
}

TEST_F(ExcelReportTest, TitleWithASlashOrEmptyIsStillExported) {
    // A spreadsheet refuses a slash in a sheet name, so the title has to be changed before the
    // sheet is named.
    ASSERT_TRUE(write("Alış/Satış", {"A"}, {{"1"}}, Map(), "egik.xlsx"));
    EXPECT_EQ(read_workbook(dir + "/egik.xlsx").sheet_names, (std::vector<std::string>{"Alış_Satış"}));
    ASSERT_TRUE(write("", {"A"}, {{"1"}}, Map(), "bos.xlsx"));
    EXPECT_EQ(read_workbook(dir + "/bos.xlsx").sheet_names, (std::vector<std::string>{"Rapor"}));
}

TEST_F(ExcelReportTest, UnwritablePathShowsTheErrorBoxAndReturnsNone) {
    LogCapture log;
    // The directory "yok" is never made, so the file cannot be created.
    const std::string missing = dir + "/yok/rapor.xlsx";
    const std::string text = failed_export_text<ExcelReportGenerator>(notifier, missing);
    EXPECT_EQ(text.rfind("Excel could not be created: ", 0), 0u) << text;
    // Some reason must follow the prefix; its wording is left open.
    EXPECT_GT(text.size(), std::string("Excel could not be created: ").size());
    EXPECT_TRUE(logged_critical(log, "Error generating Excel report '" + missing + "': "));
}

TEST_F(ExcelReportTest, WithoutTheWriterNothingIsWrittenOrLogged) {
    LogCapture log;
    ExcelReportGenerator generator(nullptr, nullptr, report_lang(), notifier);
    // Switches the generator to the state in which no writer can be used; everything else about
    // the call is valid.
    generator.writer_available = false;
    const std::string file = dir + "/hic.xlsx";
    EXPECT_EQ(generator.generate_report("Rapor", {"A"}, {{"1"}}, Map(), file), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_EQ(notifier.boxes[0].kind, "critical");
    EXPECT_EQ(notifier.boxes[0].title, "Hata");
    EXPECT_EQ(notifier.boxes[0].text, "Excel kütüphanesi yüklü değil");
    // A missing writer is told to the user only, unlike a failed write, which is also logged as
    // critical.
    EXPECT_TRUE(log.records().empty());
}

TEST_F(ExcelReportTest, BoxesGoThroughTheApplicationsPrompter) {
    varnek::test::FakePrompter prompter;
    // Takes no prompter as an argument, yet its boxes must turn up in the one made above.
    ui::PrompterReportNotifier boxes;
    ExcelReportGenerator generator(nullptr, nullptr, report_lang(), boxes);
    ASSERT_TRUE(generator.generate_report("Rapor", {"A"}, {{"1"}}, Map(), dir + "/kutu.xlsx"));
    // The same generator is used again, so the switch is looked at on each call and not just once.
    generator.writer_available = false;
    EXPECT_FALSE(generator.generate_report("Rapor", {"A"}, {{"1"}}, Map(), dir + "/kutu.xlsx"));
    // Both boxes in the order of the calls: first the success, then the missing writer.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].kind, "information");
    EXPECT_EQ(prompter.shown[0].text, "Rapor oluşturuldu: kutu.xlsx");
    EXPECT_EQ(prompter.shown[1].kind, "critical");
    EXPECT_EQ(prompter.shown[1].text, "Excel kütüphanesi yüklü değil");
}

}  // namespace
}  // namespace varnek::reports::test
