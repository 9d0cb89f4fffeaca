// The geometry of the screen capture overlay, free of widgets: rectangles
// as x, y, width and height (a drag's working rectangle may have a negative
// width or height), the eight size grips, resizing and moving, and where the
// toolbar, the size label and the hint go.
//
// Threads: plain functions.
#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <utility>
#include <vector>

namespace mosvik::qr {

// Ordinals as stored: sgNone 0 ... gsAll 9 (the inside, for moving).
enum TSizeGrip {
    sgNone,
    gsTop,
    gsBottom,
    gsLeft,
    gsRight,
    gsTopLeft,
    gsTopRight,
    gsBottomLeft,
    gsBottomRight,
    gsAll
};

// Right and bottom are the first column and row past the rectangle
// (x + width, y + height), unlike QRect's.
struct TRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    // Half-open: left <= px < left + width, top <= py < top + height.
    bool contains(int px, int py) const {
        return x <= px && px < x + width && y <= py && py < y + height;
    }
    bool hasArea() const { return width > 0 && height > 0; }
    QRect toQRect() const { return QRect(x, y, width, height); }
    static TRect fromQRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
    bool operator==(const TRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

// The grip squares in the order they are searched: the corners first, so
// that on a selection too small to keep them apart a corner wins and the
// drag can still grow it both ways.
using TSizeGripList = std::vector<std::pair<TSizeGrip, TRect>>;

constexpr int GripSize = 5;

TRect NormalizeRect(const TRect& r);

TSizeGripList BuildSizeGrips(const TRect& selection);

// The grip under the point: the first square holding it, else gsAll inside
// the selection, else sgNone.
TSizeGrip HitTestGrip(const TSizeGripList& grips, const TRect& selection, int x, int y);

// The working rectangle after the pointer moved to (x, y) while dragging
// `grip`; `downPoint` is where the previous step of the drag left off.
// Not normalised, so an edge dragged past the opposite one turns it over.
TRect ResizeRect(const TRect& working, TSizeGrip grip, int x, int y, const QPoint& downPoint);

// The toolbar's top-left corner for a selection: at its bottom right, below
// it when there is room above the work area's bottom, else above it when
// that stays inside the work area, else inside its bottom-right corner.
QPoint ToolBarPosition(const TRect& selection, const QSize& toolBar, const QRect& workArea);

// The box of a text measured as `textSize` placed beside `anchor` (the
// selection's or the pointer's top-left): above it and to its right, pulled
// left to end 3 pixels before the work area's right edge, and put below the
// anchor when it would come within 3 pixels of the work area's top.
QPointF LabelPosition(const QPoint& anchor, const QSizeF& textSize, const QRect& workArea);

} // namespace mosvik::qr
