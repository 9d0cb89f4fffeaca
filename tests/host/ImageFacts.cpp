/*
 * Reads the layout facts of PNG, JPEG, GIF, BMP and PSD files straight from their bytes, and
 * decodes their pixels to ARGB32 for host tests. readImageFacts picks a parser by the file's
 * leading signature, and each parser walks that format's headers, chunks or segments through
 * Bytes. decodeImage reads those facts first to choose a decoder: Qt's reader for ordinary files,
 * the hand-written indexed-PSD unpacker, or Magick++ for other PSDs and for CMYK files when a CMYK
 * look is given. In that last case throughProfile maps the raw inks through the look.
 */
#include "ImageFacts.h"

#include <Magick++.h>

#include <QFile>
#include <QImageReader>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace mosvik::host::test {

namespace {

// A read-only view of the whole file. Every multi-byte read is built from u8, which gives 0 past
// the end, so on a short file the parsers leave fields zero or partly read instead of stopping.
class Bytes {
public:
    explicit Bytes(QByteArray data) : data_(std::move(data)) {}
    size_t size() const { return static_cast<size_t>(data_.size()); }
    // True when n bytes starting at `at` lie inside the data; at + n == size() still fits.
    bool has(size_t at, size_t n) const { return at + n <= size(); }
    uint32_t u8(size_t at) const { return has(at, 1) ? static_cast<uint8_t>(data_[int(at)]) : 0; }
    // Big-endian: the bytes 0x01 0x02 give 0x0102 = 258, while le16 on the same bytes gives
    // 0x0201.
    uint32_t be16(size_t at) const { return u8(at) << 8 | u8(at + 1); }
    uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
    uint32_t le16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t le32(size_t at) const { return le16(at) | le16(at + 2) << 16; }
    bool startsWith(const char* text) const { return data_.startsWith(text); }
    QByteArray mid(size_t at, size_t n) const { return data_.mid(int(at), int(n)); }

private:
    QByteArray data_;
};

// The chunks start after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the
// data and a 4-byte CRC. The loop ends when fewer than 8 bytes remain for the next length and
// type.
void readPng(const Bytes& b, ImageFacts& f) {
    f.format = "PNG";
    size_t at = 8;
    while (b.has(at, 8)) {
        const uint32_t length = b.be32(at);
        const QByteArray type = b.mid(at + 4, 4);
        const size_t data = at + 8;
        if (type == "IHDR") {
            f.width = int(b.be32(data));
            f.height = int(b.be32(data + 4));
            f.bits = int(b.u8(data + 8));
            // The colour type byte. Types 4 and 6 carry an alpha channel; any other value leaves
            // colour empty.
            switch (b.u8(data + 9)) {
            case 0:
                f.colour = "gray";
                break;
            case 2:
                f.colour = "rgb";
                break;
            case 3:
                f.colour = "palette";
                break;
            case 4:
                f.colour = "gray";
                f.alpha = true;
                break;
            case 6:
                f.colour = "rgb";
                f.alpha = true;
                break;
            }
        } else if (type == "PLTE") {
            // Three bytes per entry. The palette counts as gray only if every entry has equal red,
            // green and blue; an empty PLTE leaves it true.
            f.paletteSize = int(length / 3);
            f.grayPalette = true;
            for (uint32_t i = 0; i < length; i += 3)
                f.grayPalette = f.grayPalette && b.u8(data + i) == b.u8(data + i + 1) &&
                                b.u8(data + i) == b.u8(data + i + 2);
        } else if (type == "tRNS") {
            f.alpha = true;
        } else if (type == "pHYs" && b.u8(data + 8) == 1) {
            f.dpiX = b.be32(data) * 0.0254;
            f.dpiY = b.be32(data + 4) * 0.0254;
        }
        // Skips the data and the trailing 4-byte CRC.
        at = data + length + 4;
    }
}

// The segments start after the 2-byte start marker. Each is 0xff, a marker byte and a 2-byte
// length that counts itself but not the first two bytes, hence at + 2 + length. The walk stops at
// a byte that is not 0xff.
void readJpeg(const Bytes& b, ImageFacts& f) {
    f.format = "JPG";
    size_t at = 2;
    while (b.has(at, 4) && b.u8(at) == 0xff) {
        const uint32_t marker = b.u8(at + 1);
        const uint32_t length = b.be16(at + 2);
        const size_t data = at + 4;
        if (marker == 0xe0 && b.mid(data, 5) == QByteArray("JFIF", 5)) {
            const uint32_t unit = b.u8(data + 7);
            // Density unit 1 is per inch and 2 is per centimetre, scaled by 2.54 (28 becomes
            // 71.12). Unit 0 gives scale 0 and so dpi 0.
            const double scale = unit == 1 ? 1 : unit == 2 ? 2.54 : 0;
            f.dpiX = b.be16(data + 8) * scale;
            f.dpiY = b.be16(data + 10) * scale;
        } else if (marker == 0xe2 && b.mid(data, 12) == QByteArray("ICC_PROFILE", 12)) {
            f.iccProfile = true;
        } else if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
                   marker != 0xcc) {
            f.bits = int(b.u8(data));
            f.height = int(b.be16(data + 1));
            f.width = int(b.be16(data + 3));
            const uint32_t components = b.u8(data + 5);
            // Any count other than 1 or 3 is reported as cmyk.
            f.colour = components == 1 ? "gray" : components == 3 ? "rgb" : "cmyk";
            // Returns at the first frame header, so segments after it are not examined.
            return;
        }
        at = at + 2 + length;
    }
}

// The screen width and height follow the 6-byte signature. The packed byte's top bit marks a
// global table of 2^(N+1) entries, where N is its low three bits: N = 7 gives bits 8 and 256
// entries.
void readGif(const Bytes& b, ImageFacts& f) {
    f.format = "GIF";
    f.colour = "palette";
    f.width = int(b.le16(6));
    f.height = int(b.le16(8));
    const uint32_t packed = b.u8(10);
    size_t at = 13;
    if (packed & 0x80) {
        f.bits = int(packed & 7) + 1;
        f.paletteSize = 1 << f.bits;
        f.grayPalette = true;
        for (int i = 0; i < f.paletteSize; ++i) {
            const size_t e = at + size_t(i) * 3;
            f.grayPalette = f.grayPalette && b.u8(e) == b.u8(e + 1) && b.u8(e) == b.u8(e + 2);
        }
        at += size_t(f.paletteSize) * 3;
    }
    // Walks extension blocks (introducer 0x21) up to the first byte that is not one. In a graphic
    // control extension (label 0xf9), bit 0 of the byte at at + 3 marks a transparent colour
    // index.
    while (b.has(at, 3) && b.u8(at) == 0x21) {
        if (b.u8(at + 1) == 0xf9 && (b.u8(at + 3) & 1))
            f.alpha = true;
        // Steps past the introducer and the label, then past the sub-blocks, each prefixed with
        // its length, up to a zero-length terminator; ++at passes that terminator.
        at += 2;
        while (b.has(at, 1) && b.u8(at) != 0)
            at += b.u8(at) + 1;
        ++at;
    }
}

// Fixed offsets after the 14-byte file header: width, height, bit count, compression and pixels
// per metre (converted to dpi like PNG).
void readBmp(const Bytes& b, ImageFacts& f) {
    f.format = "BMP";
    f.width = int(b.le32(18));
    // A negative height marks top-down rows, so only its magnitude is kept.
    f.height = std::abs(int32_t(b.le32(22)));
    f.bits = int(b.le16(28));
    f.compression = int(b.le32(30));
    f.dpiX = b.le32(38) * 0.0254;
    f.dpiY = b.le32(42) * 0.0254;
    f.colour = f.bits <= 8 ? "palette" : "rgb";
    if (f.bits <= 8) {
        const uint32_t used = b.le32(46);
        // A colours-used value of 0 means a full table of 2^bits: 4 bits give 16 entries.
        f.paletteSize = int(used ? used : 1u << f.bits);
        // The palette follows the file header and the info header, whose size is its own first
        // field. Entries are 4 bytes (blue, green, red, spare), and only the first three are
        // compared.
        const size_t at = 14 + b.le32(14);
        f.grayPalette = true;
        for (int i = 0; i < f.paletteSize; ++i) {
            const size_t e = at + size_t(i) * 4;
            f.grayPalette = f.grayPalette && b.u8(e) == b.u8(e + 1) && b.u8(e) == b.u8(e + 2);
        }
    }
}

void readPsd(const Bytes& b, ImageFacts& f) {
    f.format = "PSD";
    const uint32_t channels = b.be16(12);
    f.height = int(b.be32(14));
    f.width = int(b.be32(18));
    f.bits = int(b.be16(22));
    const uint32_t mode = b.be16(24);
    // base is the number of channels the colour mode needs, and any channels beyond it count as
    // alpha: RGB with 4 channels has alpha. An unknown mode keeps base 3.
    uint32_t base = 3;
    switch (mode) {
    case 0:
        f.colour = "bitmap";
        base = 1;
        break;
    case 1:
        f.colour = "gray";
        base = 1;
        break;
    case 2:
        f.colour = "palette";
        base = 1;
        break;
    case 3:
        f.colour = "rgb";
        break;
    case 4:
        f.colour = "cmyk";
        base = 4;
        break;
    default:
        f.colour = "mode " + std::to_string(mode);
    }
    f.alpha = channels > base;
    size_t at = 26;
    // Each section starts with a 4-byte length that does not count itself.
    at += 4 + b.be32(at); // colour mode data
    const size_t resourcesEnd = at + 4 + b.be32(at);
    at += 4;
    // Each resource is "8BIM", a 2-byte id, a length-prefixed name padded to even, a 4-byte size
    // and data padded to even.
    while (at + 12 <= resourcesEnd && b.mid(at, 4) == "8BIM") {
        const uint32_t id = b.be16(at + 4);
        // The length byte plus the name, rounded up to even: an empty name takes 2 bytes and "ab"
        // takes 4.
        size_t name = b.u8(at + 6) + 1;
        name += name % 2;
        const size_t sizeAt = at + 6 + name;
        const uint32_t size = b.be32(sizeAt);
        const size_t data = sizeAt + 4;
        if (id == 0x03ed) {
            // Stored as 16.16 fixed point, so 72 dpi is 4718592. The vertical value is 8 bytes on,
            // past the fields between.
            f.dpiX = b.be32(data) / 65536.0;
            f.dpiY = b.be32(data + 8) / 65536.0;
        }
        f.iccProfile = f.iccProfile || id == 0x040f;
        at = data + size + size % 2;
    }
    // Jumps to the layer and mask section wherever the resource walk stopped.
    at = resourcesEnd;
    // The section length, then the layer info length, then a signed 16-bit layer count, which may
    // be stored negative, so its magnitude is taken.
    if (b.be32(at) > 0 && b.be32(at + 4) > 0)
        f.layers = std::abs(int16_t(b.be16(at + 8)));
}

// Magick++ 6.9 reads no indexed PSD, so its composite is unpacked here:
// the colour table (256 reds, greens, blues), then the index plane, raw or
// PackBits by rows.
QImage decodeIndexedPsd(const Bytes& b) {
    const int height = int(b.be32(14));
    const int width = int(b.be32(18));
    size_t at = 26;
    // For this mode the colour mode data is the 768-byte table, and it starts after the section's
    // 4-byte length.
    const size_t table = at + 4;
    at += 4 + b.be32(at);
    at += 4 + b.be32(at); // resources
    at += 4 + b.be32(at); // layers and masks
    // 0 means raw indexes; any other value is read as PackBits.
    const uint32_t compression = b.be16(at);
    at += 2;
    std::vector<uint8_t> plane;
    if (compression == 0) {
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            plane.push_back(uint8_t(b.u8(at + i)));
    } else {
        // The PackBits data follows a table of 2-byte compressed byte counts, one per row.
        size_t data = at + size_t(height) * 2;
        for (int y = 0; y < height; ++y) {
            const size_t end = data + b.be16(at + size_t(y) * 2);
            while (data < end) {
                // A header n from 0 to 127 copies n + 1 literal bytes. From -1 to -127 it repeats
                // the next byte 1 - n times, so -3 gives 4 copies. -128 is skipped.
                const int n = int8_t(b.u8(data++));
                if (n >= 0) {
                    for (int i = 0; i <= n; ++i)
                        plane.push_back(uint8_t(b.u8(data++)));
                } else if (n != -128) {
                    const uint8_t v = uint8_t(b.u8(data++));
                    plane.insert(plane.end(), size_t(1 - n), v);
                }
            }
        }
    }
    QImage out(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            // Pixels beyond a short plane use index 0.
            const uint32_t v = i < plane.size() ? plane[i] : 0;
            out.setPixel(
                x, y,
                qRgb(int(b.u8(table + v)), int(b.u8(table + 256 + v)), int(b.u8(table + 512 + v))));
        }
    return out;
}

// Magick keeps CMYK as inks (black in the index channel, 0 no ink), JPG's
// inverted values already turned round.
QImage throughProfile(Magick::Image& image, CmykLook cmykLook) {
    const int width = int(image.columns());
    const int height = int(image.rows());
    const Magick::PixelPacket* p = image.getConstPixels(0, 0, size_t(width), size_t(height));
    const Magick::IndexPacket* k = image.getConstIndexes();
    QImage out(width, height, QImage::Format_ARGB32);
    // Without pixels or without the index channel that holds black, the result is a null image.
    if (!p || !k)
        return QImage();
    const bool matte = image.matte();
    // Maps a 16-bit quantum to percent: 65535 gives 100.
    auto percent = [](Magick::Quantum q) {
        return q * 100.0 / 65535;
    };
    // Keyed by the four inks, so cmykLook runs once per distinct colour.
    std::map<std::array<Magick::Quantum, 4>, QRgb> looks; // drawings have few colours
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++p, ++k) {
            const std::array<Magick::Quantum, 4> ink{p->red, p->green, p->blue, *k};
            auto at = looks.find(ink);
            if (at == looks.end())
                at = looks
                         .emplace(ink, cmykLook(percent(ink[0]), percent(ink[1]), percent(ink[2]),
                                                percent(ink[3])))
                         .first;
            // Magick's opacity 0 is opaque, and dividing by 257 maps 16 bits to 8: opacity 65535
            // gives alpha 0.
            const int alpha = matte ? 255 - p->opacity / 257 : 255;
            // Keeps the look's RGB and replaces its alpha.
            out.setPixel(x, y, (at->second & 0xffffff) | uint32_t(alpha) << 24);
        }
    return out;
}

} // namespace

// A file that cannot be opened or has no known signature gives default facts with an empty format.
ImageFacts readImageFacts(const QString& path) {
    QFile file(path);
    ImageFacts f;
    if (!file.open(QIODevice::ReadOnly))
        return f;
    const Bytes b(file.readAll());
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        readPng(b, f);
    else if (b.startsWith("\xff\xd8"))
        readJpeg(b, f);
    else if (b.startsWith("GIF8"))
        readGif(b, f);
    else if (b.startsWith("BM"))
        readBmp(b, f);
    else if (b.startsWith("8BPS"))
        readPsd(b, f);
    return f;
}

QImage decodeImage(const QString& path) {
    return decodeImage(path, nullptr);
}

QImage decodeImage(const QString& path, CmykLook cmykLook) {
    const ImageFacts facts = readImageFacts(path);
    // Inks are used only when a look is given and the bytes were parsed as CMYK.
    const bool inks = cmykLook && facts.colour == "cmyk";
    if (facts.format != "PSD" && !inks) {
        QImageReader reader(path);
        return reader.read().convertToFormat(QImage::Format_ARGB32);
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const Bytes b(file.readAll());
        // Colour mode 2 (palette, as in readPsd) is decoded by hand.
        if (b.be16(24) == 2)
            return decodeIndexedPsd(b);
    }
    static std::once_flag initialised;
    // Magick is initialised once per process, before the first read, even with concurrent callers.
    std::call_once(initialised, [] { Magick::InitializeMagick(nullptr); });
    Magick::Image image;
    // The "[0]" suffix asks Magick for the first image in the file only.
    image.read(QFile::encodeName(path).toStdString() + "[0]");
    if (inks && image.colorSpace() == Magick::CMYKColorspace)
        return throughProfile(image, cmykLook);
    image.colorSpace(Magick::sRGBColorspace);
    // Matte gives every pixel an alpha value for the BGRA write.
    image.matte(true);
    QImage out(int(image.columns()), int(image.rows()), QImage::Format_ARGB32);
    // On little-endian hosts the bytes of ARGB32 lie in memory as B, G, R, A. Rows of a 32-bit
    // QImage need no padding, so all pixels go in as one block.
    image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, out.bits());
    return out;
}

} // namespace mosvik::host::test
