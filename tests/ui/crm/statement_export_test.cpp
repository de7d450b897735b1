// The statement on screen handed to the report writers: title, headers,
// rows as shown, the summary and the offered file name.

#include <gtest/gtest.h>

#include <QDate>

#include "statement_fixture.h"
#include "support/fake_save_dialog.h"
#include "support/recording_report_writer.h"

namespace varnek::crm::test {
namespace {

// Checks what the export hands to a report writer, without writing a report. Lines are put in the
// database, the page is built and a person chosen, then the export asks the fake save dialog for a
// path and passes the statement to a recording writer, whose stored calls the tests compare.
// Answers for the save dialog must be set before the export runs. The notifier here does nothing
// and exists because the writers need one.
class NoNotices : public reports::ReportNotifier {
public:
    void information(const std::string&, const std::string&) override {}
    void critical(const std::string&, const std::string&) override {}
};

using RecordingWriter = varnek::test::RecordingReportWriter;

class StatementExportTest : public StatementScreenTest {
protected:
    void SetUp() override {
        StatementScreenTest::SetUp();
        // The host keeps plain pointers to members of this fixture. They stay valid because
        // TearDown resets app before the members are destroyed.
        app->pdf_writer = &pdf;
        app->excel_writer = &excel;
    }
    std::string today() const { return QDate::currentDate().toString("yyyyMMdd").toStdString(); }
    // Declared before the writers, which are constructed with it; members are initialised in
    // declaration order.
    NoNotices notices;
    RecordingWriter pdf{notices}, excel{notices};
    varnek::test::FakeSaveDialog saves;
};

TEST_F(StatementExportTest, TheShownStatementGoesToTheWriterAsShown) {
    insert_person("Ad Soyad", "0555 000 11 22");
    add_line("Ad Soyad", "2026-03-01 10:00:00", "NAKİT", "Peşinat", "TRY", 0, 1000, 1000);
    add_line("Ad Soyad", "2026-03-02 10:00:00", "Borç", "", "USD", 50, 0, 50);
    // The shown texts of this line come from its JSON: ScrapPaidIn gives "Bedelli Hurda Girişi" in
    // place of "Bedelli", and main_qty 10.0 gives "10.000 gr Hurda". With no items and zero debt
    // and credit it leaves the balances alone.
    add_line("Ad Soyad", "2026-03-03 10:00:00", "Bedelli",
             R"({"mode": "ScrapPaidIn", "exchange_items": [], "main_product": "Hurda", "main_qty": 10.0})", "TRY", 0,
             0);
    build_page();
    choose("Ad Soyad");
    saves.answers = {"/tmp/ekstre.pdf", "/tmp/ekstre.xlsx"};
    crm->_export_account_pdf();
    crm->_export_account_excel();

    ASSERT_EQ(saves.asked.size(), 2u);
    EXPECT_EQ(saves.asked[0].caption, "PDF Kaydet");
    EXPECT_EQ(saves.asked[0].suggested, "Ekstre_Ad_Soyad_" + today() + ".pdf");
    EXPECT_EQ(saves.asked[0].filter, "PDF Files (*.pdf)");
    EXPECT_EQ(saves.asked[1].caption, "Excel Kaydet");
    EXPECT_EQ(saves.asked[1].suggested, "Ekstre_Ad_Soyad_" + today() + ".xlsx");
    EXPECT_EQ(saves.asked[1].filter, "Excel Files (*.xlsx)");

    ASSERT_EQ(pdf.calls.size(), 1u);
    ASSERT_EQ(excel.calls.size(), 1u);
    const RecordingWriter::Call& p = pdf.calls[0];
    EXPECT_EQ(p.title, "Müşteri Ekstresi - Ad Soyad");
    EXPECT_EQ(p.path, "/tmp/ekstre.pdf");
    EXPECT_EQ(p.headers, (std::vector<std::string>{"İŞLEM", "TARİH", "AÇIKLAMA", "TÜR", "TUTAR", "DETAIL"}));
    // Newest line first, as in the table. The last column is empty for the JSON line, whose table
    // cell holds a button and no text, and "-" for the plain ones.
    const reports::ReportRows rows = {
        {"Bedelli Hurda Girişi", "03.03.2026 10:00", "10.000 gr Hurda", "Hurda", "10.000", ""},
        {"Borç", "02.03.2026 10:00", "", "USD", "50", "-"},
        {"NAKİT", "01.03.2026 10:00", "Peşinat", "TRY", "1,000", "-"}};
    EXPECT_EQ(p.rows, rows);
    ASSERT_EQ(p.summary.keys(), (std::vector<std::string>{"Müşteri", "Telefon", "Borçlu Bakiye", "Alacaklı Bakiye",
                                                          "Oluşturma Tarihi"}));
    EXPECT_EQ(p.summary.get("Müşteri"), Value("Ad Soyad"));
    EXPECT_EQ(p.summary.get("Telefon"), Value("0555 000 11 22"));
    EXPECT_EQ(p.summary.get("Borçlu Bakiye"), Value("50 USD"));
    EXPECT_EQ(p.summary.get("Alacaklı Bakiye"), Value("1,000 TRY"));
    // The time of the export changes from run to run, so only its length is checked: 16
    // characters, as in "03.03.2026 10:00".
    EXPECT_EQ(p.summary.get("Oluşturma Tarihi").to_text().size(), 16u);

    const RecordingWriter::Call& x = excel.calls[0];
    EXPECT_EQ(x.rows, rows);
    // The Excel summary has the same entries without the creation date.
    EXPECT_EQ(x.summary.keys(), (std::vector<std::string>{"Müşteri", "Telefon", "Borçlu Bakiye", "Alacaklı Bakiye"}));
}

TEST_F(StatementExportTest, SeveralBalancesGoOnOneLineAndAnEmptyStatementStillExports) {
    insert_person("Ali");
    add_line("Ali", "2026-03-01 10:00:00", "A", "", "TRY", 10, 0);
    add_line("Ali", "2026-03-02 10:00:00", "B", "", "EUR", 3, 0);
    insert_person("Boş");
    build_page();
    choose("Ali");
    saves.answers = {"/tmp/a.pdf", "/tmp/b.pdf"};
    crm->_export_account_pdf();
    choose("Boş");
    crm->_export_account_pdf();
    ASSERT_EQ(pdf.calls.size(), 2u);
    // The currencies stand in the order met from the newest line down, so EUR of 2 March precedes
    // TRY of 1 March. The report joins them with a bar.
    EXPECT_EQ(pdf.calls[0].summary.get("Borçlu Bakiye"), Value("3 EUR | 10 TRY"));
    EXPECT_TRUE(pdf.calls[1].rows.empty());
    EXPECT_EQ(pdf.calls[1].headers.size(), 6u);
    EXPECT_EQ(pdf.calls[1].summary.get("Borçlu Bakiye"), Value("0.00"));
    EXPECT_EQ(pdf.calls[1].summary.get("Alacaklı Bakiye"), Value("0.00"));
}

TEST_F(StatementExportTest, NoPersonWarnsACancelWritesNothingAndTheNameStaysOneFile) {
    build_page();
    crm->_export_account_excel();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Uyarı");
    EXPECT_EQ(prompter.shown[0].text, "Lütfen önce bir kişi seçin.");
    // The missing person is noticed before the save dialog is opened.
    EXPECT_TRUE(saves.asked.empty());

    // The combo's text as shown, even before the statement followed it.
    app->combo("acc_search_combo")->setEditText("  Ali / Veli: Ş*  ");
    crm->_export_account_pdf();
    ASSERT_EQ(saves.asked.size(), 1u);
    // The outer spaces are trimmed, then each space, slash, colon and asterisk becomes one
    // underscore, while the letter Ş stays. "Ali / Veli: Ş*" turns into "Ali___Veli__Ş_", and one
    // more underscore separates it from the date.
    EXPECT_EQ(saves.asked[0].suggested, "Ekstre_Ali___Veli__Ş__" + today() + ".pdf");
    // No answer was queued for the save dialog, which counts as a cancel.
    EXPECT_TRUE(pdf.calls.empty());
}

}  // namespace
}  // namespace varnek::crm::test
