// The export of a depot's gold and scrap rows: what the window's report
// writers are handed (title, headers, rows in item order, summary, the
// proposed file name), the refusals before any dialog, and real files.

#include "depots_fixture.h"
#include "modules/reports/report_support.h"
#include "support/fake_save_dialog.h"
#include "support/pdf_tools.h"
#include "support/recording_report_writer.h"
#include "support/test_env.h"

namespace varnek::ui::test {
namespace {

// Window writers that record what they are handed and write nothing.
template <typename Writer>
using Recording = varnek::test::RecordingWriterOf<Writer>;

// Runs the export with writers that only record, or through plain open() with the window's own
// writers and real files. The save dialog is faked in both, and each export that gets that far
// takes its path from it.
class DepotExportTest : public DepotsTest {
protected:
    void open_recording() {
        // The window must be open first, since the recording writers use its language and notices
        // and then take the place of its own.
        open();
        auto p = std::make_unique<Recording<reports::PdfReportGenerator>>(nullptr, nullptr, window->lang(),
                                                                          window->report_notices);
        auto x = std::make_unique<Recording<reports::ExcelReportGenerator>>(nullptr, nullptr, window->lang(),
                                                                            window->report_notices);
        // The raw pointers are taken before ownership moves to the window. They stay valid only as
        // long as the window keeps these writers.
        pdf = p.get();
        excel = x.get();
        window->pdf_report_generator = std::move(p);
        window->excel_report_generator = std::move(x);
        // A fixed clock makes the file name and the report date predictable: 5 March 2025, 14:03
        // gives "20250305" and "05.03.2025 14:03".
        depots().now = [] { return QDateTime(QDate(2025, 3, 5), QTime(14, 3)); };
    }
    static std::vector<std::string> cells(const List& row) {
        std::vector<std::string> out;
        for (const Value& v : row) out.push_back(v.to_text());
        return out;
    }
    varnek::test::FakeSaveDialog saves;
    // Both stay null unless open_recording() ran, so a test that uses plain open() must not touch
    // them.
    Recording<reports::PdfReportGenerator>* pdf = nullptr;
    Recording<reports::ExcelReportGenerator>* excel = nullptr;
};

TEST_F(DepotExportTest, GoldAndScrapRowsInItemOrderWithTheirSummary) {
    open_recording();
    const std::string ana = add_depot("Ana Depo");
    // The scrap row is written first and shares its name with the gold pieces, so its last place
    // in the export shows that the kind decides between equal names.
    row("Scrap", ana, "Bilezik", 12.5, 1000);
    row("Product", ana, "Bilezik", 1, 725.5, "B-1");
    row("Product", ana, "Bilezik", 1, 700, "B-2");
    row("Product", ana, "Alyans", 2, 1500);
    row("Product", ana, "Alyans", 0, 1400);  // emptied: still exported
    row("Ziynet", ana, "Çeyrek", 3, 1500);   // Ziynet is not exported
    // The refresh puts the new depot into the selector; choosing it earlier would find no entry.
    refresh();
    choose("Ana Depo");
    // Answers are used up in order, so the PDF path must come before the Excel path, as the
    // exports do.
    saves.answers = {"/tmp/depo.pdf", "/tmp/depo.xlsx"};
    depots()._export_depot_content("pdf");
    depots()._export_depot_content("excel");

    ASSERT_EQ(saves.asked.size(), 2u);
    EXPECT_EQ(saves.asked[0].caption, "PDF Kaydet");
    // The proposed name is built from the depot, with its space turned into an underscore, and the
    // day of the clock.
    EXPECT_EQ(saves.asked[0].suggested, "Depo_Ana_Depo_20250305.pdf");
    EXPECT_EQ(saves.asked[0].filter, "PDF Files (*.pdf)");
    EXPECT_EQ(saves.asked[1].caption, "Excel Kaydet");
    EXPECT_EQ(saves.asked[1].suggested, "Depo_Ana_Depo_20250305.xlsx");
    EXPECT_EQ(saves.asked[1].filter, "Excel Files (*.xlsx)");
    ASSERT_EQ(pdf->calls.size(), 1u);
    ASSERT_EQ(excel->calls.size(), 1u);
    const auto& call = pdf->calls[0];
    EXPECT_EQ(call.path, "/tmp/depo.pdf");
    EXPECT_EQ(excel->calls[0].path, "/tmp/depo.xlsx");
    EXPECT_EQ(call.title, "Depo Stok Raporu - Ana Depo");
    EXPECT_EQ(call.headers, (std::vector<std::string>{text("product_type"), text("product_name_type"),
                                                      text("quantity"), text("total_value")}));
    ASSERT_EQ(call.rows.size(), 5u);
    // The two Alyans rows in the ledger's order; within Bilezik the gold
    // pieces before the scrap row.
    EXPECT_EQ(cells(call.rows[0])[1], "Alyans");
    EXPECT_EQ(cells(call.rows[1])[1], "Alyans");
    // The two Alyans rows may come in either order, so they are compared as a set; only their
    // place ahead of Bilezik is fixed.
    const std::set<std::vector<std::string>> alyans = {cells(call.rows[0]), cells(call.rows[1])};
    // The value is quantity times cost, 2 x 1500 = 3,000. Quantities show three decimals, while
    // whole amounts of money show none.
    EXPECT_TRUE(alyans.contains({"Altın", "Alyans", "2.000", "3,000 TRY"}));
    EXPECT_TRUE(alyans.contains({"Altın", "Alyans", "0.000", "0 TRY"}));
    EXPECT_EQ(cells(call.rows[2])[0], "Altın");
    EXPECT_EQ(cells(call.rows[3])[0], "Altın");
    EXPECT_EQ(cells(call.rows[4]), (std::vector<std::string>{"Hurda", "Bilezik", "12.500", "12,500 TRY"}));
    // Collected in iteration order, so the comparison checks the order of the summary lines as
    // well as their names.
    std::vector<std::string> keys;
    for (const auto& [k, v] : call.summary) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Depo Adı", "Rapor Tarihi", "Toplam Kalem Sayısı", "TOPLAM DEĞER"}));
    EXPECT_EQ(call.summary.get("Depo Adı").to_text(), "Ana Depo");
    EXPECT_EQ(call.summary.get("Rapor Tarihi").to_text(), "05.03.2025 14:03");
    // Counts exported rows, not pieces: one scrap, two Bilezik and two Alyans, the emptied one
    // included.
    EXPECT_EQ(call.summary.get("Toplam Kalem Sayısı").to_text(), "5");
    // 12.5 x 1000 + 725.5 + 700 + 2 x 1500 + 0 = 16,925.50. The 4,500 of the coins is not in it.
    EXPECT_EQ(call.summary.get("TOPLAM DEĞER").to_text(), "16,925.50 TRY");
    // Both formats must be handed the same rows, so the cell checks above cover Excel too.
    EXPECT_EQ(excel->calls[0].rows, call.rows);
}

TEST_F(DepotExportTest, NothingIsWrittenWithoutADepotRowsAKnownTypeOrAPath) {
    open_recording();
    const std::string coins = add_depot("Kasa"), odd = add_depot("Arka/Kasa: 2");
    row("Ziynet", coins, "Çeyrek", 3, 1500);
    row("Scrap", odd, "Hurda", 1, 10);
    struct Case {
        const char* what;
        std::string depot, type;
        std::string box_kind, box_title, box_text;
        std::size_t dialogs;
    };
    // Each case gives the depot, the export type, the box expected and how many save dialogs may
    // open. Empty box fields mean that the export ends silently.
    const std::vector<Case> cases = {
        {"no depot", "", "pdf", "warning", text("warning"), text("no_depot_selected"), 0},
        {"only Ziynet", "Kasa", "excel", "information", text("info"), text("pdf_no_data"), 0},
        {"another type", "Arka/Kasa: 2", "csv", "", "", "", 0},
        {"a cancelled dialog", "Arka/Kasa: 2", "pdf", "", "", "", 1},
    };
    refresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are emptied for each case, so the counts below belong to that case alone.
        prompter.shown.clear();
        saves.asked.clear();
        if (c.depot.empty())
            stock().depot_selector_combo->setCurrentIndex(-1);
        else
            choose(c.depot);
        depots()._export_depot_content(c.type);
        EXPECT_EQ(saves.asked.size(), c.dialogs);
        if (c.box_kind.empty()) {
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].kind, c.box_kind);
            EXPECT_EQ(prompter.shown[0].title, c.box_title);
            EXPECT_EQ(prompter.shown[0].text, c.box_text);
        }
    }
    EXPECT_TRUE(pdf->calls.empty());
    EXPECT_TRUE(excel->calls.empty());
    // A depot name holding path characters proposes a plain file name.
    ASSERT_EQ(saves.asked.size(), 1u);
    // The slash, the colon and the space each become one underscore, so "Arka/Kasa: 2" gives
    // "Arka_Kasa__2" with two in a row.
    EXPECT_EQ(saves.asked[0].suggested, "Depo_Arka_Kasa__2_20250305.pdf");
}

TEST_F(DepotExportTest, RealFilesHoldTheRowsAndTheTotal) {
    // Plain open() keeps the window's own writers, so files are really written. The clock is not
    // fixed here, and no date is checked.
    open();
    const std::string ana = add_depot("Vitrin");
    row("Product", ana, "Bilezik", 2, 1250);
    row("Scrap", ana, "Hurda 22", 12.5, 1000);
    refresh();
    choose("Vitrin");
    const std::string folder = varnek::test::make_temp_dir("depot_export");
    saves.answers = {folder + "/depo.pdf", folder + "/depo.xlsx"};
    depots()._export_depot_content("pdf");
    depots()._export_depot_content("excel");

    // The trailing "-" sends the text to standard output, and -layout keeps a table row on one
    // line.
    const std::string pdf_text = varnek::test::run_program("pdftotext", {"-layout", folder + "/depo.pdf", "-"});
    // The total is 2 x 1250 + 12.5 x 1000 = 15,000.
    for (const char* s : {"Depo Stok Raporu - Vitrin", "Bilezik", "Hurda 22", "12.500", "15,000 TRY"})
        EXPECT_NE(pdf_text.find(s), std::string::npos) << s << "\n" << pdf_text;
    const reports::test::Workbook book = reports::test::read_workbook(folder + "/depo.xlsx");
    // Gathers cell texts without their positions, so the check holds wherever the writer places
    // the table. A text must match a whole cell, unlike the substring search in the PDF.
    std::set<std::string> texts;
    for (const auto& [ref, cell] : book.cells) texts.insert(cell.text);
    for (const char* s : {"Bilezik", "Hurda 22", "2.000", "15,000 TRY"}) EXPECT_TRUE(texts.contains(s)) << s;
    // Each writer said it saved its file.
    EXPECT_EQ(boxes_of("information").size(), 2u);
}

}  // namespace
}  // namespace varnek::ui::test
