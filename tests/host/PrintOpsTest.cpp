// The host operations of print preparation and the image-editor hand-off,
// through the automation interfaces: finding shapes, PowerClip contents and
// their editing, curves from text, colours to CMYK, bitmaps, matrices,
// saving with a version and importing a picture in place.
#include "HostFixture.h"

#include "host/render/Renderer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace mosvik::host::test {
namespace {

using namespace com;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The box is sized from the measured text extent, so the shape exactly fits its 24-point text.
model::Shape textShape(const char16_t* content, double x, double y) {
    model::Shape s;
    s.type = ShapeText;
    s.text.text = content;
    s.text.font = u"Liberation Sans";
    s.text.size = 24;
    const QSizeF extent = render::textExtent(s.text);
    s.x = x;
    s.y = y;
    s.width = extent.width();
    s.height = extent.height();
    s.fill = model::uniform(model::rgb(200, 20, 40));
    return s;
}

model::Shape picture(int w, int h, double dpiX, double dpiY) {
    // The box size in millimetres is pixels divided by dpi times 25.4. For example, 60 pixels at
    // 600 dpi gives 2.54 mm.
    model::Shape s = model::shape(ShapeBitmap, 10, 10, w / dpiX * 25.4, h / dpiY * 25.4);
    s.bitmap.pixels = model::pixels(w, h, model::PixelRgb8);
    s.bitmap.resolutionX = dpiX;
    s.bitmap.resolutionY = dpiY;
    return s;
}

class PrintOpsTest : public HostTest {
protected:
    // Each test gets a new document. The active document is taken to be that new one.
    void SetUp() override {
        id = app.newDocument();
        doc = activeDocument();
    }

    // Dereferences the lookup without a check, so the shape must exist in the drawing.
    model::Shape& shapeIn(model::Drawing& d, model::Id shape) {
        return model::locate(d, shape)->shape();
    }
    // Returns a copy, so it stays valid after the local drawing snapshot is gone.
    model::Shape current(model::Id shape) {
        model::Drawing d = app.drawing(id);
        return shapeIn(d, shape);
    }
    ComPtr<IVGShape> object(model::Id shape) {
        // Selecting the shape first is what makes ActiveShape return it. As a side effect, the
        // selection changes.
        app.setSelection(id, {shape});
        ComPtr<IVGShape> s;
        check(host(), host()->get_ActiveShape(s.put()));
        return s;
    }
    std::vector<std::u16string> namesOf(IVGShapeRange* range) {
        std::vector<std::u16string> names;
        int32_t n = 0;
        check(range, range->get_Count(&n));
        // Shape ranges count from 1.
        for (int32_t i = 1; i <= n; ++i) {
            ComPtr<IVGShape> s;
            check(range, range->get_Item(i, s.put()));
            names.push_back(nameOf(s.get()));
        }
        return names;
    }
    ComPtr<IVGShapeRange> find(int32_t type, bool recursive, const char16_t* query = nullptr,
                               const char16_t* name = nullptr) {
        // Arguments go to FindShapes in its own order: name, type, recursion, query.
        auto shapes = host_ops::pageShapes(activePage().get());
        ComPtr<IVGShapeRange> range;
        check(shapes, shapes->FindShapes(name, type, recursive ? VARIANT_TRUE : VARIANT_FALSE,
                                         query, range.put()));
        return range;
    }

    DocumentId id = 0;
    ComPtr<IVGDocument> doc;
};

// Setup: a rectangle whose PowerClip holds a group with text, a group of text and an ellipse, and
// a top-level text added last, which puts it in front.
TEST_F(PrintOpsTest, FindShapesByTypeNameRecursionAndQuery) {
    model::Shape clip = named(model::shape(ShapeRectangle, 0, 0, 50, 50), u"框");
    clip.powerClip.push_back(
        named(model::group({named(textShape(u"a", 1, 1), u"框内文字")}), u"框内组"));
    app.addShape(id, clip);
    app.addShape(id, named(model::group({named(textShape(u"b", 5, 5), u"组内文字"),
                                         named(model::shape(ShapeEllipse, 0, 0, 5, 5), u"圆")}),
                           u"组"));
    app.addShape(id, named(textShape(u"c", 9, 9), u"顶层文字"));

    EXPECT_THAT(namesOf(find(ShapeText, false).get()), ElementsAre(u"顶层文字"));
    // Members follow their group, front first; PowerClip contents are not
    // members.
    EXPECT_THAT(namesOf(find(ShapeText, true).get()), ElementsAre(u"顶层文字", u"组内文字"));
    // The type ShapeNone matches every type. The order shows the ellipse, added after the text,
    // ahead of it inside its group.
    EXPECT_THAT(namesOf(find(ShapeNone, true).get()),
                ElementsAre(u"顶层文字", u"组", u"圆", u"组内文字", u"框"));
    EXPECT_THAT(namesOf(find(ShapeNone, true, u"@com.PowerClip <> null").get()),
                ElementsAre(u"框"));
    // The query is matched without regard to case or spaces.
    EXPECT_THAT(namesOf(find(ShapeNone, true, u" @COM.powerclip   =  NULL ").get()),
                ElementsAre(u"顶层文字", u"组", u"圆", u"组内文字"));
    EXPECT_THAT(namesOf(find(ShapeNone, true, nullptr, u"圆").get()), ElementsAre(u"圆"));

    auto shapes = host_ops::pageShapes(activePage().get());
    ComPtr<IVGShapeRange> range;
    // A query other than the two PowerClip forms is refused. The error text then names the form
    // that is understood.
    EXPECT_EQ(shapes->FindShapes(nullptr, 0, VARIANT_TRUE, u"@name = 'x'", range.put()),
              E_INVALIDARG);
    EXPECT_THAT(hostErrorOf([&] {
                    check(shapes, shapes->FindShapes(nullptr, 0, VARIANT_TRUE, u"@name = 'x'",
                                                     range.put()));
                }),
                HasSubstr("@com.PowerClip <> null"));
    // A type outside the known shape types is refused.
    EXPECT_EQ(shapes->FindShapes(nullptr, 99, VARIANT_TRUE, nullptr, range.put()), E_INVALIDARG);
}

TEST_F(PrintOpsTest, PowerClipContentsAndTheirEditing) {
    model::Shape clip = model::shape(ShapeRectangle, 0, 0, 50, 50);
    clip.powerClip.push_back(named(model::shape(ShapeEllipse, 1, 1, 5, 5), u"内容"));
    const model::Id container = app.addShape(id, clip);
    const model::Id plain = app.addShape(id, model::shape(ShapeRectangle, 0, 0, 5, 5));

    ComPtr<IVGPowerClip> none;
    // A shape without PowerClip contents gives a null object, not an error.
    check(host(), object(plain)->get_PowerClip(none.put()));
    EXPECT_FALSE(none);

    auto shape = object(container);
    ComPtr<IVGPowerClip> powerClip;
    check(shape, shape->get_PowerClip(powerClip.put()));
    ASSERT_TRUE(powerClip);
    ComPtr<IVGShapes> contents;
    check(powerClip, powerClip->get_Shapes(contents.put()));
    ComPtr<IVGShapeRange> all;
    check(contents, contents->All(all.put()));
    EXPECT_THAT(namesOf(all.get()), ElementsAre(u"内容"));

    // Leaving edit mode before entering it fails.
    EXPECT_EQ(powerClip->LeaveEditMode(), E_FAIL);
    // Editing makes a layer named PowerClip active, holding the contents: one shape here.
    check(powerClip, powerClip->EnterEditMode());
    auto layer = host_ops::activeLayer(host());
    EXPECT_EQ(nameOf(layer.get()), u"PowerClip");
    ComPtr<IVGShapes> layerShapes;
    check(layer, layer->get_Shapes(layerShapes.put()));
    int32_t n = 0;
    check(layerShapes, layerShapes->get_Count(&n));
    EXPECT_EQ(n, 1);
    check(powerClip, powerClip->LeaveEditMode());
    // Leaving edit mode returns to the page's own layer.
    EXPECT_EQ(nameOf(host_ops::activeLayer(host()).get()), u"Layer 1");
}

TEST_F(PrintOpsTest, TextBecomesCurvesThatLookTheSame) {
    // Descenders and CJK glyphs, with a rotation and an outline, check that the curves follow the
    // glyph shapes and the placement.
    model::Shape text = textShape(u"Qg 文字", 0, 0);
    text.outline = model::outline(0.3, model::rgb(0, 0, 255));
    text.matrix = model::rotation(15).then(model::translation(40, 150));
    const model::Id t = app.addShape(id, text);
    const model::Page before = app.drawing(id).pages[0];

    check(host(), object(t)->ConvertToCurves());

    const model::Shape after = current(t);
    EXPECT_EQ(after.type, ShapeCurve);
    EXPECT_FALSE(after.paths.empty());
    EXPECT_EQ(after.fill, text.fill);
    EXPECT_EQ(after.outline, text.outline);
    EXPECT_EQ(after.matrix, text.matrix);
    const QImage a = render::renderImage(before, 150, 150);
    const QImage b = render::renderImage(app.drawing(id).pages[0], 150, 150);
    ASSERT_EQ(a.size(), b.size());
    long differing = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts as different when alpha or red moves by more than 64. Fewer than 1%
            // of the inked pixels may differ, which allows for small edge changes.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            inked += qAlpha(p) > 0;
            differing += std::abs(qAlpha(p) - qAlpha(q)) > 64 || std::abs(qRed(p) - qRed(q)) > 64;
        }
    EXPECT_GT(inked, 1000);
    EXPECT_LT(differing, inked / 100) << differing << " of " << inked;
    // Undo steps are listed newest first.
    EXPECT_THAT(app.undoSteps(id), ElementsAre(u"Convert to curves", u"Create"));
}

TEST_F(PrintOpsTest, ColoursConvertWhereTheyAreAsOneStepOfTheGroup) {
    model::Shape s = model::shape(ShapeRectangle, 0, 0, 10, 10);
    s.fill.type = FillFountain;
    s.fill.fountain.stops = {
        {0, model::rgb(255, 0, 0)}, {0.5, model::cmyk(0, 0, 100, 0)}, {1, model::rgb(0, 0, 255)}};
    s.outline = model::outline(1, model::rgb(0, 128, 0));
    const model::Id r = app.addShape(id, s);
    auto shape = object(r);

    // Both conversions inside the group become a single undo step named after the group.
    check(doc, doc->BeginCommandGroup(u"转换"));
    ComPtr<IVGFill> fill;
    check(shape, shape->get_Fill(fill.put()));
    ComPtr<IVGFountainFill> fountain;
    check(fill, fill->get_Fountain(fountain.put()));
    ComPtr<IVGFountainColors> stops;
    check(fountain, fountain->get_Colors(stops.put()));
    int32_t count = 0;
    check(stops, stops->get_Count(&count));
    ASSERT_EQ(count, 3);
    ComPtr<IVGFountainColor> first;
    // Fountain stops count from 0, unlike shape ranges. With three stops, index 3 is out of range.
    check(stops, stops->get_Item(0, first.put()));
    ComPtr<IVGColor> colour;
    check(first, first->get_Color(colour.put()));
    check(colour, colour->ConvertToCMYK());
    int32_t model = 0;
    check(colour, colour->get_Type(&model));
    EXPECT_EQ(model, ColorModelCMYK); // the object reads the place, not a copy
    ComPtr<IVGFountainColor> beyond;
    EXPECT_EQ(stops->get_Item(3, beyond.put()), DISP_E_BADINDEX);

    ComPtr<IVGOutline> outline;
    check(shape, shape->get_Outline(outline.put()));
    ComPtr<IVGColor> line;
    check(outline, outline->get_Color(line.put()));
    check(line, line->ConvertToCMYK());
    check(doc, doc->EndCommandGroup());

    const model::Shape after = current(r);
    EXPECT_EQ(after.fill.fountain.stops[0].color.model, ColorModelCMYK);
    // Only the converted stop changes. The stop that was already CMYK and the untouched stop keep
    // their colours.
    EXPECT_EQ(after.fill.fountain.stops[1].color, model::cmyk(0, 0, 100, 0));
    EXPECT_EQ(after.fill.fountain.stops[2].color, model::rgb(0, 0, 255));
    EXPECT_EQ(after.outline.color.model, ColorModelCMYK);
    EXPECT_THAT(app.undoSteps(id), ElementsAre(u"转换", u"Create"));
    // One undo brings back both the fill and the outline, because the group made them one step.
    check(doc, doc->Undo(1));
    EXPECT_EQ(current(r).fill, s.fill);
    EXPECT_EQ(current(r).outline, s.outline);
}

TEST_F(PrintOpsTest, BitmapsReportAndConvertToBitmapKeepsPlaceAndSelection) {
    model::Shape photo = picture(60, 30, 600, 300);
    const model::Id p = app.addShape(id, photo);
    auto shape = object(p);
    ComPtr<IVGBitmap> bitmap;
    check(shape, shape->get_Bitmap(bitmap.put()));
    int32_t values[5] = {};
    // The getters report the pixel size and the resolutions that picture() set up.
    check(bitmap, bitmap->get_Mode(&values[0]));
    check(bitmap, bitmap->get_SizeWidth(&values[1]));
    check(bitmap, bitmap->get_SizeHeight(&values[2]));
    check(bitmap, bitmap->get_ResolutionX(&values[3]));
    check(bitmap, bitmap->get_ResolutionY(&values[4]));
    EXPECT_THAT(values, ElementsAre(4, 60, 30, 600, 300));

    ComPtr<IVGShape> rendered;
    // Rendering at 300 dpi: the 2.54 mm box gives 2.54 / 25.4 x 300 = 30 pixels on each side. The
    // result replaces the old shape at the same place and size, and becomes the selection.
    ASSERT_EQ(shape->ConvertToBitmapEx(4, VARIANT_FALSE, VARIANT_TRUE, 300, 1, VARIANT_TRUE,
                                       VARIANT_TRUE, 100, rendered.put()),
              S_OK);
    const model::Drawing d = app.drawing(id);
    ASSERT_EQ(d.selection.size(), 1u);
    const model::Shape& fresh = *model::findShape(d, d.selection[0]);
    EXPECT_EQ(fresh.type, ShapeBitmap);
    EXPECT_EQ(fresh.bitmap.resolutionX, 300);
    EXPECT_EQ(fresh.bitmap.pixels.width, 30);
    EXPECT_EQ(fresh.bitmap.pixels.height, 30);
    EXPECT_NEAR(fresh.x, 10, 1e-9);
    EXPECT_NEAR(fresh.width, photo.width, 1e-9);
    EXPECT_EQ(d.pages[0].layers[0].shapes.size(), 1u);

    ComPtr<IVGShape> rectangle = object(app.addShape(id, model::shape(ShapeRectangle, 0, 0, 5, 5)));
    EXPECT_EQ(rectangle->get_Bitmap(bitmap.put()), E_FAIL);
    // The old interface still exists but no longer finds its shape, so a second conversion fails.
    EXPECT_EQ(shape->ConvertToBitmapEx(4, 0, -1, 0, 1, -1, -1, 100, rendered.put()), E_FAIL)
        << "the old shape is gone";
}

TEST_F(PrintOpsTest, MatrixReadClearedAndSetBackInTheDocumentUnit) {
    model::Shape photo = picture(40, 20, 300, 300);
    photo.matrix = model::rotation(30).then(model::translation(5, 7));
    const model::Id p = app.addShape(id, photo);
    // The unit is set after the shape was added. The matrix is read in pixels while the model
    // keeps millimetres.
    host_ops::setUnit(doc.get(), UnitPixels);
    auto shape = object(p);
    double m[6] = {};
    check(shape, shape->GetMatrix(&m[0], &m[1], &m[2], &m[3], &m[4], &m[5]));
    // A translation of 5 mm reads as 5 / 25.4 x 300, about 59.06, so pixels count at 300 per inch
    // here. The linear part (m[0]) has no unit and is just cos 30°.
    EXPECT_NEAR(m[4], 5 / 25.4 * 300, 1e-9);
    EXPECT_NEAR(m[0], std::cos(30 * 3.14159265358979 / 180), 1e-12);

    check(shape, shape->ClearTransformations());
    EXPECT_TRUE(current(p).matrix.isIdentity());
    check(shape, shape->SetMatrix(m[0], m[1], m[2], m[3], m[4], m[5]));
    // Setting the read values back converts pixels to millimetres again, giving exactly 5 mm.
    EXPECT_NEAR(current(p).matrix.dx, 5, 1e-9);
    // A singular matrix and a NaN entry are both refused.
    EXPECT_EQ(shape->SetMatrix(0, 0, 0, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(shape->SetMatrix(NAN, 0, 0, 1, 0, 0), E_INVALIDARG);
}

TEST_F(PrintOpsTest, SelectionRangeDeleteAndActiveShape) {
    const model::Id a = app.addShape(id, model::shape(ShapeRectangle, 0, 0, 5, 5));
    const model::Id b = app.addShape(id, model::shape(ShapeEllipse, 0, 0, 5, 5));
    app.setSelection(id, {a, b});
    ComPtr<IVGShape> active;
    // With two shapes selected, the active shape is the ellipse, which is the later one.
    check(host(), host()->get_ActiveShape(active.put()));
    int32_t type = 0;
    check(active, active->get_Type(&type));
    EXPECT_EQ(type, ShapeEllipse);

    ComPtr<IVGShapeRange> range;
    // The range is taken before `a` is deleted from outside, so it still lists `a`.
    check(doc, doc->get_SelectionRange(range.put()));
    app.deleteShape(id, a);
    check(range, range->Delete()); // a is gone already: passed over
    EXPECT_TRUE(app.drawing(id).pages[0].layers[0].shapes.empty());
    EXPECT_TRUE(app.drawing(id).selection.empty());
    check(host(), host()->get_ActiveShape(active.put()));
    // Once nothing is selected, ActiveShape gives null, not an error.
    EXPECT_FALSE(active);
}

TEST_F(PrintOpsTest, SaveAsRecordsTheVersionAndTheDocumentTakesTheFile) {
    QTemporaryDir dir;
    ComPtr<IVGStructSaveAsOptions> options;
    check(host(), host()->CreateStructSaveAsOptions(options.put()));
    // Version 13 is refused while 14 is taken.
    EXPECT_EQ(options->put_Version(13), E_INVALIDARG);
    check(options, options->put_Version(14));
    const QString path = dir.filePath("名片.cdr");
    check(doc, doc->SaveAs(path.toStdU16String().c_str(), options.get()));
    // After saving, the document's name is the file name without the folder.
    EXPECT_EQ(app.documentName(id), u"名片.cdr");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(doc->SaveAs(u"", options.get()), E_INVALIDARG);
    // A missing folder gives E_FAIL rather than creating the folders.
    EXPECT_EQ(doc->SaveAs(dir.filePath("no/such/folder/x.cdr").toStdU16String().c_str(), nullptr),
              E_FAIL);
}

} // namespace
} // namespace mosvik::host::test
