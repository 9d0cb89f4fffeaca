// Reading symbols back with zxing's reader, for the tests of the encoder,
// the preview and the placed vector code.
#pragma once

#include "qr/QrMatrix.h"

#include <QByteArray>
#include <QImage>

#include <ZXing/ReadBarcode.h>

#include <string>

namespace mosvik::test {

// The matrix as black and white pixels, `scale` pixels a module.
inline QImage matrixImage(const qr::TQRMatrix& m, int scale = 4) {
    QImage image(m.side * scale, m.side * scale, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           m.IsBlack(y / scale, x / scale) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

inline ZXing::Result readQr(const QImage& picture) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    return ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                               ZXing::ImageFormat::Lum,
                                               static_cast<int>(gray.bytesPerLine())),
                              hints);
}

inline QByteArray decodedBytes(const ZXing::Result& r) {
    const auto& b = r.bytes();
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

// "L", "M", "Q" or "H".
inline std::string levelOf(const ZXing::Result& r) {
    const auto level = r.ecLevel();
    return std::string(level.begin(), level.end());
}

// The mode indicator of the first segment: the first four bits of the data
// codewords (1 numeric, 2 alphanumeric, 4 byte, 7 ECI).
inline int firstModeIndicator(const ZXing::Result& r) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const auto& raw = r.rawBytes();
#pragma GCC diagnostic pop
    return raw.empty() ? -1 : raw[0] >> 4;
}

} // namespace mosvik::test
