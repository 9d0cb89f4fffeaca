// Reading codes back: codes made with ZXing's writer at each level and
// drawn as pictures, a picture without a code, a 1D barcode, a single
// pixel, and the byte-order mark of non-Latin text.
#include "qr/QrDecode.h"

#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <gtest/gtest.h>

namespace mosvik::qr {
namespace {

// ZXing's writer takes levels 0..8; 1, 3, 5 and 7 give L, M, Q and H.
QImage codeImage(const std::string& text, int level, int scale = 4,
                 ZXing::BarcodeFormat format = ZXing::BarcodeFormat::QRCode) {
    ZXing::MultiFormatWriter writer(format);
    if (format == ZXing::BarcodeFormat::QRCode)
        writer.setEccLevel(2 * level + 1).setMargin(4).setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix m = writer.encode(QString::fromStdString(text).toStdWString(), 0,
                                             format == ZXing::BarcodeFormat::QRCode ? 0 : 60);
    QImage image(m.width() * scale, m.height() * scale, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, m.get(x / scale, y / scale) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// The code somewhere on a busier picture, as a screen region would hold it.
QImage onScreen(const QImage& code) {
    QImage screen(code.width() + 120, code.height() + 80, QImage::Format_ARGB32);
    screen.fill(QColor(236, 233, 216));
    QPainter p(&screen);
    p.fillRect(0, 0, screen.width(), 20, QColor(10, 36, 106));
    p.drawImage(60, 40, code);
    return screen;
}

TEST(QrDecodeTest, EveryLevelReadsBackWithItsText) {
    for (int level = 0; level < 4; ++level) {
        const auto code = DecodeQrImage(onScreen(codeImage("by ormel", level)));
        ASSERT_TRUE(code) << level;
        EXPECT_EQ(code->Text, QStringLiteral("by ormel"));
        EXPECT_EQ(code->Level, level);
    }
}

TEST(QrDecodeTest, LongerTextsAndLineBreaks) {
    const std::string text = "BEGIN:VCARD\r\nFN:Li Lei\r\nTEL;CELL:12345\r\nEND:VCARD\r\n";
    const auto code = DecodeQrImage(onScreen(codeImage(text, 3, 3)));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->Text, QString::fromStdString(text));
    EXPECT_EQ(code->Level, 3);
}

TEST(QrDecodeTest, NoCodeBarcodeAndOnePixelGiveNothing) {
    QImage blank(200, 150, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(DecodeQrImage(blank));
    EXPECT_FALSE(DecodeQrImage(codeImage("12345678", 0, 2, ZXing::BarcodeFormat::Code128)));
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(Qt::black);
    EXPECT_FALSE(DecodeQrImage(one));
    EXPECT_FALSE(DecodeQrImage(QImage()));
    // Half a code is no code.
    const QImage code = codeImage("by ormel", 1);
    EXPECT_FALSE(DecodeQrImage(code.copy(0, 0, code.width() / 2, code.height())));
}

TEST(QrDecodeTest, ByteOrderMarkIsDroppedOnlyInFront) {
    const QString bom(QChar(0xFEFF));
    EXPECT_EQ(WithoutByteOrderMark(bom + QStringLiteral("二维码")), QStringLiteral("二维码"));
    EXPECT_EQ(WithoutByteOrderMark(QStringLiteral("a") + bom), QStringLiteral("a") + bom);
    EXPECT_EQ(WithoutByteOrderMark(QString()), QString());
}

TEST(QrDecodeTest, LevelNames) {
    EXPECT_EQ(LevelOrdinal("L"), 0);
    EXPECT_EQ(LevelOrdinal("M"), 1);
    EXPECT_EQ(LevelOrdinal("Q"), 2);
    EXPECT_EQ(LevelOrdinal("H"), 3);
    EXPECT_EQ(LevelOrdinal(""), -1);
    EXPECT_EQ(LevelOrdinal("X"), -1);
}

} // namespace
} // namespace mosvik::qr
