#include "QrEncoder.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <stdexcept>
#include <string>

namespace mosvik::qr {

namespace {

bool isAlphanumeric(QChar c) {
    static const QString extra = QStringLiteral(" $%*+-./:");
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || extra.contains(c);
}

} // namespace

TQRMode TQREncoder::ModeOf(const QString& text) {
    // Each test asks for at least one character, so an empty text is bytes.
    if (text.isEmpty())
        return TQRMode::Byte;
    bool numeric = true, alphanumeric = true;
    for (QChar c : text) {
        numeric = numeric && c.unicode() >= '0' && c.unicode() <= '9';
        alphanumeric = alphanumeric && isAlphanumeric(c);
    }
    return numeric ? TQRMode::Numeric : alphanumeric ? TQRMode::Alphanumeric : TQRMode::Byte;
}

QByteArray TQREncoder::SegmentBytes(const QString& text) {
    bool latin1 = !text.isEmpty();
    for (QChar c : text)
        latin1 = latin1 && c.unicode() <= 0xFF;
    if (latin1)
        return text.toLatin1();
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TQREncoder::SetData(const QString& text) {
    if (updating_ > 0) {
        data_ = text;
        return;
    }
    if (text == data_)
        return;
    data_ = text;
    Update();
}

void TQREncoder::SetLevel(int level) {
    if (updating_ > 0) {
        level_ = level;
        return;
    }
    if (level == level_)
        return;
    level_ = level;
    Update();
}

void TQREncoder::SetVersion(int version) {
    version_ = version;
}

void TQREncoder::EndUpdate(bool encode) {
    if (updating_ > 0)
        --updating_;
    if (updating_ == 0 && encode)
        Update();
}

void TQREncoder::Update() {
    // zxing's writer chooses the mode from the characters it is given and,
    // with no character set named, carries each character below U+0100 as
    // that byte without an ECI: so the bytes go in as such characters.
    const QByteArray bytes = SegmentBytes(data_);
    std::wstring contents;
    if (ModeOf(data_) == TQRMode::Byte) {
        for (char b : bytes)
            contents.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
    } else {
        contents = data_.toStdWString();
    }
    ZXing::BitMatrix bits;
    try {
        // The writer's scale 0..8 takes L, M, Q, H at 0, 4, 6, 8 (or 2, 4, 6, 8).
        bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                   .setEncoding(ZXing::CharacterSet::Unknown)
                   .setEccLevel(level_ * 2 + 2)
                   .setMargin(QuietZone)
                   .encode(contents, 0, 0);
    } catch (const std::invalid_argument&) {
        throw std::runtime_error("Trying to store too many bytes");
    }
    TQRMatrix m;
    m.side = bits.width();
    m.dark.resize(static_cast<size_t>(m.side) * static_cast<size_t>(m.side));
    for (int r = 0; r < m.side; ++r)
        for (int c = 0; c < m.side; ++c)
            m.dark[static_cast<size_t>(r) * static_cast<size_t>(m.side) + static_cast<size_t>(c)] =
                bits.get(c, r);
    matrix_ = std::move(m);
}

} // namespace mosvik::qr
