// Writes the example drawings of examples/ from code, so that they can be
// made again whenever the drawing format changes:
//   mosvik1-make-examples OUTPUT_FOLDER
#include "host/Model.h"
#include "host/files/NativeFormat.h"
#include "host/render/Renderer.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cmath>

using namespace mosvik::host;
using namespace mosvik::host::model;

namespace {

// Shared id counter for every page, layer and shape. Ids are unique within one drawing only
// because main resets it to 1 before building each of the later drawings.
Id nextId = 1;

// Takes the shape by value and returns the renamed copy, so calls nest around the other builders.
Shape named(Shape s, const char16_t* name) {
    s.name = name;
    return s;
}

// The fill is always replaced. The outline is set only for a positive width, so the default of
// zero keeps whatever outline the shape already had.
Shape filled(Shape s, Color fill, double outlineWidth = 0, Color line = {}) {
    s.fill = uniform(fill);
    if (outlineWidth > 0)
        s.outline = outline(outlineWidth, line);
    return s;
}

// Builds a text shape whose box is measured from its font rather than given. The fill colour
// becomes the text colour.
Shape text(const char16_t* content, const char16_t* font, double size, double x, double y,
           Color color, bool bold = false) {
    Shape s;
    s.type = mosvik::com::ShapeText;
    s.text.text = content;
    s.text.font = font;
    s.text.size = size;
    s.text.bold = bold;
    // Measured only after content, font, size and bold are set, since each of them changes the
    // extent.
    const QSizeF extent = render::textExtent(s.text);
    s.x = x;
    s.y = y;
    s.width = extent.width();
    s.height = extent.height();
    s.fill = uniform(color);
    return s;
}

// A small photograph stand-in: a sky gradient over hills, drawn here so the
// example carries real pixels.
Shape landscape(double x, double y, double width, double height) {
    // The bitmap is 240 by 160 pixels in RGB888, matching the ImageRGB mode set on the shape
    // below.
    QImage image(240, 160, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(220, 235, 250));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(180, 40), 18, 18);
    p.setBrush(QColor(60, 140, 70));
    QPainterPath hills;
    hills.moveTo(0, 120);
    hills.cubicTo(60, 80, 120, 140, 240, 100);
    hills.lineTo(240, 160);
    hills.lineTo(0, 160);
    p.drawPath(hills);
    // Ends painting before the image is converted, so every stroke is in the pixels.
    p.end();
    Shape s;
    s.type = mosvik::com::ShapeBitmap;
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    s.bitmap.pixels = render::fromQImage(image);
    // Derives dpi from the 240 pixel width over the width in inches. For a width of 257 mm that is
    // 240 / 10.12, about 23.7 dpi. The vertical resolution copies it, so non-square pixels need
    // photo's override.
    s.bitmap.resolutionX = s.bitmap.resolutionY = 240 / (width / 25.4);
    s.bitmap.imageMode = ImageRGB;
    return s;
}

// The photograph at a resolution of its own, its size following from it.
Shape photo(double x, double y, double dpiX, double dpiY) {
    // The size follows from pixels over dpi. photo(…, 600, 300) gives 240 / 600 × 25.4 = 10.16 mm
    // by 160 / 300 × 25.4 ≈ 13.55 mm. Landscape's derived value then equals 600 on both axes, so
    // resolutionY must be reset to 300.
    Shape s = landscape(x, y, 240 / dpiX * 25.4, 160 / dpiY * 25.4);
    s.bitmap.resolutionX = dpiX;
    s.bitmap.resolutionY = dpiY;
    return s;
}

Fill fountain(std::vector<ColorStop> stops) {
    Fill f;
    f.type = mosvik::com::FillFountain;
    f.fountain.stops = std::move(stops);
    return f;
}

// The page takes an id first and its one layer the next. That layer is made active, so add's
// default index 0 always exists.
Page page(const char16_t* name, double width, double height) {
    Page p;
    p.id = nextId++;
    p.name = name;
    p.width = width;
    p.height = height;
    Layer layer;
    layer.id = nextId++;
    layer.name = u"图层 1";
    p.layers.push_back(layer);
    p.activeLayer = layer.id;
    return p;
}

// Numbers the shape before its children and PowerClip contents, recursing to any depth. Shapes
// built by the helpers carry no id until they are added.
void assignIds(Shape& s) {
    s.id = nextId++;
    for (auto& c : s.children)
        assignIds(c);
    for (auto& c : s.powerClip)
        assignIds(c);
}

// The layer index is not range-checked, so it must name a layer already on the page.
void add(Page& p, Shape s, size_t layer = 0) {
    assignIds(s);
    p.layers[layer].shapes.push_back(std::move(s));
}

Drawing poster() {
    Drawing d;
    // Page 1: the poster itself.
    Page cover = page(u"封面", 297, 420);
    add(cover, named(filled(shape(mosvik::com::ShapeRectangle, 0, 0, 297, 420), cmyk(5, 0, 10, 0)),
                     u"背景"));
    Shape banner = filled(shape(mosvik::com::ShapeRectangle, 20, 330, 257, 70), cmyk(90, 40, 0, 0),
                          1.5, cmyk(0, 0, 0, 100));
    banner.corners = {6, 6, 6, 6};
    add(cover, named(banner, u"横幅"));
    add(cover,
        named(text(u"夏季音乐节", u"Noto Sans CJK SC", 72, 40, 345, rgb(255, 255, 255), true),
              u"标题"));
    add(cover, named(text(u"2026 年 7 月 18 日 · 湖畔公园", u"Noto Sans CJK SC", 24, 40, 300,
                          rgb(30, 30, 30)),
                     u"日期"));
    // A framed photograph: the bitmap clipped to a rounded frame.
    Shape frame = filled(shape(mosvik::com::ShapeRectangle, 30, 110, 237, 170), rgb(255, 255, 255),
                         1, gray(90));
    frame.corners = {12, 12, 12, 12};
    // The picture spans 20–277 by 100–290 while the frame spans 30–267 by 110–280. It overhangs by
    // 10 mm on every side and only the frame's rounded interior shows.
    frame.powerClip.push_back(landscape(20, 100, 257, 190));
    add(cover, named(frame, u"照片框"));
    // A group of three stage lights.
    std::vector<Shape> lights;
    for (int i = 0; i < 3; ++i) {
        // Lights sit at x = 60, 130 and 200, with their green channel rising 120, 170, 220 from
        // one light to the next.
        Shape e = filled(shape(mosvik::com::ShapeEllipse, 60 + 70.0 * i, 40, 40, 40),
                         rgb(240, 120 + 50 * i, 40), 0.5, gray(40));
        lights.push_back(named(e, i == 0 ? u"灯1" : i == 1 ? u"灯2" : u"灯3"));
    }
    add(cover, named(group(lights), u"舞台灯"));
    // A single open subpath, since its flag is false, so it is stroked but never closed into a
    // fill.
    Shape wave = curve({Subpath{{moveTo(20, 20), cubicTo(80, 60, 160, -10, 277, 25)}, false}});
    wave.outline = outline(2, cmyk(0, 80, 90, 0));
    wave.outline.dashes = {4, 2};
    add(cover, named(wave, u"波浪线"));
    d.pages.push_back(cover);

    // Page 2: the programme.
    Page programme = page(u"节目单", 297, 420);
    add(programme,
        named(text(u"节目单", u"Noto Sans CJK SC", 48, 30, 360, cmyk(90, 40, 0, 0), true),
              u"节目标题"));
    const char16_t* acts[] = {u"18:00  开场：城市合唱团", u"19:30  爵士四重奏",
                              u"21:00  湖畔电子之夜"};
    for (int i = 0; i < 3; ++i) {
        // Rows fall 60 mm apart at y = 280, 220 and 160. Each label sits 12 mm above its row's y,
        // and the black tint rises 8, 14, 20.
        add(programme, filled(shape(mosvik::com::ShapeRectangle, 30, 280 - 60.0 * i, 237, 40),
                              cmyk(0, 0, 0, 8 + 6 * i)));
        add(programme, text(acts[i], u"Noto Sans CJK SC", 20, 40, 292 - 60.0 * i, gray(20)));
    }
    // Ten points alternating outer and inner corners, closed by the true flag so the fill applies.
    Shape star = curve({polyline({{148.5, 80},
                                  {160, 50},
                                  {192, 50},
                                  {166, 32},
                                  {176, 0},
                                  {148.5, 20},
                                  {121, 0},
                                  {131, 32},
                                  {105, 50},
                                  {137, 50}},
                                 true)});
    star.fill = uniform(cmyk(0, 20, 100, 0));
    star.outline = outline(0.5, registration());
    add(programme, named(star, u"星"));
    d.pages.push_back(programme);

    // Page 3: sponsors, on a second layer above a backdrop.
    Page sponsors = page(u"赞助", 297, 420);
    // Pushed after page() made layer 0, so this layer is index 1 and its shapes stack above the
    // backdrop.
    Layer top;
    top.id = nextId++;
    top.name = u"标志";
    sponsors.layers.push_back(top);
    Shape backdrop = shape(mosvik::com::ShapeRectangle, 0, 0, 297, 420);
    backdrop.fill.type = mosvik::com::FillFountain;
    backdrop.fill.fountain.kind = FountainLinear;
    // Start and end share x = 0.5, so the gradient changes only along y.
    backdrop.fill.fountain.startX = 0.5;
    backdrop.fill.fountain.startY = 0;
    backdrop.fill.fountain.endX = 0.5;
    backdrop.fill.fountain.endY = 1;
    backdrop.fill.fountain.stops = {{0, rgb(255, 255, 255)}, {1, rgb(200, 220, 255)}};
    add(sponsors, named(backdrop, u"渐变背景"), 0);
    // Four circles at x = 40, 100, 160 and 220 go to layer 1. Red climbs by 40 and blue falls by
    // 40 from each circle to the next.
    for (int i = 0; i < 4; ++i)
        add(sponsors,
            filled(shape(mosvik::com::ShapeEllipse, 40 + 60.0 * i, 200, 40, 40),
                   rgb(40 * i, 100, 200 - 40 * i)),
            1);
    d.pages.push_back(sponsors);
    // The cover is made active. Pages were pushed in order, so index 0 is the first page.
    d.activePage = d.pages[0].id;
    return d;
}

Drawing businessCard() {
    Drawing d;
    Page front = page(u"名片", 90, 54);
    add(front, named(filled(shape(mosvik::com::ShapeRectangle, 0, 0, 90, 54), rgb(255, 255, 255),
                            0.2, gray(180)),
                     u"卡片"));
    add(front,
        named(filled(shape(mosvik::com::ShapeRectangle, 0, 44, 90, 10), cmyk(100, 60, 0, 10)),
              u"色条"));
    add(front, named(text(u"王小明", u"Noto Sans CJK SC", 14, 8, 28, gray(10), true), u"姓名"));
    add(front,
        named(text(u"设计总监 · 莫斯维克印务", u"Noto Sans CJK SC", 7, 8, 20, gray(60)), u"职位"));
    add(front,
        named(text(u"电话 138 0000 0000", u"Noto Sans CJK SC", 6.5, 8, 9, gray(30)), u"电话"));
    add(front, named(filled(shape(mosvik::com::ShapeEllipse, 66, 8, 16, 16), cmyk(0, 60, 100, 0)),
                     u"标志"));
    d.pages.push_back(front);
    d.activePage = front.id;
    return d;
}

// A job as it arrives at a print shop: RGB colours everywhere, live text
// (some of it inside a group inside a PowerClip), a fountain with one
// CMYK stop among RGB ones, and photographs above, at and below 300 dpi.
Drawing printJob() {
    Drawing d;
    Page front = page(u"正面", 148, 210);
    add(front, named(filled(shape(mosvik::com::ShapeRectangle, 0, 0, 148, 210), rgb(255, 244, 228),
                            0.5, rgb(200, 80, 40)),
                     u"底色"));
    add(front,
        named(text(u"春季新品发布", u"Noto Sans CJK SC", 24, 14, 176, rgb(180, 30, 40), true),
              u"标题"));
    Shape badge = shape(mosvik::com::ShapeEllipse, 96, 120, 40, 40);
    // A three-stop fountain whose middle stop is CMYK between two RGB stops.
    badge.fill =
        fountain({{0, rgb(255, 60, 40)}, {0.5, cmyk(0, 0, 100, 0)}, {1, rgb(40, 80, 220)}});
    badge.outline = outline(0.8, rgb(20, 20, 20));
    add(front, named(badge, u"徽章"));
    Shape frame = named(filled(shape(mosvik::com::ShapeRectangle, 14, 40, 120, 70),
                               rgb(255, 255, 255), 0.6, rgb(0, 120, 200)),
                        u"图框");
    // At 600 × 300 dpi the photo is only about 10 by 14 mm inside the 120 by 70 mm frame.
    frame.powerClip.push_back(named(photo(18, 44, 600, 300), u"照片 600×300"));
    // A group nested in the PowerClip. add assigns ids down through the clip into the group's
    // children.
    frame.powerClip.push_back(named(
        group(
            {named(filled(shape(mosvik::com::ShapeRectangle, 60, 50, 70, 16), rgb(30, 160, 90)),
                   u"标签底"),
             named(text(u"PowerClip 里的文字", u"Noto Sans CJK SC", 9, 63, 53, rgb(255, 255, 255)),
                   u"标签文字")}),
        u"标签"));
    add(front, frame);
    // At 300 dpi on both axes this photo is about 20.3 by 13.5 mm.
    add(front, named(photo(14, 8, 300, 300), u"照片 300×300"));
    d.pages.push_back(front);

    Page back = page(u"背面", 148, 210);
    // The 200 × 400 dpi photo measures 30.48 by about 10.16 mm.
    add(back, named(photo(14, 120, 200, 400), u"照片 200×400"));
    add(back, named(text(u"已是 CMYK 的文字", u"Noto Sans CJK SC", 12, 14, 90, cmyk(0, 80, 60, 0)),
                    u"说明"));
    // An open four-point polyline with only an outline and no fill set.
    Shape wave = curve({polyline({{14, 60}, {50, 80}, {90, 50}, {134, 70}}, false)});
    wave.outline = outline(1.2, rgb(120, 40, 160));
    add(back, named(wave, u"波浪线"));
    d.pages.push_back(back);
    d.activePage = d.pages[0].id;
    return d;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede the QGuiApplication constructor, which picks the platform plugin. Text
    // measuring and QPainter then work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // Wrong usage exits with 2, kept apart from the 1 used for a failed save.
    if (argc != 2) {
        err << "usage: mosvik1-make-examples OUTPUT_FOLDER\n";
        return 2;
    }
    // The folder argument is decoded with the local 8-bit encoding.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    try {
        // Any exception from building or saving stops the run. Files written before it stay on
        // disk.
        files::saveNative(poster(), out.filePath("poster.mvd"));
        // Resetting here makes each file's ids start at 1, independent of the drawings saved
        // before it.
        nextId = 1;
        files::saveNative(businessCard(), out.filePath("business-card.mvd"));
        nextId = 1;
        files::saveNative(printJob(), out.filePath("print-job.mvd"));
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
    return 0;
}
