/*
 * Turns a text into a picture of its QR code: libqrencode computes a square grid of modules, then
 * the loops paint the dark ones as pixel blocks onto a white image, shifted inward by the quiet
 * zone.
 */
#include "modules/documents/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace varnek::documents {

std::optional<QImage> LibQrEncoder::encode(const std::string& text) const {
    if (text.empty()) return std::nullopt;
    // Version 0: the smallest that holds the data, as 8-bit data so the
    // text goes in unchanged.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return std::nullopt;
    const int modules = code->width;
    // The quiet zone counts on both sides: 21 modules with the default sizes give (21 + 2 * 2) * 6
    // = 150 pixels.
    const int side = (modules + 2 * quiet_modules_) * module_pixels_;
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    const QRgb black = qRgba(0, 0, 0, 255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit says dark or light; libqrencode uses the higher bits for other marks.
            if (!(code->data[y * modules + x] & 1)) continue;
            const int left = (x + quiet_modules_) * module_pixels_;
            const int top = (y + quiet_modules_) * module_pixels_;
            for (int dy = 0; dy < module_pixels_; ++dy)
                for (int dx = 0; dx < module_pixels_; ++dx) image.setPixel(left + dx, top + dy, black);
        }
    }
    return image;
}

const QrEncoder* default_qr_encoder() {
    static const LibQrEncoder encoder;
    return &encoder;
}

}  // namespace varnek::documents
