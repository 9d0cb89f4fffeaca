// Reading one QR code from a picture with ZXing's QR reader: the picture's
// luminance binarised with the hybrid (local average) binarizer, no other
// hints (no try-harder, no pure-code assumption, no character set), only QR
// codes looked for.
//
// Threads: a plain function; any thread.
#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace mosvik::qr {

struct TDecodedCode {
    QString Text;   // as the reader returns it
    int Level = -1; // 0..3 for L, M, Q, H; -1 when the reader gave none
};

// The code in the picture, or nothing when none is found or it cannot be
// decoded.
std::optional<TDecodedCode> DecodeQrImage(const QImage& image);

// The level ordinal of a level name ("L", "M", "Q", "H"); -1 otherwise.
int LevelOrdinal(const QString& name);

// The text without a leading U+FEFF: the reader keeps the UTF-8 byte-order
// mark that this tool's own codes carry before non-Latin text, and putting
// it back into the free text would only stack a second one on re-encoding.
QString WithoutByteOrderMark(const QString& text);

} // namespace mosvik::qr
