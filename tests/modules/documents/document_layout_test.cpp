// The page of an invoice or receipt, read back from the written file: which
// columns the lines table has, how names, taxes, currencies, customers and
// notes print, the page break and the font.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/config/app_config.h"
#include "core/errors.h"
#include "core/text.h"
#include "documents_fixture.h"
#include "support/log_capture.h"
#include "support/pdf_tools.h"

namespace varnek::documents::test {
namespace {

using varnek::test::pdf_info_field;
using varnek::test::pdf_pages_text;

// Draws invoices and checks them through the text extracted from the written PDF. A test builds a
// snapshot with line and snapshot_of, calls render, and then looks for words and their order on
// the returned pages. render calls the service's drawing step directly with a fixed number and
// time, so no document has to be issued first. It also leaves the path in file for tests that run
// other tools on the PDF. The labels are expected in English because the fixture's language table
// holds none of them.
const std::string SYSTEM_DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Works out the totals as the snapshot stores them: quantity 2 at 1000 with tax 400 gives a
// subtotal of 2000 and a total of 2400. The tax is an amount, not a rate.
Map line(const std::string& name, double qty, double unit, double tax = 0) {
    return Map{{"name", name},         {"qty", qty},          {"unit_price", unit},
               {"line_subtotal", qty * unit}, {"line_tax_total", tax}, {"line_total", qty * unit + tax}};
}

// apply_taxes follows from whether tax rows are given, but tax_total is taken as passed and not
// summed from them. A test can therefore set line taxes or a total without any tax row, and must
// set apply_taxes itself when it needs it without rows.
Map snapshot_of(List lines, List taxes = {}, double tax_total = 0) {
    double subtotal = 0;
    // Entries that are not maps, and maps without a subtotal, add 0, so broken lines can be
    // rendered as well.
    for (const Value& l : lines)
        if (l.is_map()) subtotal += l.as_map().get("line_subtotal").to_number().value_or(0);
    return Map{{"currency", "TRY"},   {"apply_taxes", !taxes.empty()}, {"subtotal", subtotal},
               {"tax_total", tax_total}, {"grand_total", subtotal + tax_total}, {"lines", lines},
               {"taxes", taxes}};
}

// Gives each test its own temporary folder and a service over the database fixture.
class DocumentLayoutTest : public DocumentsDbTest {
protected:
    // The base set-up runs first because the service is built from data_ and settings_, which
    // belong to the base fixture.
    void SetUp() override {
        DocumentsDbTest::SetUp();
        folder = varnek::test::make_temp_dir("layout");
        service = std::make_unique<DocumentService>(*data_, *settings_, dialogs, &lang);
    }
    // Renders and gives the text of every page.
    std::vector<std::string> render(const Map& snapshot, const Map& transaction = {},
                                    const std::string& doc_type = DocType::INVOICE, const std::string& name = "d") {
        // The default name "d" is reused, so a second render in one test writes to the same path.
        // A test that checks whether a file exists has to pass its own name.
        file = folder + "/" + name + ".pdf";
        service->_render_pdf(file, doc_type, "DOC-2026-17", *DateTime::from_parts(2026, 12, 16, 21, 45), company,
                             transaction, snapshot);
        return pdf_pages_text(file);
    }
    // The page-text line holding `text`.
    static std::string line_with(const std::string& page, const std::string& text) {
        // Gives the first matching line, or an empty string, so a missing row shows up as a failed
        // order check instead of a crash.
        for (const std::string& l : text::split(page, '\n'))
            if (l.find(text) != std::string::npos) return l;
        return {};
    }

    Map company{{"company_name", "Altın Sarayı"}, {"company_address", ""},     {"tax_office", "Kadıköy"},
                {"tax_number", "123"},            {"company_phone", ""},       {"company_email", ""},
                {"document_prefix", "DOC"}};
    // The service receives the address of this table and is declared after it, so it is destroyed
    // before the table. Tests that assign a new table keep the same address.
    config::SafeLangDict lang{Map{{"ok", "OK"}}};
    FakeDocumentDialogs dialogs;
    std::unique_ptr<DocumentService> service;
    std::string folder, file;
};

TEST_F(DocumentLayoutTest, LineTaxesDecideBetweenFourAndSixColumns) {
    // Neither line has tax, so the Net and Tax columns must be gone from the header.
    const auto four = render(snapshot_of(List{line("Künye", 1, 750), line("Kolye", 2, 1000)}));
    ASSERT_EQ(four.size(), 1u);
    const std::string header4 = line_with(four[0], "Product");
    EXPECT_TRUE(in_order(header4, {"Product", "Quantity", "Unit", "Amount"})) << header4;
    EXPECT_EQ(header4.find("Net"), std::string::npos);
    EXPECT_EQ(header4.find("Tax"), std::string::npos);
    EXPECT_TRUE(in_order(line_with(four[0], "Kolye"), {"Kolye", "2", "1000,00", "2000,00"}));
    EXPECT_EQ(line_with(four[0], "Kolye").find("TRY"), std::string::npos) << "table amounts carry no currency";

    // One taxed line is enough to widen the table for all rows. The tax list is empty here and
    // apply_taxes is false, so it is the line's own 400 that decides.
    const auto six = render(snapshot_of(List{line("Künye", 1, 750), line("Kolye", 2, 1000, 400)}, {}, 400));
    const std::string header6 = line_with(six[0], "Product");
    EXPECT_TRUE(in_order(header6, {"Product", "Quantity", "Unit", "Net", "Tax", "Total"})) << header6;
    EXPECT_TRUE(in_order(line_with(six[0], "Künye"), {"Künye", "1", "750,00", "750,00", "0,00", "750,00"}))
        << "a line without tax shows 0,00 in the tax column";
    EXPECT_TRUE(in_order(line_with(six[0], "Kolye"), {"Kolye", "2", "1000,00", "2000,00", "400,00", "2400,00"}));
}

TEST_F(DocumentLayoutTest, NamesOfMoreThan42CharactersAreCut) {
    const std::string n42 = "Yirmi İki Ayar Altın Bilezik Model 0000042";
    const std::string n43 = "Yirmi İki Ayar Altın Bilezik Model 00000043";
    const std::string n41 = "Yirmi İki Ayar Altın Bilezik Model 000041";
    // The limit counts characters, not bytes: the Turkish letters take two bytes each in UTF-8, so
    // std::string::size would give more. These checks guard the samples against an edit that
    // shifts them off the limit.
    ASSERT_EQ(QString::fromStdString(n42).size(), 42);
    ASSERT_EQ(QString::fromStdString(n43).size(), 43);
    const auto pages = render(snapshot_of(List{line(n41, 1, 1), line(n42, 1, 1), line(n43, 1, 1)}));
    EXPECT_NE(pages[0].find(n41), std::string::npos);
    EXPECT_NE(pages[0].find(n42), std::string::npos);
    EXPECT_EQ(pages[0].find(n43), std::string::npos);
    // A name over the limit keeps its first 40 characters and gets an ellipsis, while one of
    // exactly 42 prints whole.
    EXPECT_NE(pages[0].find(QString::fromStdString(n43).left(40).toStdString() + "…"), std::string::npos)
        << pages[0];
    // Missing and empty line entries print as empty rows of zeros.
    const auto empty = render(snapshot_of(List{Map{}, Value()}));
    EXPECT_NE(empty[0].find("0,00"), std::string::npos);
}

TEST_F(DocumentLayoutTest, TaxRowsInPriorityAndNameOrderWithTheirLabels) {
    // A null priority leaves the key out altogether, as in a stored tax row without one.
    auto tax = [](const Value& name, const Value& type, double rate, double amount, const Value& priority = Value()) {
        Map t{{"tax_id", "t"}, {"name", name}, {"type", type}, {"rate", rate}, {"amount", amount}};
        if (!priority.is_null()) t.set("priority", priority);
        return Value(t);
    };
    struct Case {
        const char* name;
        List taxes;
        std::vector<std::string> rows;  // the labels, in print order
    };
    // A text priority is compared as a number, so "2" comes before "10", which plain text order
    // would reverse. One unreadable priority or missing entry switches sorting off for the whole
    // list. The type is read regardless of case and blanks, and just percent taxes show a rate:
    // 0.125 becomes 0,13, while the fixed tax with rate 18 prints its bare name.
    const std::vector<Case> cases = {
        {"priority first", {tax("Beta", "percent", 20, 5, 2), tax("Alfa", "fixed", 3, 3, 1)}, {"Alfa", "Beta %20"}},
        {"then the name regardless of case",
         {tax("zeta", "fixed", 0, 1), tax("Alfa", "fixed", 0, 1), tax("beta", "fixed", 0, 1)},
         {"Alfa", "beta", "zeta"}},
        {"a priority as text", {tax("B", "fixed", 0, 1, "2"), tax("A", "fixed", 0, 1, "10")}, {"B", "A"}},
        {"an unreadable priority keeps the stored order",
         {tax("Zeta", "fixed", 0, 1, "x"), tax("Alfa", "fixed", 0, 1)},
         {"Zeta", "Alfa"}},
        {"a missing entry keeps the stored order and prints nothing",
         {tax("Zeta", "fixed", 0, 1), Value(), tax("Alfa", "fixed", 0, 1)},
         {"Zeta", "Alfa"}},
        {"percent labels round the rate half-up to 0.01",
         {tax("Ö", " PERCENT ", 0.125, 1, 1), tax("K", "percent", 2.5, 1, 2), tax("S", "fixed", 18, 1, 3)},
         {"Ö %0,13", "K %2,5", "S"}},
        {"an empty name is labelled Tax, a zero amount is skipped",
         {tax("  ", "percent", 1, 2, 1), tax("Sıfır", "percent", 5, 0, 2)},
         {"Tax %1"}},
    };
    for (const Case& c : cases) {
        const std::string page = render(snapshot_of(List{line("Yüzük", 1, 100)}, c.taxes, 7)).at(0);
        std::vector<std::string> expected = {"Subtotal"};
        // The space after the label stops a longer one from matching: "S " is not found in "S
        // %18", so a rate printed for a fixed tax would fail.
        for (const std::string& r : c.rows) expected.push_back(r + " ");
        // The total tax is the snapshot's own 7, not the sum of the rows, which is 5 + 3 = 8 in
        // the first case. The grand total is 100 + 7.
        expected.insert(expected.end(), {"Total Tax", "7,00 TRY", "Grand Total", "107,00 TRY"});
        EXPECT_TRUE(in_order(page, expected)) << c.name;
        EXPECT_EQ(page.find("Sıfır"), std::string::npos) << c.name;
    }
    // Without taxes the total tax row is left out, not printed as zero.
    const std::string no_tax = render(snapshot_of(List{line("Yüzük", 1, 100)})).at(0);
    EXPECT_EQ(no_tax.find("Total Tax"), std::string::npos);
    EXPECT_TRUE(in_order(no_tax, {"Subtotal", "100,00 TRY", "Grand Total", "100,00 TRY"}));
}

TEST_F(DocumentLayoutTest, TheCurrencyCodeFallsBackToTheRecordAndThenToLira) {
    struct Case {
        const char* name;
        Value snapshot_currency, record_currency;
        const char* code;
    };
    // A missing or empty currency in the snapshot passes the choice on to the record. Blanks are
    // not empty: "  " is chosen, then trimmed to nothing and replaced by TRY, without a look at
    // the record's EUR.
    const std::vector<Case> cases = {
        {"the snapshot's", Value("USD"), Value("EUR"), "USD"},
        {"the record's when the snapshot has none", Value(), Value("EUR"), "EUR"},
        {"the record's when the snapshot's is empty", Value(""), Value(" GBP "), "GBP"},
        {"lira without either", Value(), Value(), "TRY"},
        {"lira when the one used is blank", Value("  "), Value("EUR"), "TRY"},
    };
    for (const Case& c : cases) {
        Map snapshot = snapshot_of(List{line("Yüzük", 1, 100)});
        // The snapshot builder sets TRY, so the key is removed first; a null in the table then
        // means that the key is absent.
        snapshot.erase("currency");
        if (!c.snapshot_currency.is_null()) snapshot.set("currency", c.snapshot_currency);
        Map record;
        if (!c.record_currency.is_null()) record.set("currency", c.record_currency);
        EXPECT_NE(render(snapshot, record).at(0).find("100,00 " + std::string(c.code)), std::string::npos) << c.name;
    }
    Map numeric = snapshot_of(List{line("Yüzük", 1, 100)});
    // A currency that is not text raises an error instead of being printed. The file name is its
    // own, since the earlier cases left a PDF under the default name.
    numeric.set("currency", 949);
    EXPECT_THROW(render(numeric, {}, DocType::INVOICE, "numeric"), InvalidValueError);
    EXPECT_FALSE(std::filesystem::exists(folder + "/numeric.pdf")) << "a failed drawing leaves no file";
}

TEST_F(DocumentLayoutTest, CustomerNoteAndTaxProfileLines) {
    const std::string profile_id = new_id();
    // The snapshot carries just the profile's id, so the printed name has to be looked up in this
    // row.
    db().execute("INSERT INTO tax_profiles (id, profile_id, name) VALUES (%s, %s, 'Perakende')",
                 {profile_id, profile_});
    Map with_profile = snapshot_of(List{line("Yüzük", 1, 100)});
    // The builder set this to false because no tax rows were given, and the profile line depends
    // on it.
    with_profile.set("apply_taxes", true);
    with_profile.set("tax_profile_id", profile_id);

    const std::string long_note =
        "Müşteri teslimatı cumartesi öğleden sonra mağazadan alacak, ödeme kalanı teslimde nakit olarak "
        "tahsil edilecek ve bilezik ölçüsü bir numara küçültülecek.";
    // An empty name gives way to full_name, which is printed trimmed. The note's last word must
    // come before the tax profile, so the wrapped lines push down what follows.
    const std::string page =
        render(with_profile, Map{{"customer", Map{{"name", ""}, {"full_name", "  Mehmet Kaya "}}}, {"note", long_note}})
            .at(0);
    EXPECT_TRUE(in_order(page, {"Customer: Mehmet Kaya", "Note: Müşteri", "küçültülecek.", "Tax Profile: Perakende",
                                "Product"}));
    EXPECT_EQ(line_with(page, "Note:").find("küçültülecek"), std::string::npos) << "the note wraps";

    // The profile id stays in the snapshot, so the flag alone removes the line. The customer and
    // note hold nothing but blanks, and their labels must go with them.
    with_profile.set("apply_taxes", false);
    const std::string plain =
        render(with_profile, Map{{"customer", Map{{"name", " "}, {"full_name", ""}}}, {"note", "   "}}).at(0);
    EXPECT_EQ(plain.find("Customer"), std::string::npos);
    EXPECT_EQ(plain.find("Note"), std::string::npos);
    EXPECT_EQ(plain.find("Tax Profile"), std::string::npos) << "only a snapshot that applies taxes names its profile";
    with_profile.set("apply_taxes", true);
    with_profile.erase("tax_profile_id");
    EXPECT_EQ(render(with_profile).at(0).find("Tax Profile"), std::string::npos)
        << "the engine's snapshots carry no tax profile";
}

TEST_F(DocumentLayoutTest, ManyLinesContinueOnANewPageWithoutAHeaderRow) {
    List lines;
    // Unit prices run from 1 to 60, so the grand total is 60 * 61 / 2 = 1830 and shows that rows
    // on both pages are counted.
    for (int i = 1; i <= 60; ++i) lines.push_back(line("Kalem " + std::to_string(i), 1, i));
    const auto pages = render(snapshot_of(lines));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Product"), std::string::npos);
    EXPECT_EQ(pages[1].find("Product"), std::string::npos);
    EXPECT_EQ(pages[1].find("Quantity"), std::string::npos);
    EXPECT_NE(pages[1].find("Kalem 60"), std::string::npos);
    // The totals follow the last row onto the second page.
    EXPECT_TRUE(in_order(pages[1], {"Subtotal", "Grand Total", "1830,00 TRY"}));
    for (const std::string& p : pages) {
        EXPECT_EQ(p.find("Page"), std::string::npos) << "no page numbers";
        EXPECT_EQ(p.find("1/2"), std::string::npos);
    }
    // Every row stays whole on one page.
    for (int i = 1; i <= 60; ++i) {
        // The trailing space keeps "Kalem 6" from being found inside "Kalem 60".
        const std::string name = "Kalem " + std::to_string(i) + " ";
        const bool first = pages[0].find(name) != std::string::npos, second = pages[1].find(name) != std::string::npos;
        // Two different flags mean the row is on exactly one page: equal flags would mean it was
        // lost or printed twice.
        EXPECT_NE(first, second) << name;
    }
}

TEST_F(DocumentLayoutTest, TheFontFileIsUsedWhenThereAndArialOtherwise) {
    // The path comes from the shared configuration, so the test goes through three states of one
    // file: missing, unreadable, and a real font. The order matters, as each block relies on the
    // state the one before it left.
    const std::string font = config::paths().font_path;
    std::filesystem::remove(font);
    {
        varnek::test::LogCapture log;
        // The capture is created before the PDF object, so it also holds messages logged while
        // that object is built.
        DocumentPDF pdf;
        pdf.add_font_if_needed();
        EXPECT_FALSE(pdf._font_added);
        EXPECT_EQ(pdf.effective_font_family(), "Arial");
        EXPECT_TRUE(log.has("core.config", LogLevel::Warning,
                            "Font file '" + font + "' not found. Falling back to Arial."));
        EXPECT_FALSE(render(snapshot_of(List{line("Yüzük", 1, 100)})).empty()) << "the document still comes out";
    }
    {
        // The file exists but is no font, so a check for existence alone would pass; the load
        // itself has to fail and fall back.
        varnek::test::write_file(font, "not a font");
        varnek::test::LogCapture log;
        DocumentPDF pdf;
        pdf.add_font_if_needed();
        EXPECT_EQ(pdf.effective_font_family(), "Arial");
        EXPECT_TRUE(log.any_contains("Font could not be loaded (" + font + "): "));
    }
    // The unreadable file is still there, and without overwrite_existing copy_file would throw.
    // The system font must be installed for this step.
    std::filesystem::copy_file(SYSTEM_DEJAVU, font, std::filesystem::copy_options::overwrite_existing);
    {
        DocumentPDF pdf;
        pdf.add_font_if_needed();
        // The second call must leave the added font as it is; a document may ask for it more than
        // once.
        pdf.add_font_if_needed();
        EXPECT_TRUE(pdf._font_added);
        EXPECT_EQ(pdf.effective_font_family(), "DejaVu");
        EXPECT_TRUE(pdf.has_font("DejaVu", "B"));
        // The text holds the Turkish letters a fallback font might lack. pdffonts then confirms on
        // the same file that the page really uses DejaVu, which the extracted text alone would not
        // prove.
        const std::string page = render(snapshot_of(List{line("Çeyrek Altın ğüşöçıİ", 1, 100)})).at(0);
        EXPECT_NE(page.find("Çeyrek Altın ğüşöçıİ"), std::string::npos);
        EXPECT_NE(varnek::test::run_program("pdffonts", {file}).find("DejaVuSans"), std::string::npos);
    }
    // Removes the font again, so a later test in the same process does not find it at the shared
    // path.
    std::filesystem::remove(font);
}

TEST_F(DocumentLayoutTest, TheTaxLineTranslationMustFitItsPlaceholders) {
    // Doubled braces print as single ones, so "{{VD}}" comes out as "{VD}", while {office} and
    // {no} take the company's tax office and number.
    lang = config::SafeLangDict(Map{{"tax_office_and_number", "{{VD}} {office} / VKN {no}"}});
    service = std::make_unique<DocumentService>(*data_, *settings_, dialogs, &lang);
    EXPECT_NE(render(snapshot_of(List{line("Yüzük", 1, 100)})).at(0).find("{VD} Kadıköy / VKN 123"),
              std::string::npos);
    // An unknown name, a positional field, an unclosed brace and a stray closing brace: each stops
    // the drawing with an error instead of printing a half-filled line.
    for (const char* text : {"Vergi Dairesi: {daire}", "{office} {0}", "{office", "office}"}) {
        lang = config::SafeLangDict(Map{{"tax_office_and_number", text}});
        // The service is built anew after each change, so the result does not depend on when it
        // reads the table.
        service = std::make_unique<DocumentService>(*data_, *settings_, dialogs, &lang);
        EXPECT_THROW(render(snapshot_of(List{line("Yüzük", 1, 100)})), InvalidValueError) << text;
    }
}

TEST_F(DocumentLayoutTest, RenderingOfAnInvoiceForTheArtefacts) {
    const char* dir = std::getenv("VARNEK_SCREENSHOT_DIR");
    // Without the variable the test is skipped, not failed, since its purpose is to leave a
    // picture to look at.
    if (!dir || !*dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    std::filesystem::create_directories(dir);
    // The fixture leaves address and phone empty; they are filled here so the picture shows a
    // complete header.
    company.set("company_address", "Kapalıçarşı Kalpakçılar Cad. No 12, Fatih / İstanbul");
    company.set("company_phone", "0212 555 01 02");
    render(taxed_gold_sale_snapshot(), gold_sale_request(taxed_gold_sale_snapshot()), DocType::INVOICE, "invoice");
    // With -singlefile pdftoppm writes one page and adds no page number, so the result is named
    // exactly invoice.png.
    varnek::test::run_program("pdftoppm", {"-png", "-r", "80", "-singlefile", file, std::string(dir) + "/invoice"});
    EXPECT_TRUE(std::filesystem::exists(std::string(dir) + "/invoice.png"));
}

}  // namespace
}  // namespace varnek::documents::test
