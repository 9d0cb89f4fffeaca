// Shapes turned into curves of the same look.
//
// Threads: any thread (text needs a QGuiApplication for its fonts).
#pragma once

#include "host/Model.h"

#include <QPainterPath>

#include <optional>
#include <vector>

namespace mosvik::host::ops {

// The subpaths of a painter path: moves start subpaths, lines and cubic
// Béziers follow; a subpath that ends where it began is closed (its
// closing line is left to the flag). Quadratic or other elements do not
// occur in Qt paths.
std::vector<model::Subpath> toSubpaths(const QPainterPath& path);

// The curve that shows what `s` shows: text as its glyph outlines,
// rectangles (with their corners) and ellipses as their paths, in the
// shape's local space, so the matrix still places it. Id, name, matrix,
// fill, outline and PowerClip contents stay. Nothing for shapes that are
// curves already, groups and bitmaps.
std::optional<model::Shape> toCurve(const model::Shape& s);

} // namespace mosvik::host::ops
