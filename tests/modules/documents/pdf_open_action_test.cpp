// The print-on-open action appended to a written label sheet: readers
// still see every page, and the newest catalog opens the action.

#include <gtest/gtest.h>

#include <regex>

#include "modules/documents/barcode_labels.h"
#include "modules/documents/pdf_open_action.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

namespace varnek::documents {
namespace {

// Builds a small label sheet, appends the print action to its bytes and checks the result both as
// a reader sees it and as raw text. The update has to leave the original bytes as an untouched
// prefix, so everything after that length can be examined on its own. The function accepts a
// finished PDF once: a second pass over its own result throws.
TEST(PdfOpenAction, TheNewestCatalogOpensThePrintScript) {
    const std::string original = barcode_labels_pdf({{"Bilezik", "ABC/013"}, {"Bilezik", "ABC/014"}});
    const std::string pdf = with_open_action_script(original, PRINT_ON_OPEN_SCRIPT);
    ASSERT_EQ(pdf.compare(0, original.size(), original), 0);  // an update appended, nothing rewritten

    const std::string path = varnek::test::make_temp_dir("open_action") + "/labels.pdf";
    varnek::test::write_file(path, pdf);
    EXPECT_EQ(varnek::test::pdf_info_field(path, "Pages"), "2");
    EXPECT_EQ(varnek::test::pdf_pages_text(path).size(), 2u);

    const std::string update = pdf.substr(original.size());
    std::smatch m;
    // Captures the action's object number, which is then used to find that object. Its script is a
    // PDF literal string, so the parentheses inside it appear with backslashes.
    ASSERT_TRUE(std::regex_search(update, m, std::regex(R"(/OpenAction (\d+) 0 R)")));
    const std::string action = m[1].str() + " 0 obj\n<< /S /JavaScript /JS (this.print\\({bUI:true,bSilent:false,"
                                            "bShrinkToFit:true}\\);) >>";
    EXPECT_NE(update.find(action), std::string::npos) << update;
    // The appended trailer must point back to the earlier cross-reference table, through which
    // readers find the unchanged pages.
    EXPECT_TRUE(std::regex_search(update, std::regex(R"(/Prev \d+)")));
}

TEST(PdfOpenAction, BytesWithoutATrailerAreRefused) {
    EXPECT_THROW(with_open_action_script("%PDF-1.4\n1 0 obj << >> endobj\n", PRINT_ON_OPEN_SCRIPT), PdfError);
    const std::string once = with_open_action_script(barcode_labels_pdf({{"A", "A1"}}), PRINT_ON_OPEN_SCRIPT);
    EXPECT_THROW(with_open_action_script(once, PRINT_ON_OPEN_SCRIPT), PdfError);
}

}  // namespace
}  // namespace varnek::documents
