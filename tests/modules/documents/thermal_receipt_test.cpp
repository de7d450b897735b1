// The 80 mm thermal receipt read back from its file: page size, the texts
// in their places and order, cutting and transliteration.

#include "modules/documents/thermal_receipt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QString>

#include "core/text.h"
#include "modules/documents/pdf_document.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

namespace varnek::documents {
namespace {

using varnek::test::pdf_info_field;
using varnek::test::pdf_pages_text;

// Builds one sample sale, writes it as a PDF and reads the file back with the poppler tools to
// check page size, text order and vertical positions. The tests share this sample and change their
// own copy where they need a variant. Its values are chosen to reach the formatting rules: whole
// and fractional amounts, a decimal given as text, Turkish letters and a product name that is too
// long. The total is ready-made text and is printed as it stands, not summed from the lines.
ThermalReceipt three_line_receipt() {
    ThermalReceipt r;
    r.shop_name = "İnci Şık Ğüzel Kuyumculuk";
    r.shop_phone = "0212 555 01 02";
    r.person_name = "Ayşe Yılmaz";
    r.is_sale = true;
    r.lines = {{"22 Ayar Bilezik", Value(1), Value(2500), Value(2500)},
               {"Çeyrek Altın Ğğ", Value(2.5), Value(4300.75), Value(10751.88)},
               {"Gram Altın 24 Ayar Külçe", Value(DecimalText{"3.000"}), Value(1250.5), Value(3751.5)}};
    r.total_text = "17.003,38 TRY";
    r.printed_at = *DateTime::from_parts(2026, 12, 16, 21, 45);
    return r;
}

TEST(ThermalReceipt, ThreeLinesOnOnePageWithTheirTexts) {
    const std::string file = varnek::test::make_temp_dir("receipt") + "/fis.pdf";
    write_thermal_receipt(file, three_line_receipt());
    EXPECT_EQ(pdf_info_field(file, "Pages"), "1");
    // Points are millimetres times 72 / 25.4, so 80 gives 226.772 and 146 gives 413.858.
    EXPECT_EQ(pdf_info_field(file, "Page size"), "226.772 x 413.858 pts") << "80 x 146 mm";
    const std::string page = pdf_pages_text(file).at(0);
    // Quantities carry three decimals. Amounts drop the decimals when whole, as in 2,500, and
    // otherwise show two, so 1250.5 becomes 1,250.50. The long product name keeps its first 18
    // characters and gains two dots.
    const std::vector<std::string> in_order = {
        "Inci Sik Güzel Kuyumculuk", "Tel: 0212 555 01 02", "Tarih: 16.12.2026 21:45", "Sayin: Ayse Yilmaz",
        "Islem: Satis Fisi", "URUN", "MIK x FIYAT", "TUTAR", "22 Ayar Bilezik", "1.000 x 2,500", "2,500",
        "Çeyrek Altin Gg", "2.500 x 4,300.75", "10,751.88", "Gram Altin 24 Ayar..", "3.000 x 1,250.50", "3,751.50",
        "TOPLAM:", "17.003,38 TRY", "Bizi tercih ettiginiz icin", "tesekkur ederiz."};
    std::size_t at = 0;
    for (const std::string& t : in_order) {
        const auto found = page.find(t, at);
        // Must stop the test: adding a length to npos would wrap around and restart the search
        // near the top.
        ASSERT_NE(found, std::string::npos) << "'" << t << "' in order in:\n" << page;
        at = found + t.size();
    }
}

// The baseline of a word, in millimetres below the top of the page, from
// the word boxes pdftotext reports (the box's bottom less the descent of
// the font, about a fifth of the box).
double baseline_mm(const std::string& file, const std::string& word) {
    const std::string html = varnek::test::run_program("pdftotext", {"-bbox", file, "-"});
    const auto at = html.find(">" + word + "</word>");
    // No position on the page is negative, so a missing word fails the comparison in the caller.
    if (at == std::string::npos) return -1;
    // Searches backwards from the word to its own opening tag, so the attributes read below belong
    // to this word and not to the first one on the page.
    const auto start = html.rfind("<word", at);
    auto attr = [&](const char* name) {
        const auto p = html.find(std::string(name) + "=\"", start) + std::string(name).size() + 2;
        return QString::fromStdString(html.substr(p, html.find('"', p) - p)).toDouble();  // C locale
    };
    const double y_min = attr("yMin"), y_max = attr("yMax");
    // With yMin 200 and yMax 210 the baseline is 210 - 2.2 = 207.8 points, or about 73.3 mm.
    return (y_max - (y_max - y_min) * 0.22) * 25.4 / 72;
}

TEST(ThermalReceipt, TheTotalOfThreeLinesStands73MillimetresBelowTheTop) {
    const std::string file = varnek::test::make_temp_dir("receipt") + "/fis.pdf";
    write_thermal_receipt(file, three_line_receipt());
    EXPECT_NEAR(baseline_mm(file, "TOPLAM:"), 73, 1);
    EXPECT_NEAR(baseline_mm(file, "URUN"), 47, 1);
    EXPECT_NEAR(baseline_mm(file, "tesekkur"), 74 + 12, 1);
}

// The height is 110 mm plus 12 mm per line: 146 for three lines, 122 for one. An empty phone
// removes its line, while an empty person name is replaced by a general word for the customer.
TEST(ThermalReceipt, PageHeightFollowsTheLines) {
    EXPECT_DOUBLE_EQ(thermal_receipt_height(3), 146);
    EXPECT_DOUBLE_EQ(thermal_receipt_height(0), 110);
    ThermalReceipt r = three_line_receipt();
    r.lines.resize(1);
    r.shop_phone = "";
    r.person_name = "";
    r.is_sale = false;
    const std::string file = varnek::test::make_temp_dir("receipt") + "/fis.pdf";
    write_thermal_receipt(file, r);
    EXPECT_EQ(pdf_info_field(file, "Page size"), "226.772 x 345.827 pts") << "80 x 122 mm";
    const std::string page = pdf_pages_text(file).at(0);
    EXPECT_EQ(page.find("Tel:"), std::string::npos);
    EXPECT_NE(page.find("Sayin: Musteri"), std::string::npos);
    EXPECT_NE(page.find("Islem: Alis Fisi"), std::string::npos);
}

// Capital Ğ is replaced in either mode, but small ğ only in product text. The cut counts
// characters, not bytes, and adds its two dots after the limit: a text of exactly 20 is unchanged
// at limit 20, and one of 19 at limit 18 comes out 20 long.
TEST(ThermalReceipt, TransliterationAndCutting) {
    struct Case {
        const char* text;
        bool product;
        const char* printed;
    };
    const Case cases[] = {
        {"İSTANBUL ışık Şişli Ğ", false, "ISTANBUL isik Sisli G"},
        {"üöç ÜÖÇ kept", false, "üöç ÜÖÇ kept"},
        {"Doğan", false, "Doğan"},  // a person's ğ stays
        {"Doğan Yüzük", true, "Dogan Yüzük"},
    };
    for (const Case& c : cases) EXPECT_EQ(transliterate_receipt_text(c.text, c.product), c.printed) << c.text;
    EXPECT_EQ(receipt_cut("Abdurrahman Çelikkaya Oğ", 20), "Abdurrahman Çelikkay..");
    EXPECT_EQ(receipt_cut("Yirmi Karakterlik Ad", 20), "Yirmi Karakterlik Ad");
    EXPECT_EQ(receipt_cut("On Dokuz Karakterli", 18), "On Dokuz Karakterl..");
}

TEST(ThermalReceipt, AnUnwritableFileIsAnError) {
    EXPECT_THROW(write_thermal_receipt("/nonexistent-folder/fis.pdf", three_line_receipt()), PdfError);
}

TEST(ThermalReceipt, RenderingForTheArtefacts) {
    const char* dir = std::getenv("VARNEK_SCREENSHOT_DIR");
    // An unset and an empty variable both skip the test, so a normal run leaves no picture behind.
    if (!dir || !*dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    std::filesystem::create_directories(dir);
    const std::string file = varnek::test::make_temp_dir("receipt") + "/fis.pdf";
    write_thermal_receipt(file, three_line_receipt());
    // With -singlefile the tool adds no page number, so the picture has exactly the name checked
    // below.
    varnek::test::run_program("pdftoppm",
                              {"-png", "-r", "150", "-singlefile", file, std::string(dir) + "/thermal_receipt"});
    EXPECT_TRUE(std::filesystem::exists(std::string(dir) + "/thermal_receipt.png"));
}

}  // namespace
}  // namespace varnek::documents
