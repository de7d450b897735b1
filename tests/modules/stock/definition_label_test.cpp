// The label of one gold definition: the page, the texts as printed and
// the symbol a scanner reads.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/number_text.h"
#include "core/text.h"
#include "modules/documents/code128.h"
#include "modules/stock/definition_label.h"
#include "support/barcode_tools.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

namespace varnek::stock {
namespace {

// Checks the small text rules behind a label first, then writes whole labels to a temporary folder
// and reads them back. The finished PDF is examined from outside through its page data, its
// extracted text and a rendered image whose symbol is decoded, so a label that merely looks right
// does not pass. A last case makes sure that a code the symbol cannot carry leaves no file behind.
TEST(DefinitionLabel, CodesAndNamesFollowTheDefinition) {
    const QDateTime at(QDate(2026, 12, 19), QTime(14, 5, 42));
    // Without a code of its own, the definition gets up to three upper-case letters of its name,
    // then minutes and seconds: 14:05:42 gives 0542, and the hour plays no part. A name of two
    // letters gives a shorter code.
    EXPECT_EQ(definition_barcode_value("", "Bilezik", at), "BIL0542");
    EXPECT_EQ(definition_barcode_value("", "çe", at), "ÇE0542");
    EXPECT_EQ(definition_barcode_value("BLZ-22", "Bilezik", at), "BLZ-22");
    EXPECT_EQ(safe_file_name("etiket_Bilezik 22_BIL0542.pdf"), "etiket_Bilezik_22_BIL0542.pdf");
    // Each forbidden character becomes one underscore and runs are not merged: the seven after c,
    // the tab included, give seven. Dots stay.
    EXPECT_EQ(safe_file_name("etiket_../a\\b:c*?\"<>|\t.pdf"), "etiket_.._a_b_c_______.pdf");
    EXPECT_EQ(short_label_name("Bilezik 22 A"), "Bilezik 22 A");       // 12: whole
    EXPECT_EQ(short_label_name("Bilezik 22 Ay"), "Bilezik 22 A..");    // 13: cut
    // The limit counts characters, not bytes, so the two-byte letters do not shorten the name and
    // İ, the thirteenth, is dropped whole.
    EXPECT_EQ(short_label_name("Çeyrek Altınİ"), "Çeyrek Altın..");
    // The replaced letters ş, ğ, ı and their capitals lie outside Latin-1, while ç, ö and ü are in
    // it and stay.
    EXPECT_EQ(plain_label_letters("ŞIĞ Kuyumculuk ığİş ÇÖÜçöü"), "SIG Kuyumculuk igIs ÇÖÜçöü");
}

TEST(DefinitionLabel, OnePageWhoseSymbolReadsTheCode) {
    const std::string path = varnek::test::make_temp_dir("definition_label") + "/etiket.pdf";
    write_definition_label(path, {"Işık Kuyumculuk", "Bilezik 22 Ayar", "22 Ayar", "2,500", "5.25 gr", "BIL0542"});
    EXPECT_EQ(varnek::test::pdf_info_field(path, "Pages"), "1");
    // pdfinfo prints "113.386 x 70.8661 pts".
    const std::vector<std::string> size = text::split(varnek::test::pdf_info_field(path, "Page size"), ' ');
    // The page size is split at spaces into width, x, height and unit, so three parts must exist
    // before indexes 0 and 2 are read. The expected sizes equal 40 by 25 mm at 72 points to the
    // inch.
    ASSERT_GE(size.size(), 3u);
    EXPECT_NEAR(*number::float_text(size[0]), 113.39, 0.005);
    EXPECT_NEAR(*number::float_text(size[2]), 70.87, 0.005);
    const auto pages = varnek::test::pdf_pages_text(path);
    ASSERT_EQ(pages.size(), 1u);
    // The shop name appears in plain letters and the product name cut to twelve characters; the
    // other texts must come out as given.
    for (const char* shown : {"Isik Kuyumculuk", "Bilezik 22 A..", "22 Ayar", "2,500", "5.25 gr", "BIL0542"})
        EXPECT_NE(pages[0].find(shown), std::string::npos) << shown << " in\n" << pages[0];
    const auto images = varnek::test::render_pdf_pages(path);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(varnek::test::decode_symbols(images[0]), std::vector<std::string>{"BIL0542"});
}

TEST(DefinitionLabel, ACodeCode128CannotCarryWritesNoFile) {
    const std::string path = varnek::test::make_temp_dir("definition_label") + "/etiket.pdf";
    // Cyrillic letters have no place in Code 128. Besides the exception, the path must stay empty,
    // so not even a partial label is left to print.
    EXPECT_THROW(write_definition_label(path, {"Dükkan", "Yüzük", "14", "1", "1.00 gr", "ЖЖЖ"}),
                 documents::BarcodeError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace varnek::stock
