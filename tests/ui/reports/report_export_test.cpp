// The export of what the report page shows: the proposed file name, the
// table and the visible cards handed to the writer, a cancelled dialog, a
// failure, and real files read back.

#include <QApplication>
#include <filesystem>

#include "modules/reports/report_support.h"
#include "report_fixture.h"
#include "support/fake_save_dialog.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

namespace varnek::ui::test {
namespace {

// A PDF writer that records what it was handed.
class RecordingWriter : public reports::PdfReportGenerator {
public:
    using reports::PdfReportGenerator::PdfReportGenerator;
    // One record for each call, holding copies, so it can still be checked after the export has
    // let go of its own data. The cursor is noted as well because it is reset before the test gets
    // control back.
    struct Call {
        std::string type;
        std::vector<std::string> headers;
        reports::ReportRows rows;
        Map summary;
        std::string path;
        bool wait_cursor;
    };
    std::vector<Call> calls;
    // Returns the path as a successful writer does but creates no file, so the paths in these
    // tests need not exist.
    std::optional<std::string> generate_report(const std::string& type, const std::vector<std::string>& headers,
                                               const reports::ReportRows& rows, const Map& summary,
                                               const std::string& path) override {
        calls.push_back({type, headers, rows, summary, path, QApplication::overrideCursor() != nullptr});
        return path;
    }
};

class ReportExportTest : public ReportPageTest {
protected:
    // The window has to be open first, as the writer takes its language and notices and is then
    // put in place of the window's own. The window owns the writer; recorder only points at it and
    // is valid as long as it stays there.
    void open_with_recorder() {
        open();
        auto writer = std::make_unique<RecordingWriter>(nullptr, nullptr, window->lang(), window->report_notices);
        recorder = writer.get();
        window->pdf_report_generator = std::move(writer);
    }
    // A small table of three columns, the second row with a cell missing.
    void fill_table() {
        // The columns are set before the labels, because the table gives labels only to columns it
        // already has. The null entry creates no item at all, which is different from an item with
        // an empty text.
        table()->setColumnCount(3);
        table()->setHorizontalHeaderLabels({"Tarih", "Müşteri", "Tutar"});
        table()->setRowCount(2);
        const char* cells[2][3] = {{"01.12.2026", "Ayşe", "1,500 TRY"}, {"02.12.2026", nullptr, "20 TRY"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                if (cells[r][c]) table()->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(cells[r][c])));
    }

    RecordingWriter* recorder = nullptr;
    varnek::test::FakeSaveDialog dialog;
};

TEST_F(ReportExportTest, HandsTheShownTableAndTheVisibleCardsToTheWriter) {
    open_with_recorder();
    // The slash and the space in this name test the file name: the slash turns into a hyphen and
    // the space into an underscore. The type handed to the writer keeps the text unchanged.
    tools->report_type_combo->setItemText(PROFIT, "Kar/Zarar Raporu");
    choose(PROFIT);
    // Filled only after the choice, since choosing a type runs the page's own handler.
    fill_table();
    // With all cards hidden, the update brings back the second one alone. Its summary key is still
    // "ÖZET 2": the number is the card's place, not a count of the visible ones.
    report->_hide_cards();
    report->_update_card(tools->card2, "Brüt Kâr", "600 TRY");
    dialog.answers.push_back("/tmp/chosen/report");
    report->_export_report("pdf");

    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(dialog.asked[0].suggested, "Kar-Zarar_Raporu_01-12-2026_16-12-2026.pdf");
    EXPECT_EQ(dialog.asked[0].filter, "PDF Files (*.pdf)");
    EXPECT_EQ(dialog.asked[0].caption, "export_pdf");
    EXPECT_EQ(dialog.asked[0].parent, window.get());
    ASSERT_EQ(recorder->calls.size(), 1u);
    const RecordingWriter::Call& call = recorder->calls[0];
    EXPECT_EQ(call.type, "Kar/Zarar Raporu");
    EXPECT_EQ(call.headers, (std::vector<std::string>{"Tarih", "Müşteri", "Tutar"}));
    ASSERT_EQ(call.rows.size(), 2u);
    // The cell without an item arrives as an empty text, so the row keeps its three columns.
    EXPECT_EQ(call.rows[1], (List{"02.12.2026", "", "20 TRY"}));
    EXPECT_EQ(call.summary, (Map{{"ÖZET 2", "Brüt Kâr: 600 TRY"}}));
    // The chosen path is passed on as it is, without an extension being added on the way.
    EXPECT_EQ(call.path, "/tmp/chosen/report");
    EXPECT_TRUE(call.wait_cursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReportExportTest, CancellingOrAnotherKindWritesNothingAndLeavesTheNormalCursor) {
    open_with_recorder();
    fill_table();
    report->_export_report("pdf");
    report->_export_report("csv");
    // Only the pdf call asked for a path and was cancelled; the unknown kind "csv" ends before the
    // dialog.
    EXPECT_EQ(dialog.asked.size(), 1u);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ReportExportTest, ACardWithoutItsValueLabelEndsInAnErrorBox) {
    open_with_recorder();
    fill_table();
    report->_update_card(tools->card1, "T", "1");
    // Deleting the label takes it out of the card, so the export finds none. The cards are read
    // before the dialog opens, which is why the answer given below is never used.
    delete tools->card1->findChild<QLabel*>("cardValue");
    dialog.answers.push_back("/tmp/x.pdf");
    report->_export_report("pdf");
    EXPECT_TRUE(dialog.asked.empty());
    EXPECT_TRUE(recorder->calls.empty());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "Rapor oluşturulamadı: summary card has no cardValue");
    EXPECT_TRUE(logs.any_contains("Rapor export hatası: summary card has no cardValue"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReportExportTest, RealFilesHoldTheTableAndTheSummary) {
    depot("Vitrin");
    // Stored before the window opens. Two pieces at 1250 give the 2,500 looked for in the PDF,
    // both in the table and in the third card.
    rows->stock.add_or_update_stock("Bilezik", 2, 1250, "Vitrin");
    open();
    choose(PRODUCT_STOCK);
    const std::string folder = varnek::test::make_temp_dir("report_export");
    // The answers are used up in order, the first by the PDF and the second by the workbook.
    dialog.answers = {folder + "/stok.pdf", folder + "/stok.xlsx"};
    report->_export_report("pdf");
    report->_export_report("excel");
    ASSERT_EQ(dialog.asked.size(), 2u);
    EXPECT_EQ(dialog.asked[1].suggested, "product_stock_report_01-12-2026_16-12-2026.xlsx");

    // Needs the pdftotext program on the machine; the closing hyphen sends the text to the output
    // instead of a file.
    const std::string text = varnek::test::run_program("pdftotext", {"-layout", folder + "/stok.pdf", "-"});
    for (const char* s : {"product_stock_report", "Bilezik", "Vitrin", "2,500", "ÖZET 3", "2,500 TRY"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

    const reports::test::Workbook book = reports::test::read_workbook(folder + "/stok.xlsx");
    bool found_item = false, found_summary = false;
    // The texts are searched in all cells, so the test does not depend on where the writer places
    // the table and the summary.
    for (const auto& [ref, cell] : book.cells) {
        found_item |= cell.text == "Bilezik";
        found_summary |= cell.text.find("All Authorized Depots - Variety: 1") != std::string::npos;
    }
    EXPECT_TRUE(found_item);
    EXPECT_TRUE(found_summary);
    // Both writers told the user through the prompter.
    EXPECT_EQ(prompter.shown.size(), 2u);
}

}  // namespace
}  // namespace varnek::ui::test
