#pragma once
// Code 128 symbols as bars measured in modules (libzint chooses the code
// sets), and their drawing as filled rectangles on a PDF page, so labels
// stay vectors at any printer resolution.

#include <stdexcept>
#include <string>
#include <vector>

namespace varnek::documents {

class PdfDocument;

// A text that Code 128 cannot carry (empty, too long, or a character
// outside Latin-1).
class BarcodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Code128Bar {
    int start = 0;  // in modules from the first bar
    int width = 0;  // in modules
};

// The bars of one symbol, start and stop patterns included, without quiet
// zones; `modules` is the symbol's width from its first bar to its last.
struct Code128Pattern {
    std::vector<Code128Bar> bars;
    int modules = 0;
};

// Throws BarcodeError with the encoder's reason.
Code128Pattern encode_code128(const std::string& text);

// Whether this build draws Code 128 (it links libzint, so it does).
bool code128_drawing_available();

// A quarter inch on each side, the blank margin scanners need.
inline constexpr double CODE128_QUIET_ZONE_MM = 6.35;

// The symbol's width with both quiet zones, in millimetres.
double code128_width_mm(const Code128Pattern& pattern, double module_mm,
                        double quiet_zone_mm = CODE128_QUIET_ZONE_MM);

// Draws the symbol on the document's current page: `left_mm` is the left
// edge of the left quiet zone, `top_mm` the top of the bars (page
// coordinates from the top-left corner), in black. Nothing is scaled: bars of a long code may run past
// the page. Returns the symbol's width with its quiet zones.
double draw_code128(PdfDocument& doc, const std::string& text, double left_mm, double top_mm, double module_mm,
                    double height_mm, double quiet_zone_mm = CODE128_QUIET_ZONE_MM);

}  // namespace varnek::documents
