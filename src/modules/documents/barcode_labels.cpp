/*
 * Draws barcode labels, one page each, and delivers them as a file or as bytes. Both entry points
 * fill a fresh document through add_label and produce output only after the last label, so an
 * exception on the way ends the job before any output.
 */
#include "modules/documents/barcode_labels.h"

#include "modules/documents/code128.h"

namespace varnek::documents {

BarcodeLabelDocument::BarcodeLabelDocument() : PdfDocument(LABEL_WIDTH_MM, LABEL_HEIGHT_MM) {
    set_margins(0, 0, 0);
    set_auto_page_break(false, 0);
}

// Measures with the current font, so set_font must come first. The page counts from the top: a
// baseline 22 mm above the bottom becomes y = 3.
void BarcodeLabelDocument::centred_text(double baseline_from_bottom_mm, const std::string& line) {
    const double width = string_width(line);
    text((LABEL_WIDTH_MM - width) / 2, LABEL_HEIGHT_MM - baseline_from_bottom_mm, line);
}

void BarcodeLabelDocument::add_label(const BarcodeLabel& label) {
    // Encoded first, so that a code that cannot be drawn leaves no page.
    const Code128Pattern pattern = encode_code128(label.code);
    add_page();
    set_font("Helvetica", "B", LABEL_FONT_PT);
    centred_text(LABEL_HEADER_BASELINE_MM, label.header);
    // A symbol of 101 modules is 22.22 mm plus 12.7 mm of quiet zones, 34.92 mm in all, so its
    // left edge lies at 2.54 mm.
    const double symbol_width = code128_width_mm(pattern, LABEL_MODULE_MM);
    const double bars_top = LABEL_HEIGHT_MM - LABEL_BAR_BOTTOM_MM - LABEL_BAR_HEIGHT_MM;
    draw_code128(*this, label.code, (LABEL_WIDTH_MM - symbol_width) / 2, bars_top, LABEL_MODULE_MM,
                 LABEL_BAR_HEIGHT_MM);
    set_font("Helvetica", "", LABEL_FONT_PT);
    centred_text(LABEL_CODE_BASELINE_MM, label.code);
}

namespace {

void fill(BarcodeLabelDocument& doc, const std::vector<BarcodeLabel>& labels) {
    for (const BarcodeLabel& label : labels) doc.add_label(label);
}

}  // namespace

void write_barcode_labels(const std::string& path, const std::vector<BarcodeLabel>& labels) {
    BarcodeLabelDocument doc;
    fill(doc, labels);
    doc.output(path);
}

std::string barcode_labels_pdf(const std::vector<BarcodeLabel>& labels) {
    BarcodeLabelDocument doc;
    fill(doc, labels);
    return doc.output_bytes();
}

}  // namespace varnek::documents
