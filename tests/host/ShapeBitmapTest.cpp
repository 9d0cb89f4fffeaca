// A shape rendered into a bitmap shape: its place, its size in pixels, its
// pixels in each image mode, and the limits.
#include "host/ops/ShapeBitmap.h"

#include <QRgb>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace mosvik::host::test {
namespace {

using ops::renderShapeToBitmap;
using ops::ShapeBitmapOptions;

// Takes the shape by value, so the caller's shape keeps its own fill and only the returned copy
// gets the uniform colour.
model::Shape filled(model::Shape s, model::Color c) {
    s.fill = model::uniform(std::move(c));
    return s;
}

// 25.4 x 12.7 mm: 300 x 150 pixels at 300 dpi.
model::Shape redRectangle() {
    // The rectangle is placed away from the origin, at (10, 20), so the tests can check that the
    // bitmap takes over the shape's own box and not a box at zero.
    return filled(model::shape(com::ShapeRectangle, 10, 20, 25.4, 12.7), model::rgb(255, 0, 0));
}

// The pixel at (x, y), top row first, as R, G, B, A whatever the layout.
QRgb pixelAt(const model::Pixels& p, int x, int y) {
    // The byte offset is (y * width + x) * format, so the format's value serves as the bytes per
    // pixel; pixel (2, 1) of a 300-wide image starts 302 * format bytes in. The size_t casts keep
    // the product from overflowing int on large images.
    const uint8_t* at =
        p.bytes.data() + (size_t(y) * size_t(p.width) + size_t(x)) * size_t(p.format);
    // Gray8 repeats its one byte in all three channels and Rgb8 comes back opaque through qRgb;
    // any other layout is read as four bytes with alpha last.
    switch (p.format) {
    case model::PixelGray8:
        return qRgb(at[0], at[0], at[0]);
    case model::PixelRgb8:
        return qRgb(at[0], at[1], at[2]);
    default:
        return qRgba(at[0], at[1], at[2], at[3]);
    }
}

// Checks that the result is an unplaced bitmap shape (id 0, identity matrix) sitting exactly on
// the given box, with no fill and no outline of its own.
void expectBox(const model::Shape& b, const model::Box& box) {
    EXPECT_EQ(b.type, com::ShapeBitmap);
    EXPECT_EQ(b.id, 0u);
    EXPECT_TRUE(b.matrix.isIdentity());
    EXPECT_DOUBLE_EQ(b.x, box.x);
    EXPECT_DOUBLE_EQ(b.y, box.y);
    EXPECT_DOUBLE_EQ(b.width, box.width);
    EXPECT_DOUBLE_EQ(b.height, box.height);
    EXPECT_EQ(b.fill.type, com::FillNone);
    EXPECT_EQ(b.outline.width, 0);
}

// Default options: RGB at 300 dpi in both directions. Because the rectangle covers every pixel,
// the layout carries no alpha channel.
TEST(ShapeBitmapTest, ARedRectangleBecomesRedPixelsOnItsOwnBox) {
    const model::Shape rect = redRectangle();
    const model::Shape b = renderShapeToBitmap(rect, {});
    expectBox(b, *model::bounds(rect));
    EXPECT_EQ(b.bitmap.imageMode, model::ImageRGB);
    EXPECT_EQ(b.bitmap.resolutionX, 300);
    EXPECT_EQ(b.bitmap.resolutionY, 300);
    const model::Pixels& p = b.bitmap.pixels;
    ASSERT_EQ(p.format, model::PixelRgb8) << "covered all over: no alpha";
    ASSERT_EQ(p.width, 300);
    ASSERT_EQ(p.height, 150);
    // Counts every pixel that is not red instead of stopping at the first, so a failure shows how
    // much of the picture is wrong.
    int notRed = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            notRed += pixelAt(p, x, y) != qRgb(255, 0, 0);
    EXPECT_EQ(notRed, 0);
}

TEST(ShapeBitmapTest, PixelsFollowTheResolution) {
    // One inch by half an inch: the resolution in pixels, twice as many at
    // twice the resolution; at least one pixel a side.
    const struct {
        double dpi;
        int width, height;
    } cases[] = {{150, 150, 75}, {300, 300, 150}, {600, 600, 300}, {1.5, 2, 1}, {0.5, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        ShapeBitmapOptions o;
        o.resolution = c.dpi;
        const model::Shape b = renderShapeToBitmap(redRectangle(), o);
        EXPECT_EQ(b.bitmap.pixels.width, c.width);
        EXPECT_EQ(b.bitmap.pixels.height, c.height);
        // The resolution is stored as given, fractions included, and is compared exactly.
        EXPECT_EQ(b.bitmap.resolutionX, c.dpi);
        EXPECT_EQ(b.bitmap.resolutionY, c.dpi);
        // Only the pixel count follows the dpi; the shape's box in millimetres is the same in
        // every case.
        EXPECT_DOUBLE_EQ(b.width, 25.4) << "the box stays";
    }
}

TEST(ShapeBitmapTest, ARotatedShapeFillsItsRotatedBounds) {
    model::Shape turned =
        filled(model::shape(com::ShapeRectangle, 0, 0, 20, 10), model::rgb(255, 0, 0));
    // The rotation is applied first and the translation after it, so the box checked below is the
    // bounds of the turned rectangle, wider and taller than 20 x 10.
    turned.matrix = model::rotation(30).then(model::translation(50, 40));
    const model::Box box = *model::bounds(turned);
    ShapeBitmapOptions o;
    // 254 dpi divided by 25.4 mm an inch gives 10 pixels per millimetre, so the pixel counts are
    // the box's size times ten, rounded.
    o.resolution = 254; // ten pixels a millimetre
    const model::Shape b = renderShapeToBitmap(turned, o);
    expectBox(b, box);
    const model::Pixels& p = b.bitmap.pixels;
    EXPECT_EQ(p.width, std::lround(box.width * 10));
    EXPECT_EQ(p.height, std::lround(box.height * 10));
    // The triangles between the turned rectangle and its upright bounds are uncovered, so the
    // layout needs alpha; the two corner pixels checked next lie in them.
    ASSERT_EQ(p.format, model::PixelRgba8) << "the corners show through";
    EXPECT_EQ(qAlpha(pixelAt(p, 0, 0)), 0);
    EXPECT_EQ(qAlpha(pixelAt(p, p.width - 1, p.height - 1)), 0);
    // The centre of the bounds lies inside the rectangle, so it must be fully opaque red.
    EXPECT_EQ(pixelAt(p, p.width / 2, p.height / 2), qRgba(255, 0, 0, 255));
    // The rectangle's corners touch each side of the box.
    auto inked = [&](int x, int y) {
        return qAlpha(pixelAt(p, x, y)) > 0;
    };
    // Each flag turns true once any pixel on that edge row or column has ink. All four being true
    // shows the picture is trimmed to the rotated bounds with nothing cut off.
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 0; x < p.width; ++x) {
        top = top || inked(x, 0);
        bottom = bottom || inked(x, p.height - 1);
    }
    for (int y = 0; y < p.height; ++y) {
        left = left || inked(0, y);
        right = right || inked(p.width - 1, y);
    }
    EXPECT_TRUE(top && bottom && left && right);
}

// The members span 0 to 30 mm across, so at 10 pixels per millimetre pixel 50 is the centre of the
// rectangle, 250 the centre of the ellipse and 150 the empty gap at 15 mm, all on the middle row.
TEST(ShapeBitmapTest, AGroupShowsEveryMember) {
    const model::Shape g = model::group(
        {filled(model::shape(com::ShapeRectangle, 0, 0, 10, 10), model::rgb(255, 0, 0)),
         filled(model::shape(com::ShapeEllipse, 20, 0, 10, 10), model::rgb(0, 0, 255))});
    ShapeBitmapOptions o;
    o.resolution = 254;
    const model::Shape b = renderShapeToBitmap(g, o);
    expectBox(b, model::Box{0, 0, 30, 10});
    const model::Pixels& p = b.bitmap.pixels;
    EXPECT_EQ(pixelAt(p, 50, 50), qRgba(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(p, 250, 50), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(pixelAt(p, 150, 50)), 0) << "between them";
}

TEST(ShapeBitmapTest, ImageModesPickTheLayout) {
    // Half red, half nothing: 200 x 100 pixels at 254 dpi.
    const model::Shape half = model::group(
        {filled(model::shape(com::ShapeRectangle, 0, 0, 10, 10), model::rgb(255, 0, 0)),
         model::shape(com::ShapeRectangle, 10, 0, 10, 10)});
    // qGray weighs the channels, so pure red maps to one mid-dark gray level that the gray cases
    // expect in all three channels.
    const int redGray = qGray(255, 0, 0);
    // Each row gives the mode and transparency asked for, the pixel layout expected, and the
    // pixels expected in the red half and the empty half. Opaque rows show the empty half as
    // white, and transparent rows with alpha show it as 0. Black-and-white stays Gray8 even when
    // transparent, with red turned black.
    const struct {
        int32_t mode;
        bool transparent;
        int32_t format;
        QRgb red, clear; // at (50, 50) and (150, 50)
    } cases[] = {
        {model::ImageBlackAndWhite, true, model::PixelGray8, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {model::ImageGrayscale, false, model::PixelGray8, qRgb(redGray, redGray, redGray),
         qRgb(255, 255, 255)},
        {model::ImageGrayscale, true, model::PixelRgba8, qRgb(redGray, redGray, redGray), 0},
        {model::ImageRGB, false, model::PixelRgb8, qRgb(255, 0, 0), qRgb(255, 255, 255)},
        {model::ImageRGB, true, model::PixelRgba8, qRgb(255, 0, 0), 0},
        {model::ImageLab, true, model::PixelRgba8, qRgb(255, 0, 0), 0},
        {model::ImagePaletted, false, model::PixelRgb8, qRgb(255, 0, 0), qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        // The label names the mode number and the transparency, so a failing row can be told apart
        // within the loop.
        SCOPED_TRACE(std::to_string(c.mode) + (c.transparent ? " transparent" : " opaque"));
        ShapeBitmapOptions o;
        o.imageMode = c.mode;
        o.transparent = c.transparent;
        o.resolution = 254;
        const model::Shape b = renderShapeToBitmap(half, o);
        EXPECT_EQ(b.bitmap.imageMode, c.mode);
        ASSERT_EQ(b.bitmap.pixels.format, c.format);
        EXPECT_EQ(pixelAt(b.bitmap.pixels, 50, 50), c.red);
        EXPECT_EQ(pixelAt(b.bitmap.pixels, 150, 50), c.clear);
    }

    // CMYK: the look of the separation, which keeps red red.
    ShapeBitmapOptions o;
    o.imageMode = model::ImageCMYK;
    o.resolution = 254;
    const model::Shape b = renderShapeToBitmap(half, o);
    EXPECT_EQ(b.bitmap.imageMode, model::ImageCMYK);
    const QRgb red = pixelAt(b.bitmap.pixels, 50, 50);
    EXPECT_GT(qRed(red), 180);
    EXPECT_LT(qGreen(red), 90);
    EXPECT_LT(qBlue(red), 90);
    EXPECT_EQ(qAlpha(pixelAt(b.bitmap.pixels, 150, 50)), 0);
}

// A horizontal line has bounds of zero height. The bitmap is given one pixel of height, 25.4 / 300
// mm at the default 300 dpi, centred on the line at y = 5. The test expects a width of exactly 20,
// the same as the line's own length, even though the outline is 0.5 wide.
TEST(ShapeBitmapTest, AStraightLineGetsOnePixelOfHeight) {
    model::Shape line = model::curve({model::polyline({{0, 5}, {20, 5}}, false)});
    line.outline = model::outline(0.5, model::rgb(0, 0, 0));
    const model::Shape b = renderShapeToBitmap(line, {});
    EXPECT_DOUBLE_EQ(b.width, 20);
    EXPECT_DOUBLE_EQ(b.height, 25.4 / 300);
    EXPECT_DOUBLE_EQ(b.y + b.height / 2, 5) << "about the line";
    EXPECT_EQ(b.bitmap.pixels.height, 1);
}

// Refused inputs throw invalid_argument: an empty group (it has no bounds), mode codes 11 and -1,
// and a resolution of 0 or NaN. Mode 4 is used as a valid code throughout.
TEST(ShapeBitmapTest, BadInputAndHugePicturesAreRefused) {
    auto options = [](int32_t mode, double dpi) {
        ShapeBitmapOptions o;
        o.imageMode = mode;
        o.resolution = dpi;
        return o;
    };
    const model::Shape rect = redRectangle();
    EXPECT_THROW(renderShapeToBitmap(model::group({}), {}), std::invalid_argument);
    EXPECT_THROW(renderShapeToBitmap(rect, options(11, 300)), std::invalid_argument);
    EXPECT_THROW(renderShapeToBitmap(rect, options(-1, 300)), std::invalid_argument);
    EXPECT_THROW(renderShapeToBitmap(rect, options(4, 0)), std::invalid_argument);
    EXPECT_THROW(renderShapeToBitmap(rect, options(4, std::nan(""))), std::invalid_argument);
    // 30001 pixels wide; 25000 x 25000 pixels.
    EXPECT_THROW(renderShapeToBitmap(rect, options(4, 30001)), std::length_error);
    model::Shape square =
        filled(model::shape(com::ShapeRectangle, 0, 0, 25.4, 25.4), model::rgb(0, 0, 0));
    EXPECT_THROW(renderShapeToBitmap(square, options(4, 25000)), std::length_error);
    EXPECT_THROW(renderShapeToBitmap(rect, options(4, 1e300)), std::length_error);
}

} // namespace
} // namespace mosvik::host::test
