/*
 * Turns the model's shapes into Qt paths, brushes and pens, and paints pages with them. renderPage
 * sets one transform from page millimetres (y up) to device pixels. A Painter then walks each
 * wanted layer's shapes depth first, carrying each shape's matrix down to its members and
 * PowerClip contents, along with a flag that a listed shape passes to everything inside it. Text
 * becomes glyph outlines taken at a fixed pixel size and then scaled, and a per-thread cache of
 * font metrics serves both drawing and textExtent, textAscent and textLineSpacing. renderImage
 * wraps renderPage around a new transparent image, and toQImage and fromQImage move pixels between
 * the model and Qt.
 */
#include "Renderer.h"

#include "host/color/ColorManagement.h"

#include <QFont>
#include <QFontMetricsF>

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QRadialGradient>
#include <QStringList>
#include <utility>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace mosvik::host::render {

using namespace model;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double millimetresPerInch = 25.4;
constexpr double pointsPerInch = 72.0;
// Glyph outlines are taken at this pixel size and scaled down, so text has
// the same shape at every output resolution (no hinting to a device grid).
constexpr int glyphPixels = 1000;

int channel(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Normalized so that a box with a negative width or height still covers the same area with
// positive sides.
QRectF boxRect(const Shape& s) {
    return QRectF(s.x, s.y, s.width, s.height).normalized();
}

// Every text font is made at glyphPixels and the point size is applied later through glyphScale,
// so one face and style has the same QFont key, and the same cached metrics, at every text size.
QFont fontOf(const Text& t) {
    QFont f(QString::fromStdU16String(t.font));
    f.setPixelSize(glyphPixels);
    f.setBold(t.bold);
    f.setItalic(t.italic);
    f.setUnderline(t.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Millimetres per glyph pixel: points are turned into millimetres and spread over the glyphPixels
// em. A 72-point text is 25.4 mm high, so k = 25.4 / 1000 = 0.0254.
double glyphScale(const Text& t) {
    return t.size * millimetresPerInch / pointsPerInch / glyphPixels;
}

// Metrics of a font at the glyph size. Making them asks the font system
// each time, which costs far more than the measuring; each thread keeps
// its own (font metrics are not shared between threads), a few fonts each.
const QFontMetricsF& metricsOf(const QFont& font) {
    // Found by the font's key in a linear scan; once 32 entries exist, the oldest inserted is
    // dropped first. The returned reference holds only until this thread asks for another font,
    // because a new entry can move the vector's elements, so callers use it before the next call.
    thread_local std::vector<std::pair<QString, QFontMetricsF>> cache;
    const QString key = font.key();
    for (const auto& [k, m] : cache)
        if (k == key)
            return m;
    if (cache.size() >= 32)
        cache.erase(cache.begin());
    cache.emplace_back(key, QFontMetricsF(font));
    return cache.back().second;
}

// Splits on line feeds only. A trailing line feed gives a final empty line, which still counts
// toward the height and the line positions.
QStringList linesOf(const Text& t) {
    return QString::fromStdU16String(t.text).split(QLatin1Char('\n'));
}

// Places the lines downwards from the top of the box. Line i's baseline is the box's top minus the
// ascent and i line spacings, all scaled by k. Empty lines add no glyphs but keep their slot, so
// text after a blank line moves down one spacing.
QPainterPath textPath(const Shape& s) {
    const QFont font = fontOf(s.text);
    const QFontMetricsF& metrics = metricsOf(font);
    const double k = glyphScale(s.text);
    const QRectF box = boxRect(s);
    const double top = box.y() + box.height();
    QPainterPath letters;
    // Winding fill, so glyphs that overlap each other are not cut out where they cross.
    letters.setFillRule(Qt::WindingFill);
    const QStringList lines = linesOf(s.text);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        QPainterPath line;
        line.addText(0, 0, font, lines[i]);
        // Glyphs come y-down around their baseline; flip them upright.
        const double baseline = top - (metrics.ascent() + i * metrics.lineSpacing()) * k;
        // The map scales by k, negates y and moves the origin to (box.x, baseline). With k =
        // 0.0254, a glyph point 700 pixels above its baseline (y = -700) lands 17.78 mm above the
        // baseline.
        letters.addPath(QTransform(k, 0, 0, -k, box.x(), baseline).map(line));
    }
    return letters;
}

// Qt measures arc angles clockwise in its y-down space, which is
// counter-clockwise in the model's y-up space once negated.
void roundedRect(QPainterPath& path, const Shape& s) {
    const QRectF b = boxRect(s);
    // Each radius is clamped to between 0 and half the shorter side, so corners never overrun each
    // other: in a 10 by 4 box a radius of 5 becomes 2, and a negative one becomes 0.
    const double half = std::min(b.width(), b.height()) / 2;
    auto r = [&](double v) {
        return std::clamp(v, 0.0, half);
    };
    const double ll = r(s.corners.lowerLeft), lr = r(s.corners.lowerRight);
    const double ur = r(s.corners.upperRight), ul = r(s.corners.upperLeft);
    const double left = b.x(), bottom = b.y(), right = b.x() + b.width(), top = b.y() + b.height();
    // The outline starts just after the lower-left rounding and runs counter-clockwise in y-up
    // space: bottom, right, top and left edges, each followed by its corner arc when that corner
    // has a radius.
    path.moveTo(left + ll, bottom);
    path.lineTo(right - lr, bottom);
    // For the lower-right corner, Qt's angle 90 (written -270) is the point (right - lr, bottom),
    // where the bottom edge ended. Sweeping -90 reaches angle 0, the point (right, bottom + lr),
    // where the right edge begins.
    if (lr > 0)
        path.arcTo(QRectF(right - 2 * lr, bottom, 2 * lr, 2 * lr), -270, -90);
    path.lineTo(right, top - ur);
    if (ur > 0)
        path.arcTo(QRectF(right - 2 * ur, top - 2 * ur, 2 * ur, 2 * ur), 0, -90);
    path.lineTo(left + ul, top);
    if (ul > 0)
        path.arcTo(QRectF(left, top - 2 * ul, 2 * ul, 2 * ul), -90, -90);
    path.lineTo(left, bottom + ll);
    if (ll > 0)
        path.arcTo(QRectF(left, bottom, 2 * ll, 2 * ll), -180, -90);
    path.closeSubpath();
}

void ellipse(QPainterPath& path, const Shape& s) {
    const QRectF b = boxRect(s);
    if (s.arcs.kind == EllipseFull) {
        path.addEllipse(b);
        return;
    }
    // The sweep is end minus start, wrapped into (0, 360]. Start 300 and end 60 give fmod = -240,
    // then 120; equal angles give 0, then a full 360.
    double sweep = std::fmod(s.arcs.endAngle - s.arcs.startAngle, 360.0);
    if (sweep <= 0)
        sweep += 360;
    // A pie starts at the centre, so closing the subpath joins both ends of the arc to it with
    // straight lines.
    if (s.arcs.kind == EllipsePie) {
        path.moveTo(b.center());
        path.arcTo(b, -s.arcs.startAngle, -sweep);
        path.closeSubpath();
    } else {
        // An arc starts at its first point with no line from the centre, and it is left open.
        path.arcMoveTo(b, -s.arcs.startAngle);
        path.arcTo(b, -s.arcs.startAngle, -sweep);
    }
}

// Any node type other than move or cubic is drawn as a straight line to the node. A subpath is
// closed only when it is marked closed and has at least one node.
void curve(QPainterPath& path, const Shape& s) {
    for (const Subpath& sub : s.paths) {
        for (const Node& n : sub.nodes) {
            if (n.type == NodeMove)
                path.moveTo(n.x, n.y);
            else if (n.type == NodeCubic)
                path.cubicTo(n.c1x, n.c1y, n.c2x, n.c2y, n.x, n.y);
            else
                path.lineTo(n.x, n.y);
        }
        if (sub.closed && !sub.nodes.empty())
            path.closeSubpath();
    }
}

// Gives a null image for an unknown format, a side of zero or less, or a byte count other than
// width × height × bytes per pixel; for example, 3 × 2 RGB needs exactly 18 bytes. Rows are taken
// as packed, width × bpp bytes each.
QImage viewOf(const Pixels& p) {
    const int bpp = bytesPerPixel(p.format);
    const size_t needed =
        static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * static_cast<size_t>(bpp);
    if (bpp == 0 || p.width <= 0 || p.height <= 0 || p.bytes.size() != needed)
        return {};
    const QImage::Format format = p.format == PixelGray8  ? QImage::Format_Grayscale8
                                  : p.format == PixelRgb8 ? QImage::Format_RGB888
                                                          : QImage::Format_RGBA8888;
    // Read-only and not copied: the pixels outlive the painting.
    return QImage(p.bytes.data(), p.width, p.height, static_cast<qsizetype>(p.width) * bpp, format);
}

// A uniform colour with no alpha, a fountain without stops, or any other fill type gives NoBrush,
// which draw() takes as nothing to fill.
QBrush fillBrush(const Shape& s, const QTransform& toPage) {
    if (s.fill.type == com::FillUniform) {
        const QColor c = toQColor(s.fill.color);
        return c.alpha() == 0 ? QBrush() : QBrush(c);
    }
    if (s.fill.type != com::FillFountain || s.fill.fountain.stops.empty())
        return QBrush();
    const Fountain& f = s.fill.fountain;
    const Box box = localBox(s).value_or(Box{});
    // Fountain ends are fractions of the local box: with a box at x 10 and width 40, startX 0.25
    // puts the start at x 20.
    const QPointF start(box.x + f.startX * box.width, box.y + f.startY * box.height);
    const QPointF end(box.x + f.endX * box.width, box.y + f.endY * box.height);
    QGradientStops stops;
    // Positions are clamped to 0..1 and stably sorted, so stops given out of order still ascend,
    // and stops at the same position keep their given order.
    for (const ColorStop& stop : f.stops)
        stops.append({std::clamp(stop.position, 0.0, 1.0), toQColor(stop.color)});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QBrush brush;
    if (f.kind == FountainRadial) {
        // A radial fountain is centred at the start point, and the distance to the end point is
        // its radius.
        QRadialGradient g(start, std::hypot(end.x() - start.x(), end.y() - start.y()));
        g.setStops(stops);
        brush = QBrush(g);
    } else {
        QLinearGradient g(start, end);
        g.setStops(stops);
        brush = QBrush(g);
    }
    // The gradient is laid out in local space and follows the matrix.
    brush.setTransform(toPage);
    return brush;
}

// No pen for a width of zero or less, or for a colour with no alpha. Cap and join codes other than
// those listed fall back to flat caps and miter joins.
QPen outlinePen(const Outline& o) {
    const QColor c = toQColor(o.color);
    if (o.width <= 0 || c.alpha() == 0)
        return QPen(Qt::NoPen);
    QPen pen(QBrush(c), o.width);
    pen.setCapStyle(o.cap == CapRound    ? Qt::RoundCap
                    : o.cap == CapSquare ? Qt::SquareCap
                                         : Qt::FlatCap);
    pen.setJoinStyle(o.join == JoinRound   ? Qt::RoundJoin
                     : o.join == JoinBevel ? Qt::BevelJoin
                                           : Qt::MiterJoin);
    if (!o.dashes.empty()) {
        QVector<qreal> pattern(o.dashes.begin(), o.dashes.end());
        if (pattern.size() % 2 == 1) // Qt wants pairs; an odd list repeats
            pattern += pattern;
        // With the doubling, {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}, so dash and gap swap roles on
        // the second pass.
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Serves one renderPage call. pageToDevice is kept because drawBitmap replaces the painter's
// transform and has to rebuild it.
class Painter {
public:
    Painter(QPainter& p, const RenderOptions& o, QTransform pageToDevice)
        : p_(p), options_(o), pageToDevice_(pageToDevice) {}

    // included becomes true once this shape or any container above it is listed, or when no shape
    // list is given. It flows down to members and contents, so listing a group draws all of it.
    void draw(const Shape& s, const QTransform& parentToPage, bool included) {
        included = included || !options_.shapes ||
                   std::find(options_.shapes->begin(), options_.shapes->end(), s.id) !=
                       options_.shapes->end();
        // Qt maps row vectors, so the shape's own matrix applies first and its parent's chain
        // after it: a point goes from local to parent to page.
        const QTransform toPage = toQTransform(s.matrix) * parentToPage;
        if (s.type == com::ShapeGroup) {
            for (const Shape& c : s.children)
                draw(c, toPage, included);
            return;
        }
        // The path is in page millimetres; the painter's transform (pageToDevice) takes it to
        // pixels.
        const QPainterPath path = toPage.map(localPath(s));
        if (included) {
            if (s.type == com::ShapeBitmap)
                drawBitmap(s, toPage);
            else if (QBrush brush = fillBrush(s, toPage); brush.style() != Qt::NoBrush)
                p_.fillPath(path, brush);
        }
        // PowerClip contents are painted after the fill and before the outline, clipped to this
        // path intersected with any clip already set. save and restore keep that clip from
        // reaching later siblings. Contents are visited even when this shape is not included, so a
        // listed shape inside still draws.
        if (!s.powerClip.empty()) {
            p_.save();
            p_.setClipPath(path, Qt::IntersectClip);
            for (const Shape& c : s.powerClip)
                draw(c, toPage, included);
            p_.restore();
        }
        if (included)
            if (QPen pen = outlinePen(s.outline); pen.style() != Qt::NoPen)
                p_.strokePath(path, pen);
    }

private:
    // place maps image pixels onto the box. x scales by box width over image width; y scales by
    // minus box height over image height, starting from the box's top. A 100-row image in a 50 mm
    // box puts row 0 at the top and each row 0.5 mm below the one before.
    void drawBitmap(const Shape& s, const QTransform& toPage) {
        const QImage image = viewOf(s.bitmap.pixels);
        if (image.isNull())
            return;
        const QRectF b = boxRect(s);
        // Image rows run top first; the box is y-up.
        const QTransform place(b.width() / image.width(), 0, 0, -b.height() / image.height(), b.x(),
                               b.y() + b.height());
        p_.save();
        // setTransform replaces the current transform, so the page-to-device step is multiplied in
        // here, and restore puts pageToDevice back for the next shape.
        p_.setTransform(place * toPage * pageToDevice_);
        p_.drawImage(QPointF(0, 0), image);
        p_.restore();
    }

    QPainter& p_;
    const RenderOptions& options_;
    QTransform pageToDevice_;
};

} // namespace

QTransform toQTransform(const Matrix& m) {
    return QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
}

// Missing values read as 0, so an RGB colour with only {200} gives (200, 0, 0). Any model not
// listed gives transparent, which fillBrush and outlinePen turn into no brush and no pen.
QColor toQColor(const Color& c) {
    auto v = [&](size_t i) {
        return i < c.values.size() ? c.values[i] : 0.0;
    };
    switch (c.model) {
    case com::ColorModelRGB:
        return QColor(channel(v(0)), channel(v(1)), channel(v(2)));
    case com::ColorModelCMYK:
        return QColor(color::cmykToScreen(v(0), v(1), v(2), v(3)));
    case com::ColorModelGray: {
        const int level = channel(v(0));
        return QColor(level, level, level);
    }
    case com::ColorModelRegistration:
        return QColor(0, 0, 0);
    default:
        return QColor(Qt::transparent);
    }
}

// Bitmaps and any other type not listed give their box as a plain rectangle.
QPainterPath localPath(const Shape& s) {
    QPainterPath path;
    switch (s.type) {
    case com::ShapeGroup:
        return path;
    case com::ShapeEllipse:
        ellipse(path, s);
        return path;
    case com::ShapeCurve:
        curve(path, s);
        return path;
    case com::ShapeText:
        return textPath(s);
    case com::ShapeRectangle:
        roundedRect(path, s);
        return path;
    default:
        path.addRect(boxRect(s));
        return path;
    }
}

QPainterPath shapePath(const Shape& s) {
    return toQTransform(s.matrix).map(localPath(s));
}

// Uses the same metrics and scale as textPath, so the measured size matches what is drawn; the
// height counts every line, empty ones too.
QSizeF textExtent(const Text& text) {
    const QFontMetricsF& metrics = metricsOf(fontOf(text));
    const double k = glyphScale(text);
    double widest = 0;
    const QStringList lines = linesOf(text);
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return QSizeF(widest * k, lines.size() * metrics.lineSpacing() * k);
}

double textAscent(const Text& text) {
    return metricsOf(fontOf(text)).ascent() * glyphScale(text);
}

double textLineSpacing(const Text& text) {
    return metricsOf(fontOf(text)).lineSpacing() * glyphScale(text);
}

void renderPage(QPainter& painter, const Page& page, const RenderOptions& options) {
    const QRectF area =
        options.area.isEmpty() ? QRectF(page.x, page.y, page.width, page.height) : options.area;
    // An empty target takes the device's full size. With neither a target nor a device, or with an
    // empty area, nothing is drawn and the painter is left untouched.
    QRectF target = options.target;
    if (target.isEmpty() && painter.device())
        target = QRectF(0, 0, painter.device()->width(), painter.device()->height());
    if (target.isEmpty() || area.isEmpty())
        return;

    painter.save();
    // The transform is reset so that the target and clip are in device pixels. An existing clip is
    // intersected rather than replaced, so the caller's clip stays in force.
    painter.resetTransform();
    painter.setClipRect(target, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (options.background == Background::White)
        painter.fillRect(target, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, options.antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options.antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing, options.antialiasing);

    // With area (0, 0, 210, 297) and target (0, 0, 2100, 2970), sx = sy = 10. Page point (0, 297),
    // the area's top-left, maps to pixel (0, 0), and (210, 0) maps to (2100, 2970).
    const double sx = target.width() / area.width();
    const double sy = target.height() / area.height();
    const double areaTop = area.y() + area.height();
    const QTransform pageToDevice(sx, 0, 0, -sy, target.x() - area.x() * sx,
                                  target.y() + areaTop * sy);
    painter.setTransform(pageToDevice);

    Painter draw(painter, options, pageToDevice);
    // A listed layer id draws that layer whatever its visibility. Layers are walked in the page's
    // order either way, so the list's order does not change stacking. Top-level shapes start from
    // an identity parent and not included.
    for (const Layer& layer : page.layers) {
        const bool wanted = options.layers
                                ? std::find(options.layers->begin(), options.layers->end(),
                                            layer.id) != options.layers->end()
                                : layer.visible;
        if (!wanted)
            continue;
        for (const Shape& s : layer.shapes)
            draw.draw(s, QTransform(), false);
    }
    painter.restore();
}

// 210 mm at 300 dpi is 2480.3 pixels, so 2480; a side that rounds to 0 becomes 1.
QSize pixelSize(const QRectF& area, double dpiX, double dpiY) {
    auto side = [](double millimetres, double dpi) {
        return std::max(1, static_cast<int>(std::lround(millimetres / millimetresPerInch * dpi)));
    };
    return QSize(side(area.width(), dpiX), side(area.height(), dpiY));
}

// options is taken by value, so area can be filled in and target set to the whole image without
// touching the caller's copy.
QImage renderImage(const Page& page, double dpiX, double dpiY, RenderOptions options) {
    if (options.area.isEmpty())
        options.area = QRectF(page.x, page.y, page.width, page.height);
    const QSize size = pixelSize(options.area, dpiX, dpiY);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A null QImage here means the allocation failed; it is reported as a runtime_error that names
    // the size.
    if (image.isNull())
        throw std::runtime_error("not enough memory for an image of " +
                                 std::to_string(size.width()) + " x " +
                                 std::to_string(size.height()) + " pixels");
    image.fill(Qt::transparent);
    // Dots per metre from dots per inch: 300 dpi gives 300 / 0.0254 = 11811.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / 0.0254)));
    options.target = QRectF(QPointF(0, 0), QSizeF(size));
    QPainter painter(&image);
    renderPage(painter, page, options);
    // end() finishes the painting before the image is returned.
    painter.end();
    return image;
}

// copy() gives an image that owns its bytes, so it outlives p; unusable Pixels give a null image.
QImage toQImage(const Pixels& p) {
    return viewOf(p).copy();
}

Pixels fromQImage(const QImage& image) {
    if (image.isNull())
        return Pixels{0, 0, PixelRgba8, {}};
    QImage converted;
    int32_t format;
    if (image.isGrayscale() && !image.hasAlphaChannel()) {
        converted = image.convertToFormat(QImage::Format_Grayscale8);
        format = PixelGray8;
    } else if (!image.hasAlphaChannel()) {
        converted = image.convertToFormat(QImage::Format_RGB888);
        format = PixelRgb8;
    } else {
        converted = image.convertToFormat(QImage::Format_RGBA8888);
        format = PixelRgba8;
    }
    Pixels p = pixels(converted.width(), converted.height(), format);
    const size_t row = static_cast<size_t>(converted.width()) * static_cast<size_t>(format);
    uint8_t* out = p.bytes.writable().data();
    // Copied row by row because a QImage scan line can be padded past its pixels, while Pixels
    // rows are packed.
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(out + row * static_cast<size_t>(y), converted.constScanLine(y), row);
    return p;
}

} // namespace mosvik::host::render
