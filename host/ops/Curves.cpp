/*
 * Converts text, rectangle and ellipse shapes into curve shapes. toCurve copies the shape's id and
 * styling and takes its outline from render::localPath. toSubpaths walks that path's Qt elements
 * and cuts them into model subpaths, and finish decides for each subpath whether it is kept and
 * whether it is closed.
 */
#include "Curves.h"

#include "host/render/Renderer.h"

#include <cmath>

namespace mosvik::host::ops {

namespace {

bool samePoint(double ax, double ay, double bx, double by) {
    // Qt closes a subpath with a line to its exact start; glyph outlines
    // meet within rounding.
    return std::abs(ax - bx) < 1e-9 && std::abs(ay - by) < 1e-9;
}

// Ends the subpath being built and leaves sub empty for the next move. A lone move is dropped. If
// the last node lands on the first, the subpath is closed, and a final straight line back is
// removed because the flag draws it: move (0,0), line (10,0), line (0,0) keeps two nodes. A
// closing cubic stays, since its control points shape the outline.
void finish(std::vector<model::Subpath>& out, model::Subpath& sub) {
    if (sub.nodes.size() < 2) {
        sub = {};
        return;
    }
    const model::Node& first = sub.nodes.front();
    const model::Node& last = sub.nodes.back();
    if (samePoint(first.x, first.y, last.x, last.y)) {
        sub.closed = true;
        if (last.type == model::NodeLine)
            sub.nodes.pop_back();
    }
    if (sub.nodes.size() >= 2 || sub.closed)
        out.push_back(std::move(sub));
    sub = {};
}

} // namespace

std::vector<model::Subpath> toSubpaths(const QPainterPath& path) {
    std::vector<model::Subpath> out;
    model::Subpath sub;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            finish(out, sub);
            sub.nodes.push_back(model::moveTo(e.x, e.y));
            break;
        case QPainterPath::LineToElement:
            sub.nodes.push_back(model::lineTo(e.x, e.y));
            break;
        case QPainterPath::CurveToElement:
            // A curve takes the two data elements that follow it; a curve cut short at the path's
            // end is skipped rather than read past.
            if (i + 2 < n) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                sub.nodes.push_back(model::cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve
        }
    }
    // The last subpath has no following move to end it.
    finish(out, sub);
    return out;
}

std::optional<model::Shape> toCurve(const model::Shape& s) {
    switch (s.type) {
    case com::ShapeText:
    case com::ShapeRectangle:
    case com::ShapeEllipse:
        break;
    default:
        return std::nullopt;
    }
    model::Shape c;
    c.id = s.id;
    c.type = com::ShapeCurve;
    c.name = s.name;
    c.matrix = s.matrix;
    c.fill = s.fill;
    c.outline = s.outline;
    c.powerClip = s.powerClip;
    c.paths = toSubpaths(render::localPath(s));
    return c;
}

} // namespace mosvik::host::ops
