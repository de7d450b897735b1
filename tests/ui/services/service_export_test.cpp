// The export of a type page's job list: what the report writer is handed,
// the proposed file names, a cancelled dialog, and one real PDF and one
// real workbook read back.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/datetime.h"
#include "modules/reports/report_support.h"
#include "services_screen_fixture.h"
#include "support/fake_save_dialog.h"
#include "support/recording_report_writer.h"
#include "support/test_env.h"

namespace varnek::services::test {
namespace {

class ServiceExportTest : public ServicesScreenTest {
protected:
    varnek::test::FakeSaveDialog saves_;
};

using CapturingWriter = varnek::test::RecordingReportWriter;

// Worked out when the check runs, because the summary carries the day of the export and not a
// fixed date.
std::string today() { return Date::today().format("%d.%m.%Y"); }

// Each forbidden character turns into one underscore, and the suffix brings its own. In the fourth
// case the five characters after "z" give five underscores, and "_Listesi.pdf" makes it six.
// Spaces at either end and leading dots stay as typed. The control characters tab, newline and
// 0x7f are replaced too, which the last case shows.
TEST(ServiceListFileName, ReplacesWhatAPathCannotHoldAndKeepsTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"Tamir", "Tamir_Listesi.pdf"},
        {" Özel Sipariş ", " Özel Sipariş _Listesi.pdf"},
        {"../a/b\\c", ".._a_b_c_Listesi.pdf"},
        {"x<y>z:\"|?*", "x_y_z______Listesi.pdf"},
        {std::string("a\tb\nc\x7f", 6), "a_b_c__Listesi.pdf"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(ui::proposed_list_file_name(name, "_Listesi.pdf"), file) << name;
}

// One list goes to both writers, so the PDF and the workbook are checked against the same title,
// headers, rows and summary. The type name carries outer spaces and a slash to show that only the
// file name is altered.
TEST_F(ServiceExportTest, TheShownRowsTitleAndSummaryGoToTheWriter) {
    add_person("Ali");
    const std::string def_id = add_type(" Özel / Sipariş ", {"Model No"});
    add_full_job(def_id, "Ali", "05.03.2024", 1500, "TRY", "Hazir", Map{{"Model No", "Ç-1"}});
    add_full_job(def_id, "Ali", "04.03.2024", 12.5, "EUR", "Alindi");
    // Veli's job belongs to the same type but is hidden by the filter below, so two rows out of
    // three stored jobs prove that the export follows the shown list.
    add_full_job(def_id, "Veli", "06.03.2024", 0, "TRY", "Alindi");
    // Declared before the writers that are built on it, so it is destroyed after them.
    reports::test::RecordingNotifier notifier;
    CapturingWriter pdf(notifier), excel(notifier);
    // The host holds plain pointers to these local writers, so the exports have to run before the
    // test body ends.
    host_->pdf_writer = &pdf;
    host_->excel_writer = &excel;
    auto tab = tab_of(def_id);
    // This has to come before the cell is removed: choosing an entry reloads the list and would
    // fill the cell again.
    tab->filter_combo->setCurrentIndex(tab->filter_combo->findText("Ali"));
    // takeItem hands the item over to the caller, hence the delete. Row 1 is the older job, and
    // column 4 is "Model No", so the exported row must hold an empty text there instead of failing
    // on the null item.
    delete tab->table->takeItem(1, 4);  // a cell without an item

    saves_.answers = {"/tmp/out.pdf", "/tmp/liste"};
    tab->_export_pdf();
    tab->_export_excel();

    ASSERT_EQ(saves_.asked.size(), 2u);
    EXPECT_EQ(saves_.asked[0].parent, tab.get());
    EXPECT_EQ(saves_.asked[0].caption, "PDF Olarak Kaydet");
    // The slash becomes an underscore here, while the report title further down keeps it.
    EXPECT_EQ(saves_.asked[0].suggested, " Özel _ Sipariş _Listesi.pdf");
    EXPECT_EQ(saves_.asked[0].filter, "PDF Files (*.pdf)");
    EXPECT_EQ(saves_.asked[1].caption, "Excel Olarak Kaydet");
    EXPECT_EQ(saves_.asked[1].suggested, " Özel _ Sipariş _Listesi.xlsx");
    EXPECT_EQ(saves_.asked[1].filter, "Excel Files (*.xlsx)");

    // These must stop the test on failure, because the loop below takes the address of the first
    // call of each writer.
    ASSERT_EQ(pdf.calls.size(), 1u);
    ASSERT_EQ(excel.calls.size(), 1u);
    EXPECT_EQ(excel.calls[0].path, "/tmp/liste");  // as the dialog gave it
    for (const auto* call : {&pdf.calls[0], &excel.calls[0]}) {
        // The name ends in a space and " Raporu" starts with one, hence the two spaces.
        EXPECT_EQ(call->title, " Özel / Sipariş  Raporu");
        EXPECT_EQ(call->headers, (std::vector<std::string>{"Customer Name", "Description", "Date", "Estimated Fee",
                                                           "Model No", "Status"}));
        ASSERT_EQ(call->rows.size(), 2u);
        // A whole fee is written without decimals, 1500 as "1,500", and a broken one with two,
        // 12.5 as "12.50".
        EXPECT_EQ(call->rows[0], (List{"Ali", "İş Ali", "05.03.2024", "1,500 TRY", "Ç-1", "Hazir"}));
        EXPECT_EQ(call->rows[1], (List{"Ali", "İş Ali", "04.03.2024", "12.50 EUR", "", "Alindi"}));
        EXPECT_EQ(call->summary, (Map{{"Rapor Turu", " Özel / Sipariş  Hizmet Listesi"},
                                      {"Tarih", today()},
                                      {"Toplam Kayit", "2"}}));
    }
    EXPECT_EQ(pdf.calls[0].path, "/tmp/out.pdf");
    EXPECT_TRUE(prompter_->shown.empty());  // the writer tells the outcome itself

    // A cancelled dialog calls no writer; an empty list is still exported.
    tab->_export_pdf();
    // Both queued paths were used up above, so this third dialog has no answer and counts as
    // cancelled; the number of calls stays at one.
    EXPECT_EQ(pdf.calls.size(), 1u);
    const std::string empty_type = add_type("Boş");
    auto empty_tab = tab_of(empty_type);
    saves_.answers = {"/tmp/bos.pdf"};
    empty_tab->_export_pdf();
    ASSERT_EQ(pdf.calls.size(), 2u);
    EXPECT_TRUE(pdf.calls[1].rows.empty());
    EXPECT_EQ(pdf.calls[1].summary.get("Toplam Kayit").to_text(), "0");
    // Without extra fields there are the four fixed columns plus "Status".
    EXPECT_EQ(pdf.calls[1].headers.size(), 5u);
}

// The real generators take the place of the recording writers, and the files they leave on disk
// are read back by their text.
TEST_F(ServiceExportTest, ARealPdfAndWorkbookHoldTheList) {
    reports::test::set_font_file_present(true);
    const std::string def_id = add_type("Taş Mıhlama", {"Model No"});
    add_full_job(def_id, "Ayşe Çelik", "05.03.2024", 1500, "TRY", "Hazir", Map{{"Model No", "Ç-1"}});
    add_full_job(def_id, "Veli", "04.03.2024", 12.5, "EUR", "Teslim Edildi");
    reports::test::RecordingNotifier notifier;
    reports::PdfReportGenerator pdf(nullptr, nullptr, reports::test::report_lang(), notifier);
    reports::ExcelReportGenerator excel(nullptr, nullptr, reports::test::report_lang(), notifier);
    host_->pdf_writer = &pdf;
    host_->excel_writer = &excel;
    auto tab = tab_of(def_id);
    const std::string folder = varnek::test::make_temp_dir("service_export");
    const std::string pdf_path = folder + "/liste.pdf", xlsx_path = folder + "/liste.xlsx";
    saves_.answers = {pdf_path, xlsx_path};
    tab->_export_pdf();
    tab->_export_excel();

    // The generators report through the notifier, one box per file in the order of the exports.
    ASSERT_EQ(notifier.boxes.size(), 2u);
    EXPECT_EQ(notifier.boxes[0].kind, "information");
    EXPECT_EQ(notifier.boxes[1].kind, "information");
    // The pages are joined first, so the check does not depend on where the page breaks fall.
    std::string text;
    for (const auto& page : varnek::test::pdf_pages_text(pdf_path)) text += page;
    for (const char* part : {"Taş Mıhlama Raporu", "Ayşe Çelik", "Ç-1", "1,500 TRY", "12.50 EUR", "Teslim Edildi",
                             "Rapor Turu", "Taş Mıhlama Hizmet Listesi", "Toplam Kayit"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    const auto book = reports::test::read_workbook(xlsx_path);
    std::vector<std::string> cells;
    for (const auto& [ref, cell] : book.cells) cells.push_back(cell.text);
    EXPECT_EQ(book.sheet_names, std::vector<std::string>{"Taş Mıhlama Raporu"});  // the title names the sheet
    // Here a part must equal a whole cell, so the total "2" can be checked. In the PDF text it
    // would prove nothing, as a search for "2" also hits the dates.
    for (const char* part : {"Customer Name", "Model No", "Ayşe Çelik", "Ç-1", "1,500 TRY",
                             "Veli", "12.50 EUR", "Teslim Edildi", "Taş Mıhlama Hizmet Listesi", "2"})
        EXPECT_NE(std::find(cells.begin(), cells.end(), part), cells.end()) << part;
}

}  // namespace
}  // namespace varnek::services::test
