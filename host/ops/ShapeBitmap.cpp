/*
 * Renders one shape into a bitmap shape covering the same area. renderShapeToBitmap checks the
 * options and the shape's bounds, then sizes the bitmap from the bounds and the resolution. It
 * refuses sizes beyond the picture limits or the memory budget, draws the shape alone on a
 * one-layer page, and passes the ARGB32 result to convert, which picks the byte layout for the
 * requested image mode.
 */
#include "ShapeBitmap.h"

#include "host/color/ColorManagement.h"
#include "host/export/Bands.h"
#include "host/files/PictureImport.h"
#include "host/render/Renderer.h"

#include <QImage>
#include <QRectF>

#include <cmath>
#include <stdexcept>
#include <string>

namespace mosvik::host::ops {

namespace {

constexpr double millimetresPerInch = 25.4;

std::string pixelsText(double width, double height) {
    return std::to_string(static_cast<long long>(width)) + " x " +
           std::to_string(static_cast<long long>(height)) + " pixels";
}

// Side in pixels as the renderer rounds it, in doubles so that no
// resolution can overflow it before the limits are checked.
double pixelsOf(double millimetres, double resolution) {
    // For example, 50 mm at 300 dpi is 50 / 25.4 × 300 = 590.55, so 591 pixels; a sliver under
    // half a pixel still gets one.
    return std::max(1.0, std::round(millimetres / millimetresPerInch * resolution));
}

// Reads every row as 32-bit pixels, so it suits only 32-bit images such as the renderer's ARGB32,
// and it stops at the first pixel that is not fully opaque.
bool opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// The rendered (premultiplied ARGB32) image in the layout the mode keeps.
model::Pixels convert(const QImage& image, int32_t imageMode) {
    const bool clear = !opaque(image);
    int32_t format = clear ? model::PixelRgba8 : model::PixelRgb8;
    // Black and white always gets one gray byte a pixel. Gray keeps one byte only when every pixel
    // is opaque; otherwise it takes RGBA so its transparency survives. Every other mode gets RGB
    // or RGBA.
    if (imageMode == model::ImageBlackAndWhite || (imageMode == model::ImageGrayscale && !clear))
        format = model::PixelGray8;
    model::Pixels p = model::pixels(image.width(), image.height(), format);
    uint8_t* out = p.bytes.writable().data();
    // A format's value is also the number of bytes a pixel takes, so this is the length of one
    // output row.
    const size_t row = static_cast<size_t>(image.width()) * static_cast<size_t>(format);
    for (int y = 0; y < image.height(); ++y, out += row) {
        const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        if (imageMode == model::ImageBlackAndWhite) {
            bitmap::detail::rowToBlackWhite(src, image.width(), out);
        } else if (format == model::PixelGray8) {
            bitmap::detail::rowToGray(src, image.width(), out);
        } else if (format == model::PixelRgb8) {
            bitmap::detail::rowToRgb(src, image.width(), out);
        } else {
            bitmap::detail::rowToRgba(src, image.width(), out);
            // Gray with transparency: each pixel's three colour channels are set to its gray
            // value, and alpha is left as it is.
            if (imageMode == model::ImageGrayscale)
                for (uint8_t* px = out; px != out + row; px += 4)
                    px[0] = px[1] = px[2] = static_cast<uint8_t>(qGray(px[0], px[1], px[2]));
        }
    }
    return p;
}

} // namespace

model::Shape renderShapeToBitmap(const model::Shape& s, const ShapeBitmapOptions& options) {
    // Anything outside ImageBlackAndWhite..ImageSpotMultiChannel is refused, as is a resolution
    // that is zero, negative or not finite, before anything is drawn.
    if (options.imageMode < model::ImageBlackAndWhite ||
        options.imageMode > model::ImageSpotMultiChannel)
        throw std::invalid_argument("image mode " + std::to_string(options.imageMode) +
                                    " is not one of 0 to 10");
    if (!std::isfinite(options.resolution) || options.resolution <= 0)
        throw std::invalid_argument("a resolution is above 0 dots per inch, not " +
                                    std::to_string(options.resolution));
    const auto box = model::bounds(s);
    if (!box)
        throw std::invalid_argument("the shape has no extent to draw");
    if (!std::isfinite(box->x) || !std::isfinite(box->y) || !std::isfinite(box->width) ||
        !std::isfinite(box->height))
        throw std::invalid_argument("the shape's extent is not finite");

    const double resolution = options.resolution;
    QRectF area(box->x, box->y, box->width, box->height);
    const double pixel = millimetresPerInch / resolution;
    // A flat extent, such as a horizontal or vertical line, is widened to one pixel centred on it
    // so there is something to render. At 254 dpi a pixel is 0.1 mm, so a vertical line at x = 20
    // spans 19.95 to 20.05 mm.
    if (area.width() <= 0)
        area = QRectF(area.x() - pixel / 2, area.y(), pixel, area.height());
    if (area.height() <= 0)
        area = QRectF(area.x(), area.y() - pixel / 2, area.width(), pixel);

    const double width = pixelsOf(area.width(), resolution);
    const double height = pixelsOf(area.height(), resolution);
    if (width > files::maximumPictureSide || height > files::maximumPictureSide)
        throw std::length_error("a bitmap of " + pixelsText(width, height) +
                                " is too large: at most " +
                                std::to_string(files::maximumPictureSide) + " pixels a side");
    if (width * height > static_cast<double>(files::maximumPicturePixels))
        throw std::length_error(
            "a bitmap of " + pixelsText(width, height) + " is too large: at most " +
            std::to_string(files::maximumPicturePixels / 1000000) + " million pixels");
    // The rendered image, the bitmap's pixels and a conversion's copy.
    const double needed = width * height * 12;
    // At 12 bytes a pixel, 10000 x 10000 pixels needs about 1144 MB.
    if (needed > static_cast<double>(bitmap::detail::memoryBudget()))
        throw std::length_error("a bitmap of " + pixelsText(width, height) + " needs about " +
                                std::to_string(static_cast<long long>(needed / 1048576)) +
                                " MB, more than this machine can give");

    model::Page page;
    // The shape is drawn on its own, on a page whose only layer holds it, so nothing else of the
    // drawing appears in the bitmap.
    page.layers.push_back(model::Layer{0, {}, {s}, true});
    render::RenderOptions view;
    view.area = area;
    view.antialiasing = options.antialiasing;
    // Black and white has no transparency: what is clear shows white.
    view.background = options.transparent && options.imageMode != model::ImageBlackAndWhite
                          ? render::Background::Transparent
                          : render::Background::White;
    const QImage image = render::renderImage(page, resolution, resolution, view);

    // The bitmap shape covers the possibly widened area, so its extent matches the pixels rendered
    // for it.
    model::Shape result =
        model::shape(com::ShapeBitmap, area.x(), area.y(), area.width(), area.height());
    result.bitmap.pixels = convert(image, options.imageMode);
    result.bitmap.resolutionX = resolution;
    result.bitmap.resolutionY = resolution;
    // The rendered pixels are RGB, so a CMYK request is first marked RGB and then handed to
    // color::convertBitmapToCMYK.
    result.bitmap.imageMode =
        options.imageMode == model::ImageCMYK ? model::ImageRGB : options.imageMode;
    if (options.imageMode == model::ImageCMYK)
        color::convertBitmapToCMYK(result.bitmap);
    return result;
}

} // namespace mosvik::host::ops
