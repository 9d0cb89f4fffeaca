/*
 * Plain integer geometry for the capture overlay. NormalizeRect turns a drag's signed working
 * rectangle into one with positive size, BuildSizeGrips and HitTestGrip find which of eight
 * handles or the inside lies under the pointer, ResizeRect applies one drag step to the working
 * rectangle, and ToolBarPosition and LabelPosition place the toolbar and text boxes against the
 * work area.
 */
#include "CaptureGeometry.h"

#include <cmath>
#include <cstdlib>

namespace mosvik::qr {

TRect NormalizeRect(const TRect& r) {
    TRect n;
    n.x = std::min(r.x, r.x + r.width);
    n.y = std::min(r.y, r.y + r.height);
    // A zero extent becomes 1 so a click without movement still gives a one-pixel rectangle: {10,
    // 10, -4, 0} becomes {6, 10, 4, 1}.
    n.width = r.width == 0 ? 1 : std::abs(r.width);
    n.height = r.height == 0 ? 1 : std::abs(r.height);
    return n;
}

TSizeGripList BuildSizeGrips(const TRect& s) {
    const int l = s.x;
    const int t = s.y;
    const int r = s.right();
    const int b = s.bottom();
    const int cx = l + s.width / 2;
    const int cy = t + s.height / 2;
    // With GripSize 5, h is 2, so each square is centred on its edge point: a corner at x = 10
    // covers columns 8 to 12.
    constexpr int h = GripSize / 2;
    const auto square = [](int x, int y) {
        return TRect{x - h, y - h, GripSize, GripSize};
    };
    return {
        {gsTopLeft, square(l, t)},     {gsTopRight, square(r, t)}, {gsBottomLeft, square(l, b)},
        {gsBottomRight, square(r, b)}, {gsTop, square(cx, t)},     {gsBottom, square(cx, b)},
        {gsLeft, square(l, cy)},       {gsRight, square(r, cy)},
    };
}

TSizeGrip HitTestGrip(const TSizeGripList& grips, const TRect& selection, int x, int y) {
    for (const auto& [grip, square] : grips)
        if (square.contains(x, y))
            return grip;
    return selection.contains(x, y) ? gsAll : sgNone;
}

TRect ResizeRect(const TRect& w, TSizeGrip grip, int x, int y, const QPoint& downPoint) {
    // Moving keeps the size and shifts by the pointer's travel since the last step: {10, 10, 50,
    // 30} with downPoint (20, 20) and pointer (25, 18) becomes {15, 8, 50, 30}.
    if (grip == gsAll)
        return {w.x + x - downPoint.x(), w.y + y - downPoint.y(), w.width, w.height};
    int left = w.x;
    int top = w.y;
    int right = w.right();
    int bottom = w.bottom();
    switch (grip) {
    case gsTop:
        top = y;
        break;
    case gsBottom:
        bottom = y;
        break;
    case gsLeft:
        left = x;
        break;
    case gsRight:
        right = x;
        break;
    case gsTopLeft:
        left = x;
        top = y;
        break;
    case gsTopRight:
        right = x;
        top = y;
        break;
    case gsBottomLeft:
        left = x;
        bottom = y;
        break;
    case gsBottomRight:
        right = x;
        bottom = y;
        break;
    default:
        return w;
    }
    // Right and bottom are past-the-end, so width is right minus left; an edge dragged past its
    // opposite gives a negative size that NormalizeRect later turns over.
    return {left, top, right - left, bottom - top};
}

QPoint ToolBarPosition(const TRect& s, const QSize& bar, const QRect& workArea) {
    // The bar's right edge ends 2 pixels left of the selection's right edge.
    const int left = s.right() - bar.width() - 2;
    const int workTop = workArea.y();
    const int workBottom = workArea.y() + workArea.height();
    int top;
    // Selection bottom 700, bar height 24, work area bottom 720: 700 + 24 + 2 = 726 does not fit,
    // so the bar goes above when the selection's top leaves 26 pixels.
    if (workBottom >= s.bottom() + bar.height() + 2)
        top = s.bottom() + 2;
    else if (s.y - bar.height() - 2 >= workTop)
        top = s.y - bar.height() - 2;
    else
        top = s.bottom() - bar.height() - 2;
    return {left, top};
}

QPointF LabelPosition(const QPoint& anchor, const QSizeF& text, const QRect& workArea) {
    const int workRight = workArea.x() + workArea.width();
    const double w = text.width();
    const double h = text.height();
    double x = anchor.x() + 2;
    if (anchor.x() + w > workRight - 3)
        x = workRight - std::round(w) - 3;
    double y = anchor.y() - std::round(h) - 2;
    // Anchor y = 2, label height 20, work area top 0: 2 - 20 is below 3, so the label moves under
    // the anchor to y = 4.
    if (anchor.y() - h < workArea.y() + 3)
        y = anchor.y() + 2;
    return {x, y};
}

} // namespace mosvik::qr
