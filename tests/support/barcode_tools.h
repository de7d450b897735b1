#pragma once
// Reading back drawn barcodes: PDF pages rendered with pdftoppm and the
// symbols on an image decoded with zbarimg.

#include <QImage>
#include <string>
#include <vector>

namespace varnek::test {

// Every page of a PDF file as an image at `dpi` dots per inch.
std::vector<QImage> render_pdf_pages(const std::string& path, int dpi = 600);
// The texts of the symbols zbarimg finds on the image, in its order
// ("<symbology>:<text>" when `with_type`).
std::vector<std::string> decode_symbols(const QImage& image, bool with_type = false);

}  // namespace varnek::test
