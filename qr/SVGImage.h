// TSVGImage: the small SVG document through which a QR code reaches the
// host's SVG import, built line by line; QRCodeToSVG fills one from a
// module matrix (one 5 × 5 square per dark module, in a group turned by 90
// degrees, so the code stands upright at negative x, outside the view box).
//
// The texts are fixed to the byte: lines end in CR LF, numbers are written
// as whole numbers, and the file is plain ASCII without a byte-order mark.
//
// Threads: a plain object.
#pragma once

#include "QrMatrix.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace mosvik::qr {

// A colour as four components 0..1.
struct TSVGColor {
    double R = 0, G = 0, B = 0, A = 0;
    // From a packed 0xAARRGGBB value.
    static TSVGColor FromARGB(uint32_t argb);
};

class TSVGImage {
public:
    void AddHeader();
    void AddTag(int displaysizeX, int displaysizeY, int viewboxSizeX, int viewboxSizeY,
                const TSVGColor& background, const TSVGColor& fill);
    void AddRec(int posX, int posY, int width, int height);
    void AddEnd();
    // Every line followed by CR LF.
    QString Content() const;
    // Creates or replaces the file; throws std::runtime_error naming the
    // file when it cannot be written.
    void SaveToFile(const QString& AFileName) const;

    // "255,255,255" and the style attribute's text of a colour.
    static QString ColorText(const TSVGColor& c);
    static QString StyleText(const TSVGColor& c);

private:
    QStringList fContent;
};

std::unique_ptr<TSVGImage> QRCodeToSVG(const TQRMatrix& matrix);

} // namespace mosvik::qr
