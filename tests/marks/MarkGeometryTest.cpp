// The mark tables against worked numbers: a box of known size and the
// option values the edge cases call for, to the micrometre.
#include "marks/MarkGeometry.h"
#include "marks/RegistrationPreview.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cmath>

namespace mosvik::marks {
namespace {

// A 100 × 60 box with its lower-left corner at (20, 30).
const TFrame Box{20, 30, 100, 60};

void expectLine(const TLine& l, double x1, double y1, double x2, double y2) {
    EXPECT_NEAR(l.x1, x1, 1e-9);
    EXPECT_NEAR(l.y1, y1, 1e-9);
    EXPECT_NEAR(l.x2, x2, 1e-9);
    EXPECT_NEAR(l.y2, y2, 1e-9);
}

TEST(MarkGeometryTest, CropMarksSpanFromOutsideToInsideWithTheDefaults) {
    const auto lines = CropLines(Box, TLengths{2, -1, 3});
    expectLine(lines[0], 19, 30, 21, 30); // X - 1 .. X + 1 at Y
    expectLine(lines[3], 119, 90, 121, 90);
    expectLine(lines[4], 20, 29, 20, 31);
    expectLine(lines[7], 120, 91, 120, 89);
}

TEST(MarkGeometryTest, OffsetsLengthsAndBleedAsGiven) {
    struct Case {
        TLengths n;
        TLine cropBottomLeft, bleedBottomLeft, bleedTopRightVertical;
    };
    const Case cases[] = {
        // O = 0: on the box line, L long.
        {{2, 0, 3}, {18, 30, 20, 30}, {18, 33, 20, 33}, {117, 92, 117, 90}},
        // O + L = 0: the mark starts on the box line and reaches L inside.
        {{2, -2, 3}, {20, 30, 22, 30}, {20, 33, 22, 33}, {117, 90, 117, 88}},
        {{2, -5, 3}, {23, 30, 25, 30}, {23, 33, 25, 33}, {117, 87, 117, 85}},
        // B beyond half the height: bleed marks cross.
        {{2, -1, 40}, {19, 30, 21, 30}, {19, 70, 21, 70}, {80, 91, 80, 89}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n.O);
        const TLine crop = CropLines(Box, c.n)[0];
        expectLine(crop, c.cropBottomLeft.x1, c.cropBottomLeft.y1, c.cropBottomLeft.x2,
                   c.cropBottomLeft.y2);
        const auto bleed = BleedLines(Box, c.n);
        expectLine(bleed[0], c.bleedBottomLeft.x1, c.bleedBottomLeft.y1, c.bleedBottomLeft.x2,
                   c.bleedBottomLeft.y2);
        expectLine(bleed[7], c.bleedTopRightVertical.x1, c.bleedTopRightVertical.y1,
                   c.bleedTopRightVertical.x2, c.bleedTopRightVertical.y2);
    }
}

TEST(MarkGeometryTest, CentreAndGripperLines) {
    // Centre lines are O + L long: nothing at O + L = 0, reversed below.
    expectLine(HorizontalCentreLines(Box, TLengths{2, -2, 3})[0], 20, 60, 20, 60);
    expectLine(HorizontalCentreLines(Box, TLengths{2, -5, 3})[1], 120, 60, 117, 60);
    const TLengths n{2, -1, 3};
    const auto h = HorizontalCentreLines(Box, n);
    expectLine(h[0], 19, 60, 20, 60); // 1 mm, touching the box
    expectLine(h[1], 120, 60, 121, 60);
    const auto v = VerticalCentreLines(Box, n);
    expectLine(v[0], 70, 90, 70, 91);
    expectLine(v[1], 70, 30, 70, 29);
    const auto gh = HorizontalGripperLines(Box, n);
    expectLine(gh[0], 19, 63, 21, 63);
    expectLine(gh[3], 119, 57, 121, 57);
    const auto gv = VerticalGripperLines(Box, n);
    expectLine(gv[0], 73, 89, 73, 91);
    expectLine(gv[3], 67, 31, 67, 29);
}

TEST(MarkGeometryTest, RampAndBarEndOneAndTheBleedLeftOfTheRightEdge) {
    const TLengths n{2, -1, 3};
    const TPoint ramp = GrayRampStart(Box, n);
    EXPECT_NEAR(ramp.x, 120 - 5 - 1 - 3, 1e-9);
    EXPECT_NEAR(ramp.y, 30 + 1 - 5, 1e-9);
    // Twelve squares leftwards: 60 mm from R - 61 - B to R - 1 - B.
    EXPECT_NEAR(ramp.x - 11 * SquareSide, 120 - 61 - 3, 1e-9);
    const auto blacks = GrayRampBlacks();
    EXPECT_EQ(blacks[0], 100);
    EXPECT_EQ(blacks[1], 100);
    EXPECT_EQ(blacks[11], 0);
    const TPoint bar = ColourBarStart(Box, n);
    EXPECT_NEAR(bar.y, 90 - 1, 1e-9);
    EXPECT_NEAR(bar.x - 6 * SquareSide, 120 - 36 - 3, 1e-9); // 35 mm
    const TPoint letter = FirstLetterPosition(Box, n);
    EXPECT_NEAR(letter.x, 24, 1e-9);
    EXPECT_NEAR(letter.y, 90 - 1 - 0.5, 1e-9);
}

TEST(MarkGeometryTest, RegistrationMarksSitOnCornersAndEdgeMiddlesWithTheDefaults) {
    const TLengths defaults{2, -1, 3};
    const auto centred = RegistrationPlacements(0, Box, defaults);
    EXPECT_NEAR(centred[0].dx, 20, 1e-9);
    EXPECT_NEAR(centred[0].dy, 60, 1e-9);
    EXPECT_EQ(centred[0].turn, 90);
    EXPECT_EQ(centred[1].turn, -90);
    EXPECT_NEAR(centred[3].dy, 90, 1e-9);
    const auto corners = RegistrationPlacements(1, Box, defaults);
    EXPECT_NEAR(corners[0].dx, 20, 1e-9);
    EXPECT_NEAR(corners[0].dy, 30, 1e-9);
    EXPECT_NEAR(corners[3].dx, 120, 1e-9);
    EXPECT_NEAR(corners[3].dy, 90, 1e-9);
    // Elsewhere O + L/2 outside the box.
    const auto far = RegistrationPlacements(1, Box, TLengths{6, 2, 3});
    EXPECT_NEAR(far[0].dx, 20 - 5, 1e-9);
    EXPECT_NEAR(far[3].dy, 90 + 5, 1e-9);
}

TEST(MarkGeometryTest, RegistrationDesignsHaveTheirShapesInOrder) {
    struct Case {
        int type;
        size_t shapes;
        TRegShape::Kind first;
    } cases[] = {{1, 3, TRegShape::Circle},
                 {2, 3, TRegShape::Circle},
                 {3, 5, TRegShape::Wedge},
                 {4, 7, TRegShape::Wedge},
                 {5, 5, TRegShape::Circle}};
    for (const Case& c : cases) {
        const auto design = RegistrationDesign(c.type);
        ASSERT_EQ(design.size(), c.shapes) << c.type;
        EXPECT_EQ(design.front().kind, c.first);
    }
    EXPECT_NEAR(RegistrationDesign(2)[2].x1, -5, 1e-9);
    EXPECT_TRUE(RegistrationDesign(5)[0].filled);
    EXPECT_EQ(RegistrationDesign(5)[3].lineInk.k, 0); // the white cross
    EXPECT_TRUE(RegistrationDesign(0).empty());
}

TEST(RegistrationPreviewTest, FivePicturesDrawnFromTheDesigns) {
    const auto previews = RegistrationPreviews();
    ASSERT_EQ(previews.size(), RegistrationTypes);
    for (const QImage& p : previews) {
        EXPECT_EQ(p.size(), QSize(PreviewSide, PreviewSide));
        EXPECT_EQ(qAlpha(p.pixel(0, 0)), 0) << "transparent around the mark";
        EXPECT_GT(qAlpha(p.pixel(32, 32)), 0) << "the cross meets in the middle";
    }
    // Type 4: the upper-left quarter cyan, the lower-right yellow, as the
    // run fills its wedges (90..180 cyan, 270..0 yellow).
    const QImage four = previews[3];
    const QColor upperLeft = four.pixelColor(26, 26), lowerRight = four.pixelColor(38, 38);
    EXPECT_LT(upperLeft.red(), 60);
    EXPECT_GT(upperLeft.blue(), 200);
    EXPECT_GT(lowerRight.red(), 200);
    EXPECT_LT(lowerRight.blue(), 60);
    // Type 2's long arm is horizontal: twice as long as the upright one.
    EXPECT_GT(qAlpha(previews[1].pixel(4, 32)), 0);
    EXPECT_EQ(qAlpha(previews[1].pixel(32, 4)), 0);
    EXPECT_GT(qAlpha(previews[0].pixel(32, 4)), 0);
}

} // namespace
} // namespace mosvik::marks
