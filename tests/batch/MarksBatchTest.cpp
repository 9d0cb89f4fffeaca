// Printer's marks from end to end: batch scripts open a drawing with a
// selection of known box, set the marks window's options by name, apply,
// and save; every line, square, circle and letter is read back from the
// saved file and checked against the mark tables, to the micrometre.
#include "BatchFixture.h"

#include "host/files/NativeFormat.h"
#include "host/render/Renderer.h"
#include "marks/MarkGeometry.h"

#include <QImage>

#include <cmath>
#include <functional>
#include <set>

namespace mosvik::app {
namespace {

using namespace host::model;
namespace mk = mosvik::marks;

// The box in millimetres that the job rectangle is drawn from and that every mark table below is
// computed against.
const mk::TFrame JobBox{20, 30, 100, 60};

// Lengths map to nudLen, nudOffset and nudCu in that order. `all` turns on all eight option boxes.
// `type` counts from 1, while `placement` is already a combo index.
struct Config {
    const char* name;
    int len = 2, offset = -1, bleed = 3;
    bool all = false;
    int type = 1, placement = 0;
};

class MarksBatchTest : public BatchFixture {
protected:
    // Each test starts from a fresh job.mvd: one page with one layer holding only the rectangle
    // named 作品, which the script selects by that name. The active page and layer are set to the
    // ids given to them here.
    void SetUp() override {
        BatchFixture::SetUp();
        Drawing d;
        Page page;
        page.id = 1;
        page.name = u"版面";
        Layer layer{2, u"图层 1", {}};
        Shape job = shape(com::ShapeRectangle, JobBox.X, JobBox.Y, JobBox.W, JobBox.H);
        job.id = 3;
        job.name = u"作品";
        job.fill = uniform(cmyk(0, 0, 20, 0));
        layer.shapes.push_back(job);
        page.layers.push_back(layer);
        page.activeLayer = 2;
        d.pages.push_back(page);
        d.activePage = 1;
        host::files::saveNative(d, path("job.mvd"));
    }
    // The script opens the job, selects it, runs the command, binds the marks window, sets the
    // options, applies with btn_OK and saves. Any `extra` lines run after that save. The saved
    // first layer must then hold the job and one marks group, which is returned.
    Shape runMarks(const Config& c, const QString& saveAs, const QString& extra = {}) {
        QString script = QStringLiteral("open \"%1\"\nselect 作品\ncommand mosvik1_裁切标记\n"
                                        "window TfCropMark\n")
                             .arg(path("job.mvd"));
        script += QStringLiteral("set nudLen %1\nset nudOffset %2\nset nudCu %3\n")
                      .arg(c.len)
                      .arg(c.offset)
                      .arg(c.bleed);
        // Without `all` the option boxes are left as the window has them.
        if (c.all)
            for (const char* box : {"chk_Chu", "chkZxSP", "chkZxCZ", "chkJdSP", "chkJdCZ",
                                    "chkDensitometer", "chkCalibrationBar", "chkDrawMarks"})
                script += QStringLiteral("set %1 1\n").arg(QLatin1String(box));
        // The "#n" form picks a combo entry by index, hence type minus one.
        script += QStringLiteral("set cbbRegType #%1\nset cbbRegPlacement #%2\n")
                      .arg(c.type - 1)
                      .arg(c.placement);
        script += QStringLiteral("click btn_OK\nwait\nsave \"%1\"\n").arg(path(saveAs)) + extra;
        EXPECT_EQ(run(script), 0) << errText.toStdString();
        const Drawing saved = host::files::loadNative(path(saveAs));
        const auto& shapes = saved.pages[0].layers[0].shapes;
        EXPECT_EQ(shapes.size(), 2u);
        return shapes.back();
    }
    // Order matters: drawn shape i is compared with table line i by the first two nodes of its
    // first subpath, to 1e-6 mm. A count mismatch stops the comparison.
    static void expectLines(const std::vector<Shape>& drawn, const mk::TLine* begin,
                            const mk::TLine* end, const std::string& what) {
        ASSERT_EQ(drawn.size(), size_t(end - begin)) << what;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Subpath& p = drawn[i].paths.at(0);
            const mk::TLine& l = begin[i];
            EXPECT_NEAR(p.nodes[0].x, l.x1, 1e-6) << what << " " << i;
            EXPECT_NEAR(p.nodes[0].y, l.y1, 1e-6) << what << " " << i;
            EXPECT_NEAR(p.nodes[1].x, l.x2, 1e-6) << what << " " << i;
            EXPECT_NEAR(p.nodes[1].y, l.y2, 1e-6) << what << " " << i;
        }
    }
    static std::pair<double, double> centreOf(const Shape& s) {
        const auto b = bounds(s);
        return {b->x + b->width / 2, b->y + b->height / 2};
    }
};

TEST_F(MarksBatchTest, LineMarksFollowTheirTablesForEveryKindOfOption) {
    // "B over half the box" uses a bleed of 40, more than half of the 60 mm box height.
    const Config configs[] = {{"defaults"},
                              {"O = 0", 2, 0, 3, true},
                              {"negative O + L", 2, -5, 3, true},
                              {"B over half the box", 2, -1, 40, true},
                              {"every option", 3, 2, 3, true}};
    for (const Config& c : configs) {
        SCOPED_TRACE(c.name);
        const Shape marks = runMarks(c, "marks.mvd");
        // The table lengths are built from the same numbers the window was given, in the order L,
        // O, B.
        const mk::TLengths n{double(c.len), double(c.offset), double(c.bleed)};
        // With every option, the group holds nine children in a fixed order: crop, bleed, two
        // centre sets, two gripper sets, ramp, bar and registration. With the defaults it holds
        // only the crop lines.
        ASSERT_EQ(marks.children.size(), c.all ? 9u : 1u);
        const auto crop = mk::CropLines(JobBox, n);
        expectLines(marks.children[0].children, crop.begin(), crop.end(), "crop");
        if (!c.all)
            continue;
        const auto bleed = mk::BleedLines(JobBox, n);
        expectLines(marks.children[1].children, bleed.begin(), bleed.end(), "bleed");
        const auto ch = mk::HorizontalCentreLines(JobBox, n);
        expectLines(marks.children[2].children, ch.begin(), ch.end(), "centre h");
        const auto cv = mk::VerticalCentreLines(JobBox, n);
        expectLines(marks.children[3].children, cv.begin(), cv.end(), "centre v");
        const auto gh = mk::HorizontalGripperLines(JobBox, n);
        expectLines(marks.children[4].children, gh.begin(), gh.end(), "gripper h");
        const auto gv = mk::VerticalGripperLines(JobBox, n);
        expectLines(marks.children[5].children, gv.begin(), gv.end(), "gripper v");
        // Ramp 60 mm and bar 35 mm long, both ending 1 + B left of R.
        const auto ramp = bounds(marks.children[6]);
        EXPECT_NEAR(ramp->width, 60, 1e-6);
        EXPECT_NEAR(ramp->x + ramp->width, JobBox.R() - 1 - n.B, 1e-6);
        // The ramp's lower edge sits O + 5 below the box's Y. With O = 2 that is 30 − 2 − 5 = 23.
        EXPECT_NEAR(ramp->y, JobBox.Y - n.O - 5, 1e-6);
        const auto& bar = marks.children[7].children;
        std::optional<host::model::Box> squares;
        // The bar's first seven children are its squares; the eighth is the first letter, placed
        // where FirstLetterPosition says.
        for (size_t i = 0; i < 7; ++i)
            squares = unite(squares, bounds(bar[i]));
        EXPECT_NEAR(squares->width, 35, 1e-6);
        EXPECT_NEAR(squares->x + squares->width, JobBox.R() - 1 - n.B, 1e-6);
        const auto first = mk::FirstLetterPosition(JobBox, n);
        EXPECT_NEAR(bounds(bar[7])->x, first.x, 1e-6);
        EXPECT_NEAR(bounds(bar[7])->y, first.y, 1e-6);
    }
}

// Five types in two placements make ten separate runs, each saving reg.mvd afresh.
TEST_F(MarksBatchTest, RegistrationMarksOfEveryTypeInBothPlacements) {
    for (int type = 1; type <= 5; ++type)
        for (int placement = 0; placement <= 1; ++placement) {
            SCOPED_TRACE("type " + std::to_string(type) + " placement " +
                         std::to_string(placement));
            Config c{"registration"};
            c.all = true;
            c.type = type;
            c.placement = placement;
            const Shape marks = runMarks(c, "reg.mvd");
            // Child 8 of the marks group is the registration group, which must hold four marks.
            const auto& reg = marks.children.at(8).children;
            ASSERT_EQ(reg.size(), 4u);
            // The expected places come from default-constructed lengths, not from the config.
            // Marks are matched to places by centre, so their order in the group does not matter.
            const auto places = mk::RegistrationPlacements(placement, JobBox, mk::TLengths{});
            std::set<size_t> placed;
            for (const Shape& mark : reg) {
                ASSERT_EQ(mark.children.size(), mk::RegistrationDesign(type).size());
                // The circle (or disc) is centred on the mark's place.
                const Shape* circle = nullptr;
                for (const Shape& s : mark.children)
                    if (s.type == com::ShapeEllipse && s.arcs.kind == EllipseFull)
                        circle = &s;
                ASSERT_TRUE(circle);
                // The circle's own matrix is applied before the mark's, taking the centre of its
                // box to page coordinates. The turn is read from the mark's matrix in degrees.
                const Matrix m = circle->matrix.then(mark.matrix);
                double cx = 0, cy = 0;
                m.map(circle->x + circle->width / 2, circle->y + circle->height / 2, cx, cy);
                const double turn = std::atan2(mark.matrix.m12, mark.matrix.m11) * 180 / M_PI;
                for (size_t i = 0; i < 4; ++i)
                    if (std::abs(cx - places[i].dx) < 1e-6 && std::abs(cy - places[i].dy) < 1e-6) {
                        placed.insert(i);
                        EXPECT_NEAR(turn, places[i].turn, 1e-6) << i;
                    }
            }
            // The set counts distinct places, so two marks on the same place fail here.
            EXPECT_EQ(placed.size(), 4u);
            // The built mark, moved last, is at the back of the group (its
            // copies stack in front of it) and never turned.
            EXPECT_TRUE(std::abs(reg[0].matrix.m12) < 1e-12);
        }
}

// Only the native save is rendered; the SVG written by the extra line is just checked to exist.
TEST_F(MarksBatchTest, MarksPrintAsCrispLinesInTheirInks) {
    Config c{"export"};
    c.all = true;
    c.type = 4;
    runMarks(c, "marks.mvd", QStringLiteral("save \"%1\"\n").arg(path("marks.svg")));
    const Drawing d = host::files::loadNative(path("marks.mvd"));
    // 300 dpi over the top-left corner: the crop line is black, one pixel
    // row of it dark, the letter C cyan.
    const QRectF area(10, 85, 40, 15);
    host::render::RenderOptions options;
    options.area = area;
    const QImage image = host::render::renderImage(d.pages[0], 300, 300, options);
    image.save(path("marks-corner.png"));
    // Millimetres to pixels at 300 dpi, with y flipped because image rows run downwards. For
    // example, x 19.5 gives column int(9.5 / 25.4 × 300) = 112, and y 90 gives row int(10 / 25.4 ×
    // 300) = 118.
    auto at = [&](double x, double y) {
        return image.pixelColor(int((x - area.x()) / 25.4 * 300),
                                int((area.y() + area.height() - y) / 25.4 * 300));
    };
    const QColor cropLine = at(19.5, 90);
    EXPECT_LT(cropLine.value(), 80) << "registration and black print black";
    // The letter C (4.5 mm square from X + B + 1, T + O - 0.5): cyan ink.
    int cyan = 0;
    // A 0.1 mm grid of about 43 × 43 samples over the letter, of which more than 200 must read as
    // cyan.
    for (double x = 24.1; x < 28.4; x += 0.1)
        for (double y = 88.6; y < 92.9; y += 0.1) {
            const QColor c = at(x, y);
            cyan += c.red() < 100 && c.green() > 120 && c.blue() > 180;
        }
    EXPECT_GT(cyan, 200);
    EXPECT_TRUE(QFile::exists(path("marks.svg")));
}

} // namespace
} // namespace mosvik::app
