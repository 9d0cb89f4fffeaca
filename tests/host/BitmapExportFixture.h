// The fixture of the bitmap export tests: a document to draw on and a
// folder for the files, with helpers that export and read back.
#pragma once

#include "HostFixture.h"
#include "ImageFacts.h"

#include "Drawings.h"

#include "host/color/ColorManagement.h"
#include "host/export/BitmapExport.h"
#include "host/render/Renderer.h"

#include <Magick++.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>

namespace mosvik::host::test {

// The tests speak the host interfaces' names, as the plug-in does.
using namespace com;
using model::Box;

// At 254 dpi one millimetre is ten pixels.
constexpr int32_t dpi = 254;
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb green = qRgb(0, 128, 0);
const QRgb white = qRgb(255, 255, 255);

// What one export passes; areas in the document's unit (millimetres here).
struct Request {
    int32_t filter = bitmap::FilterPng;
    int32_t range = 1;
    int32_t imageType = model::ImageRGB;
    int32_t compression = 0;
    bool transparent = false;
    bool smooth = false;
    bool layers = false;
    int32_t dpiX = dpi;
    int32_t dpiY = dpi;
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    std::optional<Box> area;
};

inline bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

inline std::string describe(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ", " + std::to_string(qAlpha(c)) + ")";
}

// The drawing: on the page's bottom layer a green band (10, 40)-(90, 50);
// on the layer above a red rectangle (10, 10)-(50, 30) and a blue ellipse
// (60, 10)-(90, 30); a hidden layer with a black square inside them. The
// content's box is (10, 10)-(90, 50): 800 x 400 pixels at 254 dpi, the red
// rectangle's middle at pixel (200, 300), the green band's at (400, 50),
// the blue ellipse's at (650, 300), nothing at (450, 150).
inline model::Drawing exportDrawing() {
    model::Drawing d;
    model::Page page;
    page.name = u"Page 1";
    auto shape = [](int32_t type, double x, double y, double w, double h, model::Color c) {
        model::Shape s = model::shape(type, x, y, w, h);
        s.fill = model::uniform(c);
        return s;
    };
    model::Layer back{
        0, u"Back", {shape(com::ShapeRectangle, 10, 40, 80, 10, model::rgb(0, 128, 0))}};
    model::Layer front{0,
                       u"Front",
                       {shape(com::ShapeRectangle, 10, 10, 40, 20, model::rgb(255, 0, 0)),
                        shape(com::ShapeEllipse, 60, 10, 30, 20, model::rgb(0, 0, 255))}};
    model::Layer hidden{0, u"Hidden", {shape(com::ShapeRectangle, 40, 20, 10, 10, model::gray(0))}};
    hidden.visible = false;
    page.layers = {back, front, hidden};
    d.pages.push_back(page);
    return d;
}

class BitmapExportTest : public HostTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        doc = app.openDocument(u"/drawings/export.cdr", exportDrawing());
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    ComPtr<IVGStructExportOptions> options(const Request& r) {
        ComPtr<IVGStructExportOptions> o;
        check(host(), host()->CreateStructExportOptions(o.put()));
        check(o, o->put_ImageType(r.imageType));
        check(o, o->put_Compression(r.compression));
        check(o, o->put_TransparentBG(r.transparent ? VARIANT_TRUE : VARIANT_FALSE));
        check(o, o->put_AntiAliasingType(r.smooth ? 1 : 0));
        check(o, o->put_MaintainLayers(r.layers ? VARIANT_TRUE : VARIANT_FALSE));
        check(o, o->put_ResolutionX(r.dpiX));
        check(o, o->put_ResolutionY(r.dpiY));
        check(o, o->put_SizeX(r.sizeX));
        check(o, o->put_SizeY(r.sizeY));
        if (r.area) {
            ComPtr<IVGRect> rect;
            check(host(), host()->CreateRect(r.area->x, r.area->y, r.area->width, r.area->height,
                                             rect.put()));
            check(o, o->put_ExportArea(rect.get()));
        }
        return o;
    }

    // Exports through the automation objects; throws HostError on failure.
    void exportTo(const QString& file, const Request& r) {
        auto o = options(r);
        auto d = activeDocument();
        ComPtr<IVGExportFilter> handle;
        const std::u16string name = file.toStdU16String();
        check(d, d->ExportEx(name.c_str(), r.filter, r.range, o.get(), nullptr, handle.put()));
        ASSERT_TRUE(handle);
        check(handle, handle->Finish());
    }

    // The folder's entries, to prove nothing else was left in it.
    QStringList entries() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir folder;
    DocumentId doc = 0;
};

} // namespace mosvik::host::test
