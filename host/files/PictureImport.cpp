#include "PictureImport.h"

#include "host/color/ColorManagement.h"
#include "host/export/Bands.h"

#include <QFile>

#include <Magick++.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace mosvik::host::files {

namespace {

[[noreturn]] void fail(const QString& path, const std::string& reason) {
    throw PictureImportError(path.toStdString() + ": " + reason);
}

std::string megabytes(double bytes) {
    return std::to_string(static_cast<long long>(std::ceil(bytes / 1048576))) + " MB";
}

// Magick's texts read "<program>: <reason> `<file>' @ <source place>"; the
// reason is what the user can act on.
std::string reasonOf(const Magick::Exception& e) {
    std::string what = e.what();
    if (auto at = what.find(" @ "); at != std::string::npos)
        what.erase(at);
    if (auto colon = what.find(": "); colon != std::string::npos)
        what.erase(0, colon + 2);
    if (auto quote = what.find(" `"); quote != std::string::npos)
        what.erase(quote);
    return what;
}

uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// The fixed header every PSD starts with: checked before Magick sees the
// file, so a picture beyond the limits is refused before it is decoded.
struct Header {
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;
    int colorMode = 0;
};

Header readHeader(const unsigned char* data, size_t size, const QString& path) {
    if (size < 26 || std::memcmp(data, "8BPS", 4) != 0)
        fail(path, "not a PSD file");
    const uint32_t version = bigEndian(data + 4, 2);
    if (version == 2)
        fail(path, "a large document (PSB) file; only PSD files are read");
    if (version != 1)
        fail(path, "not a PSD file (version " + std::to_string(version) + ")");
    Header h;
    h.height = bigEndian(data + 14, 4);
    h.width = bigEndian(data + 18, 4);
    h.depth = static_cast<int>(bigEndian(data + 22, 2));
    h.colorMode = static_cast<int>(bigEndian(data + 24, 2));
    if (h.width == 0 || h.height == 0)
        fail(path, "the PSD file is damaged (a picture of " + std::to_string(h.width) + " x " +
                       std::to_string(h.height) + " pixels)");
    if (h.width > maximumPictureSide || h.height > maximumPictureSide)
        fail(path, "a picture of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                       " pixels is too large: at most " + std::to_string(maximumPictureSide) +
                       " pixels a side");
    if (h.width * h.height > maximumPicturePixels)
        fail(path, "a picture of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                       " pixels is too large: at most " +
                       std::to_string(maximumPicturePixels / 1000000) + " million pixels");
    if (h.depth != 1 && h.depth != 8 && h.depth != 16)
        fail(path, "PSD files of " + std::to_string(h.depth) +
                       " bits a channel are not read (1, 8 and 16 are)");
    return h;
}

// PSD colour modes to the host's image modes; -1 for none.
int32_t imageModeOf(int colorMode) {
    switch (colorMode) {
    case 0:
        return model::ImageBlackAndWhite;
    case 1:
        return model::ImageGrayscale;
    case 3:
        return model::ImageRGB;
    case 4:
        return model::ImageCMYK;
    case 7:
        return model::ImageSpotMultiChannel;
    case 8:
        return model::ImageDuotone;
    case 9:
        return model::ImageLab;
    default:
        return -1;
    }
}

bool keptGray(int32_t imageMode) {
    return imageMode == model::ImageBlackAndWhite || imageMode == model::ImageGrayscale ||
           imageMode == model::ImageDuotone;
}

// Pixels per inch from what the file records; 72 when it records none.
double inches(double resolution, Magick::ResolutionType units) {
    if (!std::isfinite(resolution) || resolution <= 0)
        return 72;
    const double perInch =
        units == Magick::PixelsPerCentimeterResolution ? resolution * 2.54 : resolution;
    // PSD keeps 16.16 fixed point, whose last bits are noise (Magick++ sets
    // the lowest one on every resolution it writes): a thousandth of a dot
    // is all the value means, and below one dot an inch it is an unset
    // field, not a resolution.
    return perInch < 1 ? 72 : std::round(perInch * 1000) / 1000;
}

void initialiseMagick() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

static_assert(sizeof(Magick::Quantum) == 2, "a Q16 build of Magick++ is expected");
constexpr Magick::Quantum fullQuantum = 65535;

// Q16 quanta to bytes, rounded.
uint8_t byteOf(Magick::Quantum q) {
    return static_cast<uint8_t>((static_cast<uint32_t>(q) * 255 + 32767) / fullQuantum);
}

// The layers composed over a transparent canvas of the picture's size (the
// composite frame, cleared), each with the blend mode Magick read for it;
// hidden layers come with no blend at all, so they leave nothing.
Magick::Image flatten(std::vector<Magick::Image>& frames) {
    if (frames.size() == 1)
        return frames.front();
    frames.front().alphaChannel(Magick::TransparentAlphaChannel);
    frames.front().backgroundColor(Magick::Color(0, 0, 0, fullQuantum));
    Magick::Image flat;
    Magick::flattenImages(&flat, frames.begin(), frames.end());
    return flat;
}

model::Pixels pixelsOf(Magick::Image& image, bool gray) {
    const auto space = image.colorSpace();
    const bool cmyk = space == Magick::CMYKColorspace;
    if (!cmyk && space != Magick::GRAYColorspace && space != Magick::sRGBColorspace &&
        space != Magick::RGBColorspace && space != Magick::TransparentColorspace)
        image.colorSpace(Magick::sRGBColorspace); // Lab and the like
    const int width = static_cast<int>(image.columns());
    const int height = static_cast<int>(image.rows());
    const size_t w = static_cast<size_t>(width);

    bool alpha = false;
    if (image.matte())
        for (int y = 0; y < height && !alpha; ++y) {
            const Magick::PixelPacket* row = image.getConstPixels(0, y, w, 1);
            for (size_t x = 0; x < w && !alpha; ++x)
                alpha = row[x].opacity != 0;
        }
    const int32_t format = alpha ? model::PixelRgba8 : gray ? model::PixelGray8 : model::PixelRgb8;
    model::Pixels p = model::pixels(width, height, format);
    uint8_t* out = p.bytes.writable().data();

    // Drawings and scans repeat colours row after row: one look-up serves a
    // run of equal pixels.
    Magick::PixelPacket lastInk{};
    Magick::IndexPacket lastBlack = 0;
    QRgb lastScreen = color::cmykToScreen(0, 0, 0, 0);
    auto percent = [](Magick::Quantum q) {
        return q * 100.0 / fullQuantum;
    };

    for (int y = 0; y < height; ++y) {
        const Magick::PixelPacket* row = image.getConstPixels(0, y, w, 1);
        const Magick::IndexPacket* black = cmyk ? image.getConstIndexes() : nullptr;
        for (size_t x = 0; x < w; ++x, out += format) {
            const Magick::PixelPacket& px = row[x];
            uint8_t r = byteOf(px.red), g = byteOf(px.green), b = byteOf(px.blue);
            if (cmyk) {
                const Magick::IndexPacket k = black ? black[x] : 0;
                if (px.red != lastInk.red || px.green != lastInk.green || px.blue != lastInk.blue ||
                    k != lastBlack) {
                    lastScreen = color::cmykToScreen(percent(px.red), percent(px.green),
                                                     percent(px.blue), percent(k));
                    lastInk = px;
                    lastBlack = k;
                }
                r = static_cast<uint8_t>(qRed(lastScreen));
                g = static_cast<uint8_t>(qGreen(lastScreen));
                b = static_cast<uint8_t>(qBlue(lastScreen));
            }
            if (format == model::PixelGray8) {
                out[0] = r;
                continue;
            }
            const uint8_t a = static_cast<uint8_t>(255 - byteOf(px.opacity));
            // Nothing shows where nothing covers: one form for all of it.
            const bool clear = format == model::PixelRgba8 && a == 0;
            out[0] = clear ? 0 : r;
            out[1] = clear ? 0 : g;
            out[2] = clear ? 0 : b;
            if (format == model::PixelRgba8)
                out[3] = a;
        }
    }
    return p;
}

} // namespace

model::Bitmap readPsd(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, "cannot read (" + file.errorString().toStdString() + ")");
    const qint64 size = file.size();
    if (size == 0)
        fail(path, "the file is empty");
    if (size > maximumPictureFileBytes)
        fail(path, "the file has " + megabytes(static_cast<double>(size)) + ", more than the " +
                       megabytes(static_cast<double>(maximumPictureFileBytes)) +
                       " a picture file may have");

    try {
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<size_t>(size)]);
        if (file.read(reinterpret_cast<char*>(buffer.get()), size) != size)
            fail(path, "cannot read (" + file.errorString().toStdString() + ")");
        const Header header = readHeader(buffer.get(), static_cast<size_t>(size), path);
        const int32_t imageMode = imageModeOf(header.colorMode);
        // Photoshop keeps indexed pictures in one channel, which Magick++
        // 6.9 refuses as an improper header: say so plainly instead.
        if (header.colorMode == 2)
            fail(path, "indexed-colour PSD files are not read; save the picture as RGB");
        if (imageMode < 0)
            fail(path, "PSD colour mode " + std::to_string(header.colorMode) + " is not read");

        initialiseMagick();
        Magick::Blob blob;
        blob.updateNoCopy(buffer.release(), static_cast<size_t>(size), Magick::Blob::NewAllocator);

        std::vector<Magick::Image> frames;
        {
            // The layers' sizes first, without their pixels: Magick keeps
            // about 10 bytes a pixel of every layer, the composite and the
            // canvas, and the bitmap takes 4 more.
            std::vector<Magick::Image> outlines;
            Magick::ReadOptions ping;
            ping.imageInfo()->ping = MagickCore::MagickTrue;
            Magick::readImages(&outlines, blob, ping);
            double pixels = 0;
            for (const Magick::Image& frame : outlines)
                pixels += static_cast<double>(frame.columns()) * static_cast<double>(frame.rows());
            const double canvas = static_cast<double>(header.width * header.height);
            const double needed = (pixels + 2 * canvas) * 10 + canvas * 4 + double(size);
            if (needed > static_cast<double>(bitmap::detail::memoryBudget()))
                fail(path, "reading it needs about " + megabytes(needed) +
                               ", more than this machine can give");
        }
        Magick::readImages(&frames, blob);
        if (frames.empty() || frames.front().magick() != "PSD")
            fail(path, "not a PSD file");
        const Magick::Image& first = frames.front();
        model::Bitmap picture;
        picture.imageMode = imageMode;
        picture.resolutionX = inches(first.xResolution(), first.resolutionUnits());
        picture.resolutionY = inches(first.yResolution(), first.resolutionUnits());

        Magick::Image flat = flatten(frames);
        frames.clear();
        if (static_cast<int64_t>(flat.columns()) != header.width ||
            static_cast<int64_t>(flat.rows()) != header.height)
            fail(path, "the PSD file is damaged (its layers do not make a picture of its size)");
        picture.pixels = pixelsOf(flat, keptGray(imageMode));
        return picture;
    } catch (const Magick::Exception& e) {
        fail(path, "the PSD file is damaged (" + reasonOf(e) + ")");
    } catch (const std::bad_alloc&) {
        fail(path, "out of memory");
    }
}

} // namespace mosvik::host::files
