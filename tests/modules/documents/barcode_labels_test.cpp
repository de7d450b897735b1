// Code 128 symbols and the 40 x 25 mm label page: what the file holds
// (pdfinfo, pdftotext) and what a scanner reads from a 600 dpi rendering.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "modules/documents/barcode_labels.h"
#include "modules/documents/code128.h"
#include "modules/stock/stock_module.h"
#include "support/barcode_tools.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

namespace varnek::documents {
namespace {

using varnek::test::decode_symbols;
using varnek::test::render_pdf_pages;

// The words of a page's text, in reading order.
std::vector<std::string> words_of(const std::string& page) {
    std::vector<std::string> out;
    std::string word;
    for (char c : page + " ") {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// The pattern drawn into an image, 3 pixels a module, with quiet zones.
QImage pattern_image(const Code128Pattern& pattern) {
    constexpr int px = 3, quiet = 30, height = 90;
    QImage image(pattern.modules * px + 2 * quiet, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (const Code128Bar& bar : pattern.bars) p.fillRect(quiet + bar.start * px, 0, bar.width * px, height, Qt::black);
    return image;
}

TEST(Code128, PatternsDecodeToTheirText) {
    // Letters, digit runs (code set C), mixed case and a series number.
    for (const std::string code : {"SYS-AB12CD34", "12345678", "8690000123456", "Bilezik-22", "ABC/013", "a"}) {
        SCOPED_TRACE(code);
        const Code128Pattern pattern = encode_code128(code);
        ASSERT_FALSE(pattern.bars.empty());
        // Every bar lies inside the symbol, which ends with the stop bar.
        const Code128Bar& last = pattern.bars.back();
        EXPECT_EQ(last.start + last.width, pattern.modules);
        EXPECT_EQ(decode_symbols(pattern_image(pattern), true), std::vector<std::string>{"CODE-128:" + code});
    }
}

TEST(Code128, RefusesTextsItCannotCarry) {
    EXPECT_THROW(encode_code128(""), BarcodeError);
    EXPECT_THROW(encode_code128("K\xC5\x9F" "22"), BarcodeError);  // "ş" is outside Latin-1
    EXPECT_THROW(write_barcode_labels(::testing::TempDir() + "/none.pdf", {{"VARNEK", ""}}), BarcodeError);
    EXPECT_FALSE(std::filesystem::exists(::testing::TempDir() + "/none.pdf"));
}

TEST(Code128, WidthCountsModulesAndBothQuietZones) {
    const Code128Pattern pattern = encode_code128("ABC");
    EXPECT_DOUBLE_EQ(code128_width_mm(pattern, 0.22), pattern.modules * 0.22 + 12.7);
}

TEST(LabelFacilitiesOfThisBuild, CanvasWithCode128) {
    const stock::LabelFacilities f = stock::probe_label_facilities();
    EXPECT_TRUE(f.page_canvas && f.millimetre_measures && f.code128_drawing);
    EXPECT_TRUE(HAS_PDF_CANVAS);
    EXPECT_EQ(probe_pdf_canvas(), f.page_canvas && f.millimetre_measures && f.code128_drawing);
}

// The extent of dark pixels of an image region, in pixels.
struct Extent {
    int left = -1, right = -1;
    bool any() const { return left >= 0; }
};
Extent dark_columns(const QImage& image, int top, int bottom) {
    Extent e;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (e.left < 0 || x < e.left) e.left = x;
                if (x > e.right) e.right = x;
            }
    return e;
}

class LabelPdf : public ::testing::Test {
protected:
    std::string path = ::testing::TempDir() + "/labels_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pdf";
    void TearDown() override { std::filesystem::remove(path); }
    static int px(double mm) { return static_cast<int>(mm * 600 / 25.4); }
};

TEST_F(LabelPdf, OnePageOfFortyByTwentyFiveMillimetresPerCodeInOrder) {
    const std::vector<std::string> codes = {"SYS-0A1B2C3D", "ABC/013", "8690000123456"};
    std::vector<BarcodeLabel> labels;
    for (const std::string& c : codes) labels.push_back({LABEL_SHOP_MARK, c});
    write_barcode_labels(path, labels);

    EXPECT_EQ(varnek::test::pdf_info_field(path, "Pages"), "3");
    // pdfinfo prints "113.386 x 70.8661 pts".
    const std::vector<std::string> size = words_of(varnek::test::pdf_info_field(path, "Page size"));
    ASSERT_EQ(size.size(), 4u);
    EXPECT_NEAR(*number::float_text(size[0]), 113.39, 0.005);
    EXPECT_NEAR(*number::float_text(size[2]), 70.87, 0.005);
    const std::vector<std::string> texts = varnek::test::pdf_pages_text(path);
    ASSERT_EQ(texts.size(), 3u);
    const std::vector<QImage> pages = render_pdf_pages(path, 600);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        // The header above the code, nothing else on the page.
        const std::vector<std::string> words = words_of(texts[i]);
        EXPECT_EQ(words, (std::vector<std::string>{"VARNEK", codes[i]}));
        const QImage& page = pages[i];
        EXPECT_EQ(decode_symbols(page, true), std::vector<std::string>{"CODE-128:" + codes[i]});

        // Bars from 9 to 17 mm below the top edge, blank just above and
        // below; the bars centred with 0.22 mm modules.
        const Extent bars = dark_columns(page, px(9.3), px(16.7));
        ASSERT_TRUE(bars.any());
        const double bars_mm = encode_code128(codes[i]).modules * 0.22;
        EXPECT_NEAR((bars.right + 1 - bars.left) * 25.4 / 600, bars_mm, 0.1);
        EXPECT_NEAR((bars.left + bars.right + 1) / 2.0 * 25.4 / 600, 20.0, 0.1);
        const Extent above = dark_columns(page, px(8.7), px(8.8));
        const Extent below = dark_columns(page, px(17.2), px(17.3));
        EXPECT_FALSE(above.any());
        EXPECT_FALSE(below.any());
    }
}

TEST_F(LabelPdf, LongCodesRunPastTheEdgesUnscaled) {
    const std::string code = "LONGCODE-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    ASSERT_GT(code128_width_mm(encode_code128(code), 0.22), 40.0);
    write_barcode_labels(path, {{"Bilezik", code}});
    const std::vector<QImage> pages = render_pdf_pages(path, 600);
    ASSERT_EQ(pages.size(), 1u);
    const Extent bars = dark_columns(pages[0], px(9.3), px(16.7));
    // Within a space's width (at most four modules) of either edge.
    EXPECT_LE(bars.left, px(0.9));
    EXPECT_GE(bars.right, pages[0].width() - px(0.9));
    EXPECT_EQ(words_of(varnek::test::pdf_pages_text(path).at(0)).front(), "Bilezik");
}

TEST_F(LabelPdf, BytesAreTheSameDocument) {
    const std::string bytes = barcode_labels_pdf({{"VARNEK", "A1"}, {"VARNEK", "B2"}});
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    varnek::test::write_file(path, bytes);
    EXPECT_EQ(varnek::test::pdf_info_field(path, "Pages"), "2");
}

}  // namespace
}  // namespace varnek::documents
