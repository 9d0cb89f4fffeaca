// Bitmap export: the options object, ExportEx and its handle, and the files
// they write, read back from their bytes and decoded.
#include "BitmapExportFixture.h"

namespace mosvik::host::test {
namespace {

using namespace com;
using model::Box;

// ---- Formats and image types --------------------------------------------

// The gray every file type gives a colour.
int grayOf(QRgb c) {
    // Qt's weighted gray is the reference for every gray and black-and-white expectation. For red
    // it gives 87, for the fixture's green 64 and for blue 39, so all three turn black at the 128
    // threshold below.
    return qGray(c);
}

// A colour's 8-bit separation as a CMYK file holds it, shown through the
// profile the file carries.
QRgb separated(QRgb c) {
    // The colour is separated into four 8-bit inks. Each ink is scaled to a percentage, where v *
    // 257 maps 255 to 65535, so 255 becomes 100.0 and 128 about 50.2. The inks are then shown
    // again through cmykToScreen, which is what a CMYK file read through its profile should show.
    uint8_t ink[4];
    color::screenToCMYK(&c, 1, ink);
    auto percent = [](uint8_t v) {
        return v * 257 * 100.0 / 65535;
    };
    return color::cmykToScreen(percent(ink[0]), percent(ink[1]), percent(ink[2]), percent(ink[3]));
}

// A file that reads back as CMYK is compared with that round trip whatever the image type asked
// for. Otherwise black-and-white thresholds the gray, grayscale and duotone expect its gray, and
// every other type expects the drawn colour unchanged.
QRgb expected(int32_t imageType, const std::string& fileColour, QRgb c) {
    if (fileColour == "cmyk")
        return separated(c);
    switch (imageType) {
    case model::ImageBlackAndWhite:
        return grayOf(c) >= 128 ? white : qRgb(0, 0, 0);
    case model::ImageGrayscale:
    case model::ImageDuotone:
        return qRgb(grayOf(c), grayOf(c), grayOf(c));
    default:
        return c;
    }
}

// Each case exports the fixture drawing at 254 dpi with one filter, image type and transparency.
// It reads back format, size, colour model, bit depth, alpha, profile and palette facts from the
// file's bytes. It then decodes the pixels to check three shapes and the background.
TEST_F(BitmapExportTest, EachFileTypeWritesTheNearestModeItHolds) {
    struct Case {
        int32_t filter;
        int32_t imageType;
        bool transparent;
        const char* format;
        const char* colour;
        int bits;
        bool alpha;
    };
    using namespace bitmap;
    const Case cases[] = {
        {FilterJpeg, model::ImageBlackAndWhite, false, "JPG", "gray", 8, false},
        {FilterJpeg, model::ImageGrayscale, false, "JPG", "gray", 8, false},
        {FilterJpeg, model::ImageRGB, false, "JPG", "rgb", 8, false},
        {FilterJpeg, model::ImageCMYK, false, "JPG", "cmyk", 8, false},
        {FilterJpeg, model::ImageCMYKMultiChannel, false, "JPG", "cmyk", 8, false},
        {FilterJpeg, model::ImageLab, false, "JPG", "rgb", 8, false},
        {FilterJpeg, model::ImageRGB, true, "JPG", "rgb", 8, false},
        {FilterPng, model::ImageBlackAndWhite, false, "PNG", "gray", 1, false},
        {FilterPng, model::ImageBlackAndWhite, true, "PNG", "palette", 2, true},
        {FilterPng, model::ImageGrayscale, false, "PNG", "gray", 8, false},
        {FilterPng, model::ImageGrayscale, true, "PNG", "gray", 8, true},
        {FilterPng, model::ImagePaletted, false, "PNG", "palette", 8, false},
        {FilterPng, model::ImagePaletted, true, "PNG", "palette", 8, true},
        {FilterPng, model::Image16Colors, false, "PNG", "palette", 4, false},
        {FilterPng, model::ImageRGB, false, "PNG", "rgb", 8, false},
        {FilterPng, model::ImageRGB, true, "PNG", "rgb", 8, true},
        {FilterPng, model::ImageCMYK, false, "PNG", "rgb", 8, false},
        {FilterPng, model::ImageDuotone, false, "PNG", "gray", 8, false},
        {FilterPng, model::ImageSpotMultiChannel, false, "PNG", "rgb", 8, false},
        {FilterBmp, model::ImageBlackAndWhite, false, "BMP", "palette", 1, false},
        {FilterBmp, model::ImageGrayscale, false, "BMP", "palette", 8, false},
        {FilterBmp, model::ImagePaletted, false, "BMP", "palette", 8, false},
        {FilterBmp, model::Image16Colors, false, "BMP", "palette", 4, false},
        {FilterBmp, model::ImageRGB, true, "BMP", "rgb", 24, false},
        {FilterBmp, model::ImageCMYK, false, "BMP", "rgb", 24, false},
        {FilterGif, model::ImageBlackAndWhite, false, "GIF", "palette", 1, false},
        {FilterGif, model::ImageGrayscale, false, "GIF", "palette", 8, false},
        // Four colours drawn: a table of four entries holds them exactly.
        {FilterGif, model::Image16Colors, false, "GIF", "palette", 2, false},
        {FilterGif, model::ImageRGB, false, "GIF", "palette", 2, false},
        {FilterGif, model::ImageRGB, true, "GIF", "palette", 2, true},
        {FilterPsd, model::ImageBlackAndWhite, false, "PSD", "bitmap", 1, false},
        {FilterPsd, model::ImageGrayscale, false, "PSD", "gray", 8, false},
        {FilterPsd, model::ImageGrayscale, true, "PSD", "gray", 8, true},
        {FilterPsd, model::ImagePaletted, false, "PSD", "palette", 8, false},
        {FilterPsd, model::ImageRGB, false, "PSD", "rgb", 8, false},
        {FilterPsd, model::ImageRGB, true, "PSD", "rgb", 8, true},
        {FilterPsd, model::ImageCMYK, false, "PSD", "cmyk", 8, false},
    };
    // n gives each case its own file (out1, out2, and so on), so no case reads another's output.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " type " + std::to_string(c.imageType) +
                     (c.transparent ? " transparent" : ""));
        const QString file = path(QString("out%1").arg(++n));
        Request r;
        r.filter = c.filter;
        r.imageType = c.imageType;
        r.transparent = c.transparent;
        exportTo(file, r);

        const ImageFacts f = readImageFacts(file);
        EXPECT_EQ(f.format, c.format);
        EXPECT_EQ(f.width, 800);
        EXPECT_EQ(f.height, 400);
        EXPECT_EQ(f.colour, c.colour);
        EXPECT_EQ(f.bits, c.bits);
        EXPECT_EQ(f.alpha, c.alpha);
        // An ICC profile is expected exactly when the file's colour model is CMYK.
        EXPECT_EQ(f.iccProfile, f.colour == "cmyk") << "CMYK files carry the host's profile";
        const bool grayOnly =
            c.imageType == model::ImageBlackAndWhite || c.imageType == model::ImageGrayscale;
        // A palette holding only grays is expected for the black-and-white and grayscale types,
        // and for no other type.
        if (f.colour == "palette") {
            EXPECT_EQ(f.grayPalette, grayOnly);
        }
        if (f.format != "GIF") {
            EXPECT_NEAR(f.dpiX, dpi, 0.01);
            EXPECT_NEAR(f.dpiY, dpi, 0.01);
        }

        const QImage image = decodeImage(file, color::cmykToScreen);
        ASSERT_EQ(image.size(), QSize(800, 400));
        // JPEG is lossy, so each channel may be off by up to 12 levels. Every other format must
        // match exactly.
        const int tolerance = f.format == "JPG" ? 12 : 0;
        // Pixel (450, 150) lies outside every shape. Where the file has alpha, only full
        // transparency is required there, since the colour under zero alpha is not compared.
        const QRgb background = c.alpha ? qRgba(0, 0, 0, 0) : white;
        const QRgb seenBackground = image.pixel(450, 150);
        EXPECT_TRUE(qAlpha(background) == 0 ? qAlpha(seenBackground) == 0
                                            : near(seenBackground, background, tolerance))
            << describe(seenBackground);
        // These are the middles of the red rectangle, the green band and the blue ellipse at 254
        // dpi, as the fixture places them.
        for (auto [x, y, colour] :
             {std::tuple{200, 300, red}, std::tuple{400, 50, green}, std::tuple{650, 300, blue}}) {
            const QRgb seen = image.pixel(x, y);
            EXPECT_TRUE(near(seen, expected(c.imageType, f.colour, colour), tolerance))
                << x << ", " << y << ": " << describe(seen);
        }
    }
}

// Many colours (a fountain) through a 256-entry palette: median cut keeps
// every pixel close to what was drawn.
TEST_F(BitmapExportTest, PalettesStayCloseToManyColours) {
    // The red rectangle, the front layer's first shape, is given a linear fountain through three
    // stops, which produces far more than 256 colours.
    app.edit(doc, u"fountain", [](model::Drawing& d) {
        model::Shape& s = d.pages[0].layers[1].shapes[0];
        s.fill.type = FillFountain;
        s.fill.fountain = model::Fountain{model::FountainLinear,
                                          0,
                                          0,
                                          1,
                                          1,
                                          {{0, model::rgb(255, 0, 0)},
                                           {0.5, model::rgb(0, 255, 128)},
                                           {1, model::rgb(20, 40, 255)}}};
    });
    // The reference is a full-colour PNG of the rectangle's own area, 40 by 20 mm, so the fountain
    // fills the whole image.
    Request truth;
    truth.area = Box{10, 10, 40, 20};
    exportTo(path("truth.png"), truth);
    const QImage reference = decodeImage(path("truth.png"));
    for (int32_t filter : {bitmap::FilterGif, bitmap::FilterPng, bitmap::FilterBmp}) {
        SCOPED_TRACE(filter);
        Request r = truth;
        r.filter = filter;
        r.imageType = model::ImagePaletted;
        // One name is reused, so each filter overwrites the previous file before it is decoded.
        exportTo(path("paletted"), r);
        const QImage image = decodeImage(path("paletted"));
        ASSERT_EQ(image.size(), reference.size());
        // The per-pixel error is the sum of the three channel differences. The mean over all
        // pixels must stay under 6 and the worst pixel under 40, and the file's palette must use
        // all 256 entries.
        long long error = 0;
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
                const int e = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
                error += e;
                worst = std::max(worst, e);
            }
        EXPECT_LT(double(error) / (image.width() * image.height()), 6.0);
        EXPECT_LT(worst, 40);
        EXPECT_EQ(readImageFacts(path("paletted")).paletteSize, 256);
    }
}

// ---- Size, area, range and resolution -------------------------------------

TEST_F(BitmapExportTest, SizeFollowsTheAreaTheResolutionAndTheImageSize) {
    struct Case {
        const char* what;
        int32_t range;
        std::optional<Box> area; // millimetres
        int32_t dpiX, dpiY, sizeX, sizeY;
        int32_t filter;
        QSize size;
    };
    // Sizes are rounded from millimetres to the nearest pixel. The content box, 80 by 40 mm, gives
    // 226.8 by 113.4 at 72 dpi, hence 227 by 113. A4 at 100 dpi gives 826.8 by 1169.3, hence 827
    // by 1169. The selected ellipse, 30 by 20 mm, gives 300 by 200 at 254 dpi.
    const Case cases[] = {
        {"content box", 1, std::nullopt, 254, 254, 0, 0, bitmap::FilterPng, {800, 400}},
        {"its own dpi each way", 1, std::nullopt, 127, 508, 0, 0, bitmap::FilterJpeg, {400, 800}},
        {"72 dpi rounds", 1, std::nullopt, 72, 72, 0, 0, bitmap::FilterBmp, {227, 113}},
        {"an area", 1, Box{0, 0, 210, 297}, 100, 100, 0, 0, bitmap::FilterPng, {827, 1169}},
        {"image size", 1, std::nullopt, 300, 300, 640, 480, bitmap::FilterGif, {640, 480}},
        {"width alone", 1, std::nullopt, 254, 254, 100, 0, bitmap::FilterPsd, {100, 400}},
        {"the selection", 2, std::nullopt, 254, 254, 0, 0, bitmap::FilterPng, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The blue ellipse is selected before every case, but only the range 2 case exports the
        // selection.
        app.setSelection(doc, {app.drawing(doc).pages[0].layers[1].shapes[1].id});
        Request r;
        r.range = c.range;
        r.area = c.area;
        r.dpiX = c.dpiX;
        r.dpiY = c.dpiY;
        r.sizeX = c.sizeX;
        r.sizeY = c.sizeY;
        r.filter = c.filter;
        exportTo(path("sized"), r);
        const ImageFacts f = readImageFacts(path("sized"));
        EXPECT_EQ(QSize(f.width, f.height), c.size);
        if (f.format != "GIF") {
            EXPECT_NEAR(f.dpiX, c.dpiX, 0.01);
            EXPECT_NEAR(f.dpiY, c.dpiY, 0.01);
        }
    }
}

TEST_F(BitmapExportTest, TheSelectionExportsItsShapesAloneAndAnAreaEverythingInIt) {
    const auto front = app.drawing(doc).pages[0].layers[1];
    app.setSelection(doc, {front.shapes[0].id}); // the red rectangle
    // Its area in pixels (1/300 inch), read back as the plug-in reads it.
    auto d = activeDocument();
    // With pixels as the unit, px pixels make one millimetre, so the rectangle's corner at 10 mm
    // reads about 118.11.
    host_ops::setUnit(d.get(), UnitPixels);
    ComPtr<IVGShapeRange> range;
    check(host(), host()->get_ActiveSelectionRange(range.put()));
    double x = 0, y = 0, w = 0, h = 0;
    check(range, range->get_PositionX(&x));
    check(range, range->get_PositionY(&y));
    check(range, range->get_SizeWidth(&w));
    check(range, range->get_SizeHeight(&h));
    const double px = 300 / 25.4;
    EXPECT_NEAR(x, 10 * px, 1e-9);
    EXPECT_NEAR(y, 10 * px, 1e-9);
    EXPECT_NEAR(w, 40 * px, 1e-9);

    // The selection's box widened to take in a piece of the ellipse.
    Request selection;
    // Because the unit is now pixels, the area is given in pixels. Its width is the selection's 40
    // mm plus 20 mm, and 60 mm at 254 dpi makes the 600-pixel-wide image checked below.
    selection.range = 2;
    selection.area = Box{x, y, w + 20 * px, h};
    exportTo(path("selection.png"), selection);
    Request area = selection;
    area.range = 1;
    exportTo(path("area.png"), area);

    const QImage alone = decodeImage(path("selection.png"));
    const QImage all = decodeImage(path("area.png"));
    ASSERT_EQ(alone.size(), QSize(600, 200));
    // Pixel 580 lies 58 mm from the left edge, at x 68 mm, which is inside the ellipse. The
    // selection export leaves it white there, while the area export draws it blue.
    EXPECT_EQ(alone.pixel(200, 100), red);
    EXPECT_EQ(alone.pixel(580, 100), white); // the ellipse is not selected
    EXPECT_EQ(all.pixel(200, 100), red);
    EXPECT_EQ(all.pixel(580, 100), blue);
    EXPECT_EQ(all.pixel(350, 50), red) << "the hidden layer stays hidden";
}

TEST_F(BitmapExportTest, PagePositionsAndTheSelectionRangeSpeakTheDocumentUnit) {
    // The page is moved to -25.4 and 50.8 mm, which the inch unit must report as -1 and 2.
    app.edit(doc, u"move", [](model::Drawing& d) {
        d.pages[0].x = -25.4;
        d.pages[0].y = 50.8;
    });
    auto d = activeDocument();
    host_ops::setUnit(d.get(), UnitInches);
    auto page = activePage();
    double x = 0, y = 0;
    check(page, page->get_PositionX(&x));
    check(page, page->get_PositionY(&y));
    EXPECT_DOUBLE_EQ(x, -1);
    EXPECT_DOUBLE_EQ(y, 2);

    // With nothing selected, the range counts 0 shapes and reports position 0.
    ComPtr<IVGShapeRange> range;
    check(host(), host()->get_ActiveSelectionRange(range.put()));
    int32_t count = -1;
    check(range, range->get_Count(&count));
    EXPECT_EQ(count, 0);
    check(range, range->get_PositionX(&x));
    EXPECT_EQ(x, 0);

    const auto front = app.drawing(doc).pages[0].layers[1];
    // The two shapes are selected in reverse order. The range's position is the corner of their
    // joint box, (10, 10) mm, which is 10 / 25.4 inches each way.
    app.setSelection(doc, {front.shapes[1].id, front.shapes[0].id});
    check(host(), host()->get_ActiveSelectionRange(range.put()));
    check(range, range->get_Count(&count));
    EXPECT_EQ(count, 2);
    check(range, range->get_PositionX(&x));
    check(range, range->get_PositionY(&y));
    EXPECT_DOUBLE_EQ(x, 10 / 25.4);
    EXPECT_DOUBLE_EQ(y, 10 / 25.4);
}

// ---- Rendering ---------------------------------------------------------------

// Bands of a few rows give the same pixels as one image of the whole area,
// on a drawing with every kind of content.
TEST_F(BitmapExportTest, BandsJoinIntoTheImageOfTheWholeArea) {
    // writeBitmap is driven directly with a job built the way an export builds one. The same area
    // is rendered once at 200 dpi as the reference image.
    const model::Drawing rich = richDrawing();
    bitmap::Job job;
    job.type = bitmap::FileType::Png;
    job.options.transparentBackground = true;
    job.options.antiAliasing = 1;
    job.options.resolutionX = job.options.resolutionY = 200;
    job.page = rich.pages[0];
    // Neither an area nor a selection is given, so the area comes from the page's content, and the
    // image size from that area and the resolution.
    job.area = bitmap::exportArea(job.page, std::nullopt, std::nullopt, job.options);
    job.size = bitmap::imageSize(job.area, job.options, job.type);
    render::RenderOptions whole;
    whole.area = job.area;
    const QImage reference =
        render::renderImage(job.page, 200, 200, whole).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(reference.size(), job.size);
    // For one-row, seven-row and 64-row bands, no pixel may differ by more than one level. Pixels
    // the reference holds almost fully transparent, with alpha 2 or less, are not counted.
    for (int rows : {1, 7, 64}) {
        SCOPED_TRACE(rows);
        job.bandRows = rows;
        bitmap::writeBitmap(job, path("banded.png"));
        const QImage banded = decodeImage(path("banded.png"));
        ASSERT_EQ(banded.size(), reference.size());
        int differing = 0;
        for (int y = 0; y < banded.height(); ++y)
            for (int x = 0; x < banded.width(); ++x)
                differing += !near(banded.pixel(x, y), reference.pixel(x, y), 1) &&
                             qAlpha(reference.pixel(x, y)) > 2;
        EXPECT_EQ(differing, 0);
    }
}

// Without smoothing, the ellipse's area holds exactly two colours, blue and white. With smoothing,
// the blended edges add more than ten.
TEST_F(BitmapExportTest, AntiAliasingSmoothsEdgesOnlyWhenAsked) {
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        Request r;
        r.smooth = smooth;
        r.area = Box{60, 10, 30, 20}; // the ellipse
        exportTo(path("edges.png"), r);
        const QImage image = decodeImage(path("edges.png"));
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        if (smooth)
            EXPECT_GT(colours.size(), 10u);
        else
            EXPECT_EQ(colours, (std::set<QRgb>{blue, white}));
    }
}

// Compression codes change the bytes, never the pixels.
TEST_F(BitmapExportTest, CompressionCodesKeepThePixels) {
    // Two uncompressed BMPs, one paletted and one grayscale, serve as references. Smoothing gives
    // their edges in-between colours, so the compressed files have more than flat areas to keep.
    Request plain;
    plain.filter = bitmap::FilterBmp;
    plain.smooth = true;
    plain.imageType = model::ImagePaletted;
    exportTo(path("paletted.bmp"), plain);
    plain.imageType = model::ImageGrayscale;
    exportTo(path("gray.bmp"), plain);
    struct Case {
        int32_t filter;
        int32_t imageType;
        int32_t compression;
        const char* same; // the uncompressed file it decodes like
        int bmpCompression;
    };
    // BMP reports compression 1 for run-length encoding, and that file must be under a quarter of
    // its reference's size. A zip request on BMP is written with compression 0, and the size check
    // is skipped for it.
    const Case cases[] = {
        {bitmap::FilterBmp, model::ImagePaletted, bitmap::CompressionRle, "paletted.bmp", 1},
        {bitmap::FilterBmp, model::ImageGrayscale, bitmap::CompressionRle, "gray.bmp", 1},
        {bitmap::FilterBmp, model::ImageGrayscale, bitmap::CompressionZip, "gray.bmp", 0},
        {bitmap::FilterPng, model::ImagePaletted, bitmap::CompressionNone, "paletted.bmp", 0},
        {bitmap::FilterPng, model::ImagePaletted, bitmap::CompressionZip, "paletted.bmp", 0},
        {bitmap::FilterPng, model::ImagePaletted, bitmap::CompressionJpeg, "paletted.bmp", 0},
        {bitmap::FilterPsd, model::ImageGrayscale, bitmap::CompressionNone, "gray.bmp", 0},
        {bitmap::FilterPsd, model::ImageGrayscale, bitmap::CompressionRle, "gray.bmp", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + " / " + std::to_string(c.compression));
        Request r = plain;
        r.filter = c.filter;
        r.imageType = c.imageType;
        r.compression = c.compression;
        exportTo(path("packed"), r);
        const ImageFacts f = readImageFacts(path("packed"));
        if (f.format == "BMP") {
            EXPECT_EQ(f.compression, c.bmpCompression);
            if (c.bmpCompression) {
                EXPECT_LT(QFileInfo(path("packed")).size(), QFileInfo(path(c.same)).size() / 4);
            }
        }
        // Whatever the format and compression, the decoded pixels must equal those of the
        // uncompressed reference.
        EXPECT_EQ(decodeImage(path("packed")), decodeImage(path(c.same)));
    }
}

// ---- Layers ------------------------------------------------------------------

TEST_F(BitmapExportTest, PsdKeepsOneLayerPerVisibleDrawingLayer) {
    // With layers kept, RGB, CMYK and grayscale files hold two layers, one each for the visible
    // Back and Front layers, with the hidden layer left out. Without layers there is one.
    struct Case {
        bool maintain;
        int32_t imageType;
        int layers;
    };
    const Case cases[] = {
        {true, model::ImageRGB, 2},       {true, model::ImageCMYK, 2},
        {true, model::ImageGrayscale, 2}, {false, model::ImageRGB, 1},
        {true, model::ImagePaletted, 1}, // indexed images have no layers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.imageType) + (c.maintain ? " layers" : ""));
        Request r;
        r.filter = bitmap::FilterPsd;
        r.imageType = c.imageType;
        r.layers = c.maintain;
        exportTo(path("layers.psd"), r);
        EXPECT_EQ(readImageFacts(path("layers.psd")).layers, c.layers);
        if (c.imageType == model::ImagePaletted)
            continue; // Magick++ 6.9 reads no indexed PSD back
        std::vector<Magick::Image> images;
        Magick::readImages(&images, QFile::encodeName(path("layers.psd")).toStdString());
        // Magick++ returns the composite image first and then one image per layer, hence the count
        // plus one.
        ASSERT_EQ(images.size(), size_t(c.layers) + 1); // the composite first
        if (c.maintain && c.layers == 2) {
            EXPECT_EQ(images[1].label(), "Back");
            EXPECT_EQ(images[2].label(), "Front");
            // Each layer holds its own shapes alone, on transparency.
            images[1].colorSpace(Magick::sRGBColorspace);
            images[2].colorSpace(Magick::sRGBColorspace);
            const Magick::ColorRGB backAtGreen = images[1].pixelColor(400, 50);
            const Magick::ColorRGB backAtRed = images[1].pixelColor(200, 300);
            const Magick::ColorRGB frontAtRed = images[2].pixelColor(200, 300);
            EXPECT_LT(backAtGreen.alpha(), 0.01) << "opacity 0: opaque";
            EXPECT_GT(backAtRed.alpha(), 0.99) << "opacity 1: clear";
            EXPECT_LT(frontAtRed.alpha(), 0.01);
        }
    }
}

} // namespace
} // namespace mosvik::host::test
