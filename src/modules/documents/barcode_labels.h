#pragma once
// The barcode label page: 40 x 25 mm, one code per page. A bold header
// line on top (the shop's mark or the product name), the Code 128 symbol
// of the code in the middle and the code itself below it. Every label
// writer of the program draws this page.
//
// Measures in millimetres from the page's bottom-left corner, font sizes
// in points: header 6 pt bold centred on x = 20 with its baseline at
// y = 22; bars 8 mm high with their bottom at y = 8, modules 0.22 mm wide,
// the symbol (with its quarter-inch quiet zones) centred on the page; the
// code line 6 pt centred on x = 20 with its baseline at y = 4.

#include <string>
#include <vector>

#include "modules/documents/pdf_document.h"

namespace varnek::documents {

inline constexpr double LABEL_WIDTH_MM = 40.0;
inline constexpr double LABEL_HEIGHT_MM = 25.0;
inline constexpr double LABEL_MODULE_MM = 0.22;
inline constexpr double LABEL_BAR_HEIGHT_MM = 8.0;
inline constexpr double LABEL_BAR_BOTTOM_MM = 8.0;
inline constexpr double LABEL_HEADER_BASELINE_MM = 22.0;
inline constexpr double LABEL_CODE_BASELINE_MM = 4.0;
inline constexpr double LABEL_FONT_PT = 6.0;
// The header of the labels of newly created pieces.
inline constexpr const char* LABEL_SHOP_MARK = "VARNEK";

struct BarcodeLabel {
    std::string header;
    std::string code;
};

// A document of label pages.
class BarcodeLabelDocument : public PdfDocument {
public:
    BarcodeLabelDocument();
    // Draws one label on a page of its own. Throws BarcodeError when the
    // code cannot be a Code 128 symbol.
    void add_label(const BarcodeLabel& label);

private:
    void centred_text(double baseline_from_bottom_mm, const std::string& text);
};

// The labels, one page each in the given order, as a PDF file at `path`
// (BarcodeError for a code that cannot be drawn, PdfError for a file that
// cannot be written; nothing is written then).
void write_barcode_labels(const std::string& path, const std::vector<BarcodeLabel>& labels);
// The same document as bytes.
std::string barcode_labels_pdf(const std::vector<BarcodeLabel>& labels);

}  // namespace varnek::documents
