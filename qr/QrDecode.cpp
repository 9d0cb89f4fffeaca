#include "QrDecode.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

namespace mosvik::qr {

std::optional<TDecodedCode> DecodeQrImage(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    // 32-bit pixels with the alpha byte ignored, as the bitmap's colour
    // channels alone make the luminance.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ZXing::ImageFormat::BGRX
                                                                      : ZXing::ImageFormat::XRGB;
    const ZXing::ImageView view(rgb.constBits(), rgb.width(), rgb.height(), format,
                                static_cast<int>(rgb.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode)
        .setBinarizer(ZXing::Binarizer::LocalAverage)
        .setTryHarder(false)
        .setTryRotate(false)
        .setTryDownscale(false)
        .setIsPure(false);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    TDecodedCode code;
    // The wide-string text() and ecLevel(): ZX_USE_UTF8 changes their return
    // types, and every file of a program must see them alike, so this one
    // leaves the macro unset as the others do.
    code.Text = QString::fromStdWString(result.text());
    code.Level = LevelOrdinal(QString::fromStdWString(result.ecLevel()));
    return code;
}

int LevelOrdinal(const QString& name) {
    static const QString names = QStringLiteral("LMQH");
    if (name.size() != 1)
        return -1;
    return static_cast<int>(names.indexOf(name[0]));
}

QString WithoutByteOrderMark(const QString& text) {
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

} // namespace mosvik::qr
