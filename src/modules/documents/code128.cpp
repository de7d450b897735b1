/*
 * Encodes a text with libzint into bars counted in whole modules and paints them as black
 * rectangles on a PDF page. Encoding knows nothing of millimetres; the module width and quiet
 * zones enter only in code128_width_mm and draw_code128, so one pattern fits any size.
 */
#include "modules/documents/code128.h"

#include <zint.h>

#include <QBrush>
#include <QPainter>
#include <QRectF>
#include <cmath>
#include <memory>

#include "modules/documents/pdf_document.h"

namespace varnek::documents {

namespace {

// Frees the symbol on every way out of encode_code128, the throws included.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

Code128Pattern encode_code128(const std::string& text) {
    if (text.empty()) throw BarcodeError("Barkod metni bo\xC5\x9F.");
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) throw BarcodeError("Barkod olu\xC5\x9Fturulamad\xC4\xB1.");
    symbol->symbology = BARCODE_CODE128;
    // UTF-8 in, Latin-1 in the symbol: what Code 128 scanners read back.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    // Margins are switched off so that positions count from the first bar; the quiet zones are
    // added later in millimetres.
    symbol->output_options |= BARCODE_NO_QUIET_ZONES;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<int>(text.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR) throw BarcodeError("Code 128: " + std::string(symbol->errtxt));
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        throw BarcodeError("Code 128: " + std::string(symbol->errtxt));

    // The vector output measures in its own units; one module is the
    // symbol's width in those units over its width in modules.
    const double unit = symbol->vector->width / symbol->width;
    Code128Pattern pattern;
    pattern.modules = symbol->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue;  // only foreground (or black) bars
        Code128Bar bar;
        // Rounding brings the floating-point measures back to whole modules: with a unit of 2, x =
        // 22 and width 4 give start 11 and width 2.
        bar.start = static_cast<int>(std::lround(r->x / unit));
        bar.width = static_cast<int>(std::lround(r->width / unit));
        if (bar.width > 0) pattern.bars.push_back(bar);
    }
    if (pattern.bars.empty()) throw BarcodeError("Barkod olu\xC5\x9Fturulamad\xC4\xB1.");
    return pattern;
}

bool code128_drawing_available() { return true; }

double code128_width_mm(const Code128Pattern& pattern, double module_mm, double quiet_zone_mm) {
    return pattern.modules * module_mm + 2 * quiet_zone_mm;
}

double draw_code128(PdfDocument& doc, const std::string& text, double left_mm, double top_mm, double module_mm,
                    double height_mm, double quiet_zone_mm) {
    const Code128Pattern pattern = encode_code128(text);
    QPainter& painter = doc.painter();
    const double k = doc.dots_per_mm();
    // Saved and restored so that the pen and brush set here do not carry over into what the
    // document draws next.
    painter.save();
    // An outline would widen the bars and narrow the gaps that scanners measure.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::black));
    const double first = left_mm + quiet_zone_mm;
    for (const Code128Bar& bar : pattern.bars)
        painter.drawRect(QRectF((first + bar.start * module_mm) * k, top_mm * k, bar.width * module_mm * k,
                                height_mm * k));
    painter.restore();
    return code128_width_mm(pattern, module_mm, quiet_zone_mm);
}

}  // namespace varnek::documents
