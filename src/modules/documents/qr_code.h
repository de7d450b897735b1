#pragma once
// QR codes drawn into an image: black modules on white, the smallest
// version that holds the text. Behind an interface so that a screen can be
// tested without an encoder; the program always has the libqrencode one.

#include <QImage>
#include <optional>
#include <string>

namespace varnek::documents {

class QrEncoder {
public:
    virtual ~QrEncoder() = default;
    // The code of `text` alone, or none when it cannot be encoded.
    virtual std::optional<QImage> encode(const std::string& text) const = 0;
};

// Error correction level M, `module_pixels` per module, a quiet zone of
// `quiet_modules` on every side; the image is Format_RGBA8888.
class LibQrEncoder : public QrEncoder {
public:
    explicit LibQrEncoder(int module_pixels = 6, int quiet_modules = 2)
        : module_pixels_(module_pixels), quiet_modules_(quiet_modules) {}
    std::optional<QImage> encode(const std::string& text) const override;

private:
    int module_pixels_;
    int quiet_modules_;
};

// The program's encoder.
const QrEncoder* default_qr_encoder();

}  // namespace varnek::documents
