// The capture overlay's geometry without widgets: normalising, the grip
// squares and their search order, resizing past the opposite edge, moving,
// and where the toolbar, the size label and the hint go.
#include "qr/CaptureGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace mosvik::qr {

// gtest uses this overload to print a TRect as (x, y, width, height) in failure messages. It must
// be in mosvik::qr so argument-dependent lookup finds it. CaptureImageToolTest.cpp declares it
// again to reuse it.
void PrintTo(const TRect& r, std::ostream* out) {
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

struct NormalizeCase {
    TRect in;
    TRect out;
};

// A negative width or height moves the origin back by that amount and makes the extent positive,
// so (40, 60, -30, -40) becomes (10, 20, 30, 40). A zero extent becomes 1. In (5, 5, 0, -3), the
// height flips to 3 with y at 2, and the zero width becomes 1.
TEST(CaptureGeometryTest, NormalizeRect) {
    const NormalizeCase cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}},  {{40, 60, -30, -40}, {10, 20, 30, 40}},
        {{40, 20, -30, 40}, {10, 20, 30, 40}}, {{10, 60, 30, -40}, {10, 20, 30, 40}},
        {{5, 5, 0, 0}, {5, 5, 1, 1}},          {{5, 5, 0, -3}, {5, 2, 1, 3}},
        {{-5, -5, -10, 0}, {-15, -5, 10, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeRect(c.in), c.out);
}

// Each grip is a 5 × 5 square centred on its point, so it starts 2 pixels left of and above it.
// The right edge is x + width = 141, not 140, and the centre uses integer division: 100 + 41 / 2 =
// 120. The order is corners, then top and bottom, then left and right.
TEST(CaptureGeometryTest, GripsAreCentredOnCornersAndMidpointsCornersFirst) {
    const TSizeGripList grips = BuildSizeGrips({100, 50, 41, 21});
    ASSERT_EQ(grips.size(), 8u);
    // L 100, T 50, R 141, B 71, CX 120, CY 60.
    const std::pair<TSizeGrip, TRect> expected[] = {
        {gsTopLeft, {98, 48, 5, 5}},    {gsTopRight, {139, 48, 5, 5}},
        {gsBottomLeft, {98, 69, 5, 5}}, {gsBottomRight, {139, 69, 5, 5}},
        {gsTop, {118, 48, 5, 5}},       {gsBottom, {118, 69, 5, 5}},
        {gsLeft, {98, 58, 5, 5}},       {gsRight, {139, 58, 5, 5}},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(grips[i].first, expected[i].first) << i;
        EXPECT_EQ(grips[i].second, expected[i].second) << i;
    }
}

struct HitCase {
    int x, y;
    TSizeGrip grip;
};

// The top-left square covers 98..102 on both axes, so (103, 53) falls to gsAll inside the
// selection. The bottom-right square covers 139..143, so (143, 72) hits it and (144, 73) hits
// nothing. Any point inside the selection that misses every grip is gsAll, and outside it is
// sgNone.
TEST(CaptureGeometryTest, HitTest) {
    const TRect s{100, 50, 41, 21};
    const TSizeGripList grips = BuildSizeGrips(s);
    const HitCase cases[] = {
        {98, 48, gsTopLeft},      {102, 52, gsTopLeft},     {103, 53, gsAll},
        {141, 50, gsTopRight},    {143, 72, gsBottomRight}, {144, 73, sgNone},
        {100, 71, gsBottomLeft},  {120, 50, gsTop},         {120, 71, gsBottom},
        {100, 60, gsLeft},        {141, 60, gsRight},       {120, 60, gsAll},
        {140, 70, gsBottomRight}, {130, 70, gsAll},         {97, 60, sgNone},
        {150, 60, sgNone},        {120, 40, sgNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTestGrip(grips, s, c.x, c.y), c.grip) << c.x << "," << c.y;
}

// On a 1 × 1 selection all grips overlap. The top-left covers 8..12 and wins up to 12 because it
// comes first in the search order. Only the bottom-right square, covering 9..13, reaches 13.
TEST(CaptureGeometryTest, OnATinySelectionACornerWins) {
    const TRect s{10, 10, 1, 1};
    const TSizeGripList grips = BuildSizeGrips(s);
    EXPECT_EQ(HitTestGrip(grips, s, 10, 10), gsTopLeft);
    EXPECT_EQ(HitTestGrip(grips, s, 11, 11), gsTopLeft);
    EXPECT_EQ(HitTestGrip(grips, s, 12, 12), gsTopLeft);
    EXPECT_EQ(HitTestGrip(grips, s, 13, 13), gsBottomRight);
}

struct ResizeCase {
    TSizeGrip grip;
    int x, y;
    TRect working;
};

// On the working rectangle, each grip moves its edges to the pointer while the opposite edges stay
// put; an edge grip ignores the other coordinate. Pulling past the opposite edge leaves a negative
// or zero extent: left to 160 gives x 160 and width 140 - 160 = -20, and top to 70 gives height 0.
TEST(CaptureGeometryTest, ResizeMovesTheGrippedEdges) {
    const TRect w{100, 50, 40, 20}; // right 140, bottom 70
    const QPoint down(0, 0);
    const ResizeCase cases[] = {
        {gsTop, 0, 30, {100, 30, 40, 40}},
        {gsBottom, 0, 90, {100, 50, 40, 40}},
        {gsLeft, 90, 0, {90, 50, 50, 20}},
        {gsRight, 150, 0, {100, 50, 50, 20}},
        {gsTopLeft, 90, 40, {90, 40, 50, 30}},
        {gsTopRight, 150, 40, {100, 40, 50, 30}},
        {gsBottomLeft, 90, 80, {90, 50, 50, 30}},
        {gsBottomRight, 150, 80, {100, 50, 50, 30}},
        {gsLeft, 160, 0, {160, 50, -20, 20}},
        {gsTop, 0, 70, {100, 70, 40, 0}},
        {gsBottomRight, 80, 30, {100, 50, -20, -20}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResizeRect(w, c.grip, c.x, c.y, down), c.working) << c.grip;
}

// The working rectangle keeps its sign, and only the shown one is normalised. At 139 the width is
// 1. At 140 it is 0, shown as 1. At 141 the rectangle is (141, 50, -1, 20), shown as (140, 50, 1,
// 20). At 170 the width is -30, shown from x 140 and 30 wide.
TEST(CaptureGeometryTest, DraggingTheLeftGripPastTheRightEdgeTurnsTheSelectionOver) {
    TRect w{100, 50, 40, 20};
    // Step by step as the pointer moves: no jump when it crosses.
    const int xs[] = {120, 139, 140, 141, 170};
    const TRect shown[] = {
        {120, 50, 20, 20}, {139, 50, 1, 20}, {140, 50, 1, 20}, {140, 50, 1, 20}, {140, 50, 30, 20}};
    for (int i = 0; i < 5; ++i) {
        w = ResizeRect(w, gsLeft, xs[i], 60, QPoint(0, 0));
        EXPECT_EQ(NormalizeRect(w), shown[i]) << i;
        EXPECT_GE(NormalizeRect(w).width, 1);
    }
}

// gsAll shifts by the pointer minus the down point: (125, 65) - (120, 60) = (5, 5). The second
// step measures from the new down point, giving (-25, 0).
TEST(CaptureGeometryTest, MovingShiftsByThePointersStep) {
    TRect w{100, 50, 40, 20};
    w = ResizeRect(w, gsAll, 125, 65, QPoint(120, 60));
    EXPECT_EQ(w, (TRect{105, 55, 40, 20}));
    w = ResizeRect(w, gsAll, 100, 65, QPoint(125, 65));
    EXPECT_EQ(w, (TRect{80, 55, 40, 20}));
}

TEST(CaptureGeometryTest, ToolBarBelowAboveOrInside) {
    const QSize bar(48, 24);
    const QRect work(0, 0, 800, 600);
    // Room below: bottom 70 + 24 + 2 <= 600.
    EXPECT_EQ(ToolBarPosition({100, 50, 40, 20}, bar, work), QPoint(140 - 48 - 2, 72));
    // Exactly enough room below.
    EXPECT_EQ(ToolBarPosition({100, 500, 40, 74}, bar, work), QPoint(90, 576));
    // One pixel short below: above.
    EXPECT_EQ(ToolBarPosition({100, 500, 40, 75}, bar, work), QPoint(90, 500 - 26));
    // No room above either: inside the bottom-right corner.
    EXPECT_EQ(ToolBarPosition({100, 20, 40, 570}, bar, work), QPoint(90, 590 - 26));
    // A top of 26 leaves exactly 26 pixels above, so the bar goes above at y 0. With a top of 20
    // it would start at -6, so it goes inside at 590 - 26.
    EXPECT_EQ(ToolBarPosition({100, 26, 40, 570}, bar, work), QPoint(90, 0));
    // A work area that does not start at 0.
    EXPECT_EQ(ToolBarPosition({100, 40, 40, 550}, bar, QRect(0, 30, 800, 570)),
              QPoint(90, 590 - 26));
}

// The label starts 2 pixels right of the point and ends 2 pixels above it. The fractional height
// counts as 16, so y = 50 - 16 - 2.
TEST(CaptureGeometryTest, LabelAboveClampedOrInside) {
    const QRect work(0, 0, 800, 600);
    const QSizeF text(40.4, 15.6);
    // Above and right of the corner.
    EXPECT_EQ(LabelPosition({100, 50}, text, work), QPointF(102, 50 - 16 - 2));
    // Near the top: inside.
    EXPECT_EQ(LabelPosition({100, 18}, text, work), QPointF(102, 20));
    EXPECT_EQ(LabelPosition({100, 19}, text, work), QPointF(102, 19 - 16 - 2));
    // Near the right edge: ends 3 pixels before it.
    EXPECT_EQ(LabelPosition({760, 50}, text, work), QPointF(800 - 40 - 3, 32));
    EXPECT_EQ(LabelPosition({756, 50}, text, work), QPointF(758, 32));
    // Both.
    EXPECT_EQ(LabelPosition({790, 2}, text, work), QPointF(757, 4));
}

} // namespace
} // namespace mosvik::qr
