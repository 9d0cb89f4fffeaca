// SVG files imported into a layer through the automation interface: one
// group centred on the active page, selected, one undo step; transforms
// kept and nothing clipped to the view box; refusals change nothing.
#include "HostFixture.h"

#include "core/host/HostError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mosvik::host::test {
namespace {

using ::testing::HasSubstr;

// Filter number the import passes unless a test gives another; the refusal test expects the error
// for filter 999 to contain "1345 SVG".
constexpr int32_t FilterSvg = 1345;
constexpr double Px = 25.4 / 96; // millimetres per CSS pixel

// Each test gets a fresh document holding one 10 × 10 rectangle, so imported shapes can be told
// apart from it by their place in the layer.
class SvgLayerImportTest : public HostTest {
protected:
    void SetUp() override {
        doc = app.newDocument(u"图");
        existing = app.addShape(doc, model::shape(com::ShapeRectangle, 0, 0, 10, 10));
    }
    // The QFile closes when it goes out of scope, so the bytes are on disk before the caller
    // imports the returned path; a failed open is only a non-fatal expectation.
    QString file(const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Imports through the active layer, then calls Finish on the filter object it hands back; a
    // failure in either call goes through com::check, and the refusal test reads the resulting
    // error with hostErrorOf.
    void import(const QString& path, int32_t filter = FilterSvg) {
        ComPtr<com::IVGLayer> layer = host_ops::activeLayer(host());
        ComPtr<com::IVGImportFilter> importing;
        const std::u16string name = path.toStdU16String();
        com::check(layer, layer->Import(name.c_str(), filter, nullptr, importing.put()));
        com::check(importing, importing->Finish());
    }

    QTemporaryDir dir;
    DocumentId doc = 0;
    model::Id existing = 0;
};

TEST_F(SvgLayerImportTest, ShapesOfSeveralLayersComeInAsOneCentredSelectedGroup) {
    import(file("two.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                           "<rect x=\"-50\" y=\"0\" width=\"10\" height=\"20\"/>"
                           "<g transform=\"rotate(90)\"><rect x=\"0\" y=\"0\" width=\"10\" "
                           "height=\"10\"/></g></svg>"));
    const model::Drawing d = app.drawing(doc);
    const model::Page& page = d.pages[0];
    // The rectangle from SetUp stays first and the import adds a single shape after it, so the two
    // SVG parts do not arrive as separate shapes.
    ASSERT_EQ(page.layers[0].shapes.size(), 2u);
    EXPECT_EQ(page.layers[0].shapes[0].id, existing);
    const model::Shape& g = page.layers[0].shapes[1];
    ASSERT_EQ(g.type, com::ShapeGroup);
    ASSERT_EQ(g.children.size(), 2u);
    EXPECT_NE(g.id, 0);
    EXPECT_NE(g.children[0].id, 0);
    EXPECT_EQ(d.selection, std::vector<model::Id>{g.id});
    // x from -50 to 0 (the turned square covers -10..0), y from 0 to 20.
    const auto box = model::bounds(g);
    ASSERT_TRUE(box);
    // The rectangle at x = -50 lies left of the 0 0 100 100 view box yet still counts, so nothing
    // was clipped.
    EXPECT_NEAR(box->width, 50 * Px, 1e-9);
    EXPECT_NEAR(box->height, 20 * Px, 1e-9);
    // The group's centre, not its corner, must match the page's centre.
    EXPECT_NEAR(box->x + box->width / 2, page.x + page.width / 2, 1e-9);
    EXPECT_NEAR(box->y + box->height / 2, page.y + page.height / 2, 1e-9);
    // The newest undo step, first in the list, carries the import's name.
    EXPECT_EQ(app.undoSteps(doc).front(), u"Import");
}

TEST_F(SvgLayerImportTest, RefusalsChangeNothing) {
    const model::Drawing before = app.drawing(doc);
    const QString good = file("a.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect "
                                       "width=\"1\" height=\"1\"/></svg>");
    // a.svg is well formed, so this refusal comes from filter 999 alone.
    EXPECT_THAT(hostErrorOf([&] { import(good, 999); }), HasSubstr("1345 SVG"));
    EXPECT_THAT(hostErrorOf([&] { import(file("b.svg", "not xml")); }), HasSubstr("b.svg"));
    EXPECT_THAT(
        hostErrorOf([&] { import(file("c.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")); }),
        HasSubstr("the SVG file holds no shapes"));
    // The snapshot taken before all three attempts must still match, so no refusal left any shape
    // behind.
    EXPECT_EQ(app.drawing(doc), before);
}

} // namespace
} // namespace mosvik::host::test
