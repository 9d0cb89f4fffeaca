// PSD import: the host's own PSD export read back gives what it drew, in
// every colour mode; resolutions keep their units; files that are not PSD,
// broken or beyond the limits are refused, naming the file and the reason.
#include "Drawings.h"

#include "host/export/BitmapExport.h"
#include "host/files/PictureImport.h"
#include "host/render/Renderer.h"

#include <Magick++.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace mosvik::host::test {
namespace {

using files::PictureImportError;
using ::testing::HasSubstr;

// The value also becomes the integer resolution written to the file, so it has to be a whole
// number for the read-back resolution to compare exactly.
constexpr double dpi = 254; // ten pixels a millimetre

// A red square beside a bitmap whose alpha runs through many levels, on a
// 40 x 20 mm area: 400 x 200 pixels.
model::Page testPage() {
    model::Page page;
    model::Shape square = model::shape(com::ShapeRectangle, 0, 0, 20, 20);
    square.fill = model::uniform(model::rgb(255, 0, 0));
    model::Shape picture = model::shape(com::ShapeBitmap, 20, 0, 20, 20);
    // The 8 x 8 bitmap is stretched over a 20 mm box, which is 200 x 200 pixels at this
    // resolution.
    picture.bitmap.pixels = patternPixels(8, 8, model::PixelRgba8);
    page.layers.push_back(model::Layer{1, u"Layer 1", {square, picture}, true});
    return page;
}

// Both the reference rendering and the export use this area, so their pixel sizes agree.
const QRectF area(0, 0, 40, 20);

// What bitmap export draws for these options, as premultiplied ARGB32.
QImage drawn(const model::Page& page, bool transparent) {
    // The round trip demands exact bytes, so the reference is built from the same area and
    // resolution as the export. Only the background changes with the case.
    render::RenderOptions o;
    o.area = area;
    o.antialiasing = false;
    o.background = transparent ? render::Background::Transparent : render::Background::White;
    return render::renderImage(page, dpi, dpi, o);
}

void exportPsd(const model::Page& page, const bitmap::Options& options, const QString& file) {
    bitmap::Job job;
    job.type = bitmap::FileType::Psd;
    job.options = options;
    job.page = page;
    job.area = area;
    // The pixel size is taken from the area, the options' resolution and the file type, the same
    // way for every export here.
    job.size = bitmap::imageSize(area, options, job.type);
    bitmap::writeBitmap(job, file);
}

// Only PictureImportError is caught; any other exception escapes into the test. When the call
// succeeds, the returned text makes the HasSubstr checks fail and show the reason.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PictureImportError& e) {
        return e.what();
    }
    return "(no error)";
}

class PictureImportTest : public ::testing::Test {
protected:
    // Names a file inside the fixture's temporary directory. QTemporaryDir removes the directory
    // with the fixture, so each test starts empty.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void write(const QString& file, const QByteArray& bytes) const {
        QFile f(file);
        // ASSERT_TRUE in a void helper returns from the helper only. A failed open is recorded,
        // and the caller goes on to read whatever is on disk.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& file) const {
        QFile f(file);
        // A file that cannot be opened reads as an empty array. The refusal test then builds its
        // header cases from nothing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// The pixel each layout keeps of one drawn pixel.
std::vector<uint8_t> expectedPixel(QRgb premultiplied, int32_t format, int32_t mode) {
    // Drawn pixels are premultiplied while the file holds straight values, so the reference is
    // unpremultiplied before comparing.
    const QRgb p = qUnpremultiply(premultiplied);
    const auto gray = static_cast<uint8_t>(qGray(p));
    if (format == model::PixelGray8)
        return {mode == model::ImageBlackAndWhite ? uint8_t(gray >= 128 ? 255 : 0) : gray};
    if (format == model::PixelRgb8)
        return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))};
    // A fully transparent pixel has no colour left after unpremultiplying, so all four bytes are
    // expected to be zero.
    if (qAlpha(p) == 0)
        return {0, 0, 0, 0};
    // Gray with alpha is kept as RGBA, with the gray value repeated in all three colour bytes.
    if (mode == model::ImageGrayscale)
        return {gray, gray, gray, uint8_t(qAlpha(p))};
    return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), uint8_t(qAlpha(p))};
}

// Each case exports the same page, reads the file back and compares every pixel with what the
// renderer draws for the same options. Only the first mismatching position is kept for the failure
// message; the count covers them all.
TEST_F(PictureImportTest, TheHostsOwnPsdComesBackAsItWasDrawn) {
    const struct {
        const char* what;
        int32_t imageType;
        bool transparent;
        bool layers;
        int32_t format; // what the bitmap keeps
    } cases[] = {
        {"RGB", model::ImageRGB, false, false, model::PixelRgb8},
        {"RGB with alpha", model::ImageRGB, true, false, model::PixelRgba8},
        {"RGB, layers flattened", model::ImageRGB, true, true, model::PixelRgba8},
        {"gray", model::ImageGrayscale, false, false, model::PixelGray8},
        {"gray with alpha", model::ImageGrayscale, true, false, model::PixelRgba8},
        {"black and white", model::ImageBlackAndWhite, false, false, model::PixelGray8},
    };
    const model::Page page = testPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bitmap::Options o;
        o.imageType = c.imageType;
        o.transparentBackground = c.transparent;
        o.maintainLayers = c.layers;
        // RLE compression makes the reader decode compressed channel data in every case.
        o.compression = bitmap::CompressionRle;
        o.resolutionX = o.resolutionY = static_cast<int32_t>(dpi);
        // Every case writes over the same file.
        const QString file = path("round.psd");
        exportPsd(page, o, file);

        const model::Bitmap b = files::readPsd(file);
        EXPECT_EQ(b.imageMode, c.imageType);
        // Exact equality holds because 254 is written and read back without rounding.
        EXPECT_EQ(b.resolutionX, dpi);
        EXPECT_EQ(b.resolutionY, dpi);
        ASSERT_EQ(b.pixels.format, c.format);
        const QImage reference = drawn(page, c.transparent);
        ASSERT_EQ(b.pixels.width, reference.width());
        ASSERT_EQ(b.pixels.height, reference.height());
        int differing = 0;
        std::string first;
        const uint8_t* at = b.pixels.bytes.data();
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x, at += c.format) {
                const auto want = expectedPixel(reference.pixel(x, y), c.format, c.imageType);
                // The post-increment is 0 only for the first mismatch, so `first` keeps the
                // earliest position in row order.
                if (!std::equal(want.begin(), want.end(), at) && differing++ == 0)
                    first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        EXPECT_EQ(differing, 0) << first;
    }
}

// CMYK pixels are kept as the screen shows them, through the profiles.
TEST_F(PictureImportTest, CmykFilesKeepTheirModeAndLookOnScreen) {
    bitmap::Options o;
    o.imageType = model::ImageCMYK;
    o.transparentBackground = true;
    o.resolutionX = o.resolutionY = static_cast<int32_t>(dpi);
    exportPsd(testPage(), o, path("cmyk.psd"));
    const model::Bitmap b = files::readPsd(path("cmyk.psd"));
    EXPECT_EQ(b.imageMode, model::ImageCMYK);
    ASSERT_EQ(b.pixels.format, model::PixelRgba8);
    // Offset of pixel (100, 100) in a 400-wide, 4-byte image. That is the middle of the red
    // square, which covers the first 200 x 200 pixels.
    const uint8_t* red = b.pixels.bytes.data() + (100 * 400 + 100) * 4;
    // The bounds are loose because red goes through CMYK and back through the colour profiles and
    // comes back only near pure red.
    EXPECT_GT(red[0], 180);
    EXPECT_LT(red[1], 90);
    EXPECT_LT(red[2], 90);
    EXPECT_EQ(red[3], 255);
}

TEST_F(PictureImportTest, ResolutionsComeInDotsPerInchWhateverTheUnit) {
    // Magick++ must be initialised before an image is built.
    Magick::InitializeMagick(nullptr);
    const struct {
        Magick::ResolutionType units;
        double x, y; // as written
        double dpiX, dpiY;
    } cases[] = {
        {Magick::PixelsPerInchResolution, 150, 300, 150, 300},
        {Magick::PixelsPerCentimeterResolution, 100, 50, 254, 127},
        {Magick::PixelsPerInchResolution, 0, 0, 72, 72}, // none recorded
    };
    for (const auto& c : cases) {
        // The dpiX values differ in every case, so they serve as the trace label.
        SCOPED_TRACE(c.dpiX);
        Magick::Image image(Magick::Geometry(3, 2), Magick::Color("blue"));
        image.magick("PSD");
        image.depth(8);
        if (c.x > 0) {
            image.resolutionUnits(c.units);
            image.density(Magick::Geometry(size_t(c.x), size_t(c.y)));
        }
        image.write(path("density.psd").toStdString());
        const model::Bitmap b = files::readPsd(path("density.psd"));
        EXPECT_DOUBLE_EQ(b.resolutionX, c.dpiX);
        EXPECT_DOUBLE_EQ(b.resolutionY, c.dpiY);
        // A plain blue image without alpha reads as three-byte RGB.
        EXPECT_EQ(b.pixels.format, model::PixelRgb8);
        EXPECT_EQ(b.imageMode, model::ImageRGB);
    }
}

TEST_F(PictureImportTest, FilesThatAreNotGoodPsdAreRefusedSayingWhy) {
    bitmap::Options o;
    // A PSD written with default options gives the bytes that the damaged-header cases are patched
    // from.
    exportPsd(testPage(), o, path("good.psd"));
    const QByteArray good = read(path("good.psd"));
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    png.save(path("picture.png"), "PNG");

    // The fixed header: signature, version, 6 reserved, channels, height,
    // width, depth, colour mode.
    auto header = [&](int version, uint32_t height, uint32_t width, int depth, int mode = 3) {
        QByteArray h = good;
        auto put = [&](int at, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                h[at + i] = char(v >> (8 * (bytes - 1 - i)) & 0xFF);
        };
        put(4, uint32_t(version), 2);
        put(14, height, 4);
        put(18, width, 4);
        put(22, uint32_t(depth), 2);
        put(24, uint32_t(mode), 2);
        return h;
    };
    const struct {
        const char* name;
        QByteArray content;
        const char* message;
    } cases[] = {
        {"empty.psd", QByteArray(), "the file is empty"},
        {"png.psd", read(path("picture.png")), "not a PSD file"},
        {"text.psd", QByteArray("8BPS"), "not a PSD file"},
        {"truncated.psd", good.left(good.size() / 2), "the PSD file is damaged"},
        {"wide.psd", header(1, 100, 30001, 8),
         "30001 x 100 pixels is too large: at most 30000 pixels a side"},
        {"huge.psd", header(1, 25000, 25000, 8), "at most 600 million pixels"},
        {"no pixels.psd", header(1, 0, 100, 8), "the PSD file is damaged"},
        {"large.psb", header(2, 100, 100, 8), "a large document (PSB) file"},
        {"deep.psd", header(1, 100, 100, 32), "32 bits a channel are not read"},
        {"indexed.psd", header(1, 100, 100, 8, 2), "indexed-colour PSD files are not read"},
        {"unknown mode.psd", header(1, 100, 100, 8, 5), "PSD colour mode 5 is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        write(file, c.content);
        const std::string message = errorOf([&] { files::readPsd(file); });
        EXPECT_THAT(message, HasSubstr(c.message));
        // Every refusal message must contain the full path that was asked for.
        EXPECT_THAT(message, HasSubstr(file.toStdString())) << "names the file";
    }

    EXPECT_THAT(errorOf([&] { files::readPsd(path("missing.psd")); }), HasSubstr("cannot read"));
    // A directory given as the file fails the same way as a missing file.
    EXPECT_THAT(errorOf([&] { files::readPsd(dir.path()); }), HasSubstr("cannot read"));
    // Too big to be read at all: refused by its size, before a byte is read.
    QFile big(path("big.psd"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing makes the file one byte over the limit without writing its content.
    ASSERT_TRUE(big.resize(files::maximumPictureFileBytes + 1));
    big.close();
    EXPECT_THAT(errorOf([&] { files::readPsd(big.fileName()); }),
                HasSubstr("more than the 512 MB a picture file may have"));
}

} // namespace
} // namespace mosvik::host::test
