// The marks window against the stand-in host: its controls and previews,
// the refusals, runs with the defaults and with every option read back
// from the drawing, the frame with outline widths, values too large for
// the host, and a failure injected at every host call of a full run.
#include "marks/CropMark.h"
#include "marks/MarkGeometry.h"

#include "host/Application.h"
#include "platform/DebugOutput.h"
#include "platform/ModulePath.h"
#include "platform/ScriptedDialogs.h"

#include "core/host/HostError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

// Lets gtest print a QString as quoted text in failure messages; it sits outside the test
// namespaces so argument-dependent lookup finds it for QString.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mosvik::test {
namespace {

using namespace host::model;
using ::testing::ElementsAre;

// The job's frame in millimetres: left 20, top 30, width 100, height 60, giving the right edge 120
// and the bottom edge 90 that the expected positions below are built from.
const marks::TFrame Box{20, 30, 100, 60};

// Each test starts with one document whose only shape is the selected job rectangle on Box with a
// 2 mm black outline, the outline the frame test relies on.
class CropMarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = host.newDocument(u"版面");
        Shape job = shape(com::ShapeRectangle, Box.X, Box.Y, Box.W, Box.H);
        job.outline = outline(2, cmyk(0, 0, 0, 100));
        job.name = u"作品";
        target = host.addShape(doc, job);
        host.setSelection(doc, {target});
    }
    // A run still in progress is waited out before closing, and posted deferred deletes are
    // flushed so the window is destroyed before the fixture's members are.
    void TearDown() override {
        if (window) {
            waitForRun();
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // create may return null; then nothing is shown and the caller's ASSERT_TRUE fails on the null
    // pointer.
    TfCropMark* open() {
        window = TTBaseForm::create<TfCropMark>(nullptr, host.com());
        if (window)
            window->show();
        return window.data();
    }
    // Polls Running with 20 ms slices of event processing, then flushes deferred deletes so a
    // window that closed itself after a run is gone and window reads null.
    void waitForRun() {
        while (window && window->Running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void apply() {
        window->btn_OK->click();
        waitForRun();
    }
    // type is 1-based and maps to combo index type - 1, while placement is the combo index itself;
    // all eight check boxes are switched on together.
    void everyOption(int type = 1, int placement = 0) {
        for (QCheckBox* c :
             {window->chk_Chu, window->chkZxSP, window->chkZxCZ, window->chkJdSP, window->chkJdCZ,
              window->chkDensitometer, window->chkCalibrationBar, window->chkDrawMarks})
            c->setChecked(true);
        window->cbbRegType->setCurrentIndex(type - 1);
        window->cbbRegPlacement->setCurrentIndex(placement);
    }
    // The outer group the last run made: the front-most shape of the layer.
    Shape outer() {
        const Drawing d = host.drawing(doc);
        const auto& shapes = d.pages[0].layers[0].shapes;
        // The job rectangle comes first, so a run that drew anything leaves at least two shapes.
        EXPECT_GE(shapes.size(), 2u);
        return shapes.back();
    }
    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& box : dialogs.messages())
            texts << box.text;
        return texts;
    }
    // A mark line must be a curve of one two-node path whose endpoints match l within 1e-6, with
    // outline width 0.1 unless the caller names another.
    static void expectLine(const Shape& s, const marks::TLine& l, double width = 0.1) {
        ASSERT_EQ(s.type, com::ShapeCurve);
        ASSERT_EQ(s.paths.size(), 1u);
        ASSERT_EQ(s.paths[0].nodes.size(), 2u);
        EXPECT_NEAR(s.paths[0].nodes[0].x, l.x1, 1e-6);
        EXPECT_NEAR(s.paths[0].nodes[0].y, l.y1, 1e-6);
        EXPECT_NEAR(s.paths[0].nodes[1].x, l.x2, 1e-6);
        EXPECT_NEAR(s.paths[0].nodes[1].y, l.y2, 1e-6);
        EXPECT_NEAR(s.outline.width, width, 1e-9);
    }

    QTemporaryDir settingsDir;
    // Declared after settingsDir because members initialise in declaration order and this one uses
    // its path; the same order puts dialogs before the override that installs it.
    platform::ModulePathOverride module{settingsDir.filePath("mosvik1.cpg")};
    host::Application host;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride useDialogs{dialogs};
    host::DocumentId doc = 0;
    Id target = 0;
    // A QPointer, so it turns null when the window deletes itself, which the tests read as the
    // window having closed.
    QPointer<TfCropMark> window;
};

TEST_F(CropMarkTest, OpensWithItsPagesDefaultsAndPreview) {
    ASSERT_TRUE(open());
    EXPECT_EQ(window->windowTitle(), "裁切标记");
    EXPECT_EQ(window->pgc1->tabText(0), "裁切标记");
    EXPECT_EQ(window->pgc1->tabText(1), "注册标记");
    EXPECT_EQ(window->nudLen->value(), 2);
    EXPECT_EQ(window->nudOffset->value(), -1);
    EXPECT_EQ(window->nudCu->value(), 3);
    // The spin boxes accept the whole int range, so oversized values can only be caught when a run
    // starts, as the refusal test checks.
    EXPECT_EQ(window->nudLen->minimum(), INT_MIN);
    EXPECT_EQ(window->nudLen->maximum(), INT_MAX);
    EXPECT_FALSE(window->chk_Chu->isChecked());
    EXPECT_EQ(window->cbbRegType->count(), 5);
    EXPECT_EQ(window->cbbRegPlacement->itemText(1), "四角");
    ASSERT_EQ(window->il1.size(), 5);
    EXPECT_EQ(window->il1[0].size(), QSize(64, 64));
    // The preview shows the il1 image at the current registration type index and follows the combo
    // when it changes.
    EXPECT_EQ(window->img1->pixmap().toImage(), window->il1[0].toImage());
    window->cbbRegType->setCurrentIndex(3);
    EXPECT_EQ(window->img1->pixmap().toImage(), window->il1[3].toImage());
}

TEST_F(CropMarkTest, ShapesButNoSelectionAreRefusedAndNothingIsDrawn) {
    // The document still has its shape; only the selection is empty.
    host.setSelection(doc, {});
    ASSERT_TRUE(open());
    const Drawing before = host.drawing(doc);
    apply();
    EXPECT_THAT(messageTexts(), ElementsAre("请选中至少一个对象"));
    EXPECT_EQ(dialogs.messages()[0].caption, "错误");
    EXPECT_EQ(host.drawing(doc), before);
    // A refused run leaves the window open.
    EXPECT_TRUE(window);
}

TEST_F(CropMarkTest, TheDefaultsDrawEightCropLinesInOneStepAndClose) {
    ASSERT_TRUE(open());
    apply();
    EXPECT_FALSE(window) << "the window closes itself after a run";
    const Shape marks = outer();
    ASSERT_EQ(marks.type, com::ShapeGroup);
    ASSERT_EQ(marks.children.size(), 1u);
    const auto& lines = marks.children[0].children;
    ASSERT_EQ(lines.size(), 8u);
    // The window's defaults are expected to give the same eight lines as a default TLengths,
    // compared one by one.
    const auto expected = marks::CropLines(Box, marks::TLengths{});
    for (size_t i = 0; i < 8; ++i) {
        expectLine(lines[i], expected[i]);
        EXPECT_EQ(lines[i].outline.color, cmyk(0, 0, 0, 100));
    }
    EXPECT_EQ(host.undoSteps(doc).front(), u"制作裁切标记");
    // Two steps in all: the run adds exactly one on top of the one already there.
    EXPECT_EQ(host.undoSteps(doc).size(), 2u);
    EXPECT_FALSE(host.optimization());
    com::ComPtr<com::IVGDocument> d = host.documentObject(doc);
    int32_t unit = 0;
    com::check(d, d->get_Unit(&unit));
    // The document's unit reads millimetres after the run, the unit Box and every expected
    // coordinate use.
    EXPECT_EQ(unit, com::UnitMillimetres);
}

TEST_F(CropMarkTest, EveryOptionMakesEveryKindAsOneGroupEach) {
    ASSERT_TRUE(open());
    everyOption(4, 0);
    const Drawing before = host.drawing(doc);
    apply();
    const Shape marks = outer();
    ASSERT_EQ(marks.children.size(), 9u);
    std::vector<size_t> sizes;
    for (const Shape& g : marks.children)
        sizes.push_back(g.children.size());
    // One group per kind; the last three, indexed 6, 7 and 8 below, are the 12-square gray ramp,
    // the 11-shape colour bar and the 4 registration marks.
    EXPECT_THAT(sizes, ElementsAre(8, 8, 2, 2, 4, 4, 12, 11, 4));
    const marks::TLengths n;
    // Centre lines: 0.2 wide, dashed, red.
    const Shape& centre = marks.children[2].children[0];
    expectLine(centre, marks::HorizontalCentreLines(Box, n)[0], 0.2);
    EXPECT_EQ(centre.outline.color, cmyk(0, 100, 100, 0));
    EXPECT_GE(centre.outline.dashes.size(), 2u);
    // The gray ramp: 5 mm squares leftwards from R - 6 - B, blacks 100, 100, 90 ...
    const auto& ramp = marks.children[6].children;
    const auto blacks = marks::GrayRampBlacks();
    for (size_t i = 0; i < ramp.size(); ++i) {
        const auto box = bounds(ramp[i]);
        ASSERT_TRUE(box);
        // With bleed 3 the first square's left edge is 120 - 6 - 3 = 111, then 106, 101 and so on;
        // every top is 30 + 1 - 5 = 26.
        EXPECT_NEAR(box->x, 120 - 6 - 3 - 5.0 * double(i), 1e-6);
        EXPECT_NEAR(box->y, 30 + 1 - 5, 1e-6);
        EXPECT_NEAR(box->width, 5, 1e-6);
        EXPECT_EQ(ramp[i].fill.color, cmyk(0, 0, 0, blacks[i]));
        EXPECT_NEAR(ramp[i].outline.width, 0.075, 1e-9);
    }
    // The colour bar: seven squares, then C M Y K in their inks, 4.5 × 4.5.
    const auto& bar = marks.children[7].children;
    const auto inks = marks::ColourBarInks();
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(bar[i].fill.color, cmyk(inks[i].c, inks[i].m, inks[i].y, inks[i].k));
    // The letters start at 20 + 3 + 1 = 24 and step by 4.5 + 1 = 5.5, giving 24, 29.5, 35 and
    // 40.5, each with top 88.5.
    double left = 20 + 3 + 1;
    for (size_t i = 7; i < 11; ++i) {
        const Shape& letter = bar[i];
        ASSERT_EQ(letter.type, com::ShapeText);
        EXPECT_EQ(letter.text.font, u"Courier New");
        EXPECT_EQ(letter.text.size, 8.0);
        const auto box = bounds(letter);
        EXPECT_NEAR(box->width, 4.5, 1e-6);
        EXPECT_NEAR(box->height, 4.5, 1e-6);
        EXPECT_NEAR(box->x, left, 1e-6);
        EXPECT_NEAR(box->y, 90 - 1 - 0.5, 1e-6);
        left += 4.5 + 1;
    }
    EXPECT_EQ(bar[7].text.text, u"C");
    EXPECT_EQ(bar[10].text.text, u"K");
    EXPECT_EQ(bar[8].fill.color, cmyk(0, 100, 0, 0));
    // Registration marks: groups of seven on the four places (each copy
    // stacks directly in front of the mark it was made from).
    const auto& reg = marks.children[8].children;
    const auto places = marks::RegistrationPlacements(0, Box, n);
    // Marks are matched to places by their centres and collected in a set, since stacked copies
    // leave their order open; all four places must be hit.
    std::set<size_t> placed;
    for (const Shape& mark : reg) {
        ASSERT_EQ(mark.type, com::ShapeGroup);
        EXPECT_EQ(mark.children.size(), 7u);
        const auto box = bounds(mark);
        for (size_t i = 0; i < 4; ++i)
            if (std::abs(box->x + box->width / 2 - places[i].dx) < 1e-6 &&
                std::abs(box->y + box->height / 2 - places[i].dy) < 1e-6)
                placed.insert(i);
    }
    EXPECT_EQ(placed.size(), 4u);
    EXPECT_EQ(host.undoSteps(doc).front(), u"制作裁切标记");
    com::ComPtr<com::IVGDocument> d = host.documentObject(doc);
    com::check(d, d->Undo(1));
    // One Undo brings back the pages exactly, so all nine groups were made within a single step.
    EXPECT_EQ(host.drawing(doc).pages, before.pages);
}

TEST_F(CropMarkTest, TheFrameTakesOutlineWidthsOnlyWhenAsked) {
    ASSERT_TRUE(open());
    window->chkUseOutline->setChecked(true);
    apply();
    // The job's 2 mm outline widens the box by 1 mm on every side.
    const Shape marks = outer();
    const auto& lines = marks.children[0].children;
    // The widened frame has left 19 and top 29; the first crop line lies on y = 29 and is 2 long,
    // the default length.
    expectLine(lines[0], marks::TLine{18, 29, 20, 29});
}

TEST_F(CropMarkTest, ValuesBeyondTheHostsReachAreRefusedBeforeDrawing) {
    struct Case {
        int len, offset, bleed;
    } cases[] = {{INT_MAX, -1, 3}, {2, INT_MIN, 3}, {2, -1, INT_MAX}};
    for (const Case& c : cases) {
        ASSERT_TRUE(open());
        everyOption();
        window->nudLen->setValue(c.len);
        window->nudOffset->setValue(c.offset);
        window->nudCu->setValue(c.bleed);
        const Drawing before = host.drawing(doc);
        // Messages from earlier cases are dropped so exactly one box is expected per case.
        dialogs.clear();
        apply();
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].caption, "错误");
        EXPECT_EQ(host.drawing(doc), before);
        EXPECT_TRUE(window);
        // Closing and flushing deletes each time lets open() build a fresh window for the next
        // case.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A full run (every option, each registration type in turn) with the n-th
// host call failing, for every n: the error in the "错误" box, nothing
// left open, every reference back, the window open and usable, and one
// undo back to the drawing as it was.
TEST_F(CropMarkTest, AFailureAtAnyHostCallLeavesNothingBehind) {
    // Types 1, 3 and 5 run with placement 1, types 2 and 4 with placement 0.
    for (int type = 1; type <= 5; ++type) {
        // n grows until a run ends without the injected fault firing, meaning n passed the number
        // of host calls the run makes; that run is checked as a success and ends the loop.
        for (int n = 1;; ++n) {
            ASSERT_TRUE(open());
            everyOption(type, type % 2);
            const Drawing before = host.drawing(doc);
            // Undo count, reference count and fault count are taken before the run so the checks
            // after it compare against this state.
            const size_t steps = host.undoSteps(doc).size();
            const long references = host.outstandingReferences();
            const size_t injected = host.faults().injected().size();
            host.faults().failNthCall(n);
            dialogs.clear();
            apply();
            // The fault fired only if the injected list grew during this run.
            const bool failed = host.faults().injected().size() > injected;
            // Cleared before the checks so the test's own host calls, such as Undo, are not
            // failed.
            host.faults().clear();
            const std::string where =
                "type " + std::to_string(type) + " failing at call " + std::to_string(n);
            // Whether the run failed or not, no group may stay open and optimization must be off.
            EXPECT_EQ(host.openGroupDepth(doc), 0) << where;
            EXPECT_FALSE(host.optimization()) << where;
            if (!failed) {
                EXPECT_FALSE(window) << where;
                com::ComPtr<com::IVGDocument> d = host.documentObject(doc);
                com::check(d, d->Undo(1));
                EXPECT_EQ(host.drawing(doc).pages, before.pages);
                break;
            }
            EXPECT_EQ(host.outstandingReferences(), references) << where;
            ASSERT_TRUE(window) << where;
            // The OK button is enabled again, so the window can take another run.
            EXPECT_TRUE(window->btn_OK->isEnabled()) << where;
            EXPECT_EQ(dialogs.messages().size(), 1u) << where;
            // When the failing run still left an undo step, one Undo must restore the snapshot;
            // otherwise the pages must already match.
            if (host.undoSteps(doc).size() > steps) {
                com::ComPtr<com::IVGDocument> d = host.documentObject(doc);
                com::check(d, d->Undo(1));
            }
            EXPECT_EQ(host.drawing(doc).pages, before.pages) << where;
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

} // namespace
} // namespace mosvik::test
