/*
 * Checks the codes of an align call and carries the alignment out on a copy of a document's
 * drawing. alignRequest bounds every code and converts the point from the document's unit.
 * alignShapes hands the copy to align, which first reduces the ids to outermost shapes. Against
 * the page or a point, the shapes move together as one block; against a selected shape, each other
 * shape moves on its own. moveFor picks an edge per axis and offsetAlong turns it into a distance.
 */
#include "Align.h"

#include "Units.h"

#include <algorithm>
#include <cmath>

namespace mosvik::host {

using namespace com;

AlignRequest alignRequest(const DocumentEntry& doc, int32_t horizontalMode, int32_t verticalMode,
                          int32_t alignTo, int32_t distributeArea, int32_t textAlignOrigin,
                          double pointX, double pointY) {
    // A code passes when it lies in 0..last inclusive: with last = 2, codes 0, 1 and 2 pass while
    // -1 and 3 fail.
    auto within = [](int32_t code, int32_t last) {
        return code >= 0 && code <= last;
    };
    if (!within(horizontalMode, AlignHCenter) || !within(verticalMode, AlignVCenter))
        fail(E_INVALIDARG, u"unknown alignment mode");
    if (!within(alignTo, AlignToPoint))
        fail(E_INVALIDARG, u"unknown alignment reference");
    // These two codes are only range-checked; neither is carried into the request.
    if (!within(distributeArea, 2) || !within(textAlignOrigin, 2))
        fail(E_INVALIDARG, u"unknown distribution area or text origin");
    // The point must be finite only when it is the target; NaN or infinity is rejected then.
    if (alignTo == AlignToPoint && !(std::isfinite(pointX) && std::isfinite(pointY)))
        fail(E_INVALIDARG, u"the point to align to is not a position");
    return AlignRequest{horizontalMode, verticalMode, alignTo, fromUnit(pointX, doc.unit),
                        fromUnit(pointY, doc.unit)};
}

namespace {

enum class Edge { None, Low, High, Centre };

// How far a span moves so that its low or high end, or its centre, meets the
// target span's.
double offsetAlong(Edge edge, double start, double length, double targetStart,
                   double targetLength) {
    // For a span starting at 10 with length 20 and a target of 0..100, Low gives -10, High gives
    // 100 - 30 = 70 and Centre gives 50 - 20 = 30; None leaves that axis alone.
    switch (edge) {
    case Edge::Low:
        return targetStart - start;
    case Edge::High:
        return (targetStart + targetLength) - (start + length);
    case Edge::Centre:
        return (targetStart + targetLength / 2) - (start + length / 2);
    case Edge::None:
        break;
    }
    return 0;
}

// Shapes listed together with a group they are inside move with the group.
std::vector<model::Id> outermost(model::Drawing& d, const std::vector<model::Id>& ids) {
    // Collects every id that idsWithin reports for each listed shape, except its first entry; an
    // unknown id fails before anything moves.
    std::vector<model::Id> inner;
    for (model::Id id : ids) {
        auto loc = model::locate(d, id);
        if (!loc)
            failGone();
        auto within = model::idsWithin(loc->shape());
        inner.insert(inner.end(), within.begin() + 1, within.end());
    }
    std::vector<model::Id> result;
    // Keeps the listed order, dropping ids that lie inside another listed shape and ids that
    // repeat.
    for (model::Id id : ids)
        if (std::find(inner.begin(), inner.end(), id) == inner.end() &&
            std::find(result.begin(), result.end(), id) == result.end())
            result.push_back(id);
    return result;
}

struct Offset {
    double dx = 0;
    double dy = 0;
};

// y grows upwards, so the top is the high end of the vertical span.
Offset moveFor(const AlignRequest& r, const model::Box& box, const model::Box& target) {
    // Both tables are indexed directly by the request codes, which alignRequest has bounded. The
    // vertical table swaps Low and High, so code 1 aligns the low end horizontally but the high
    // end vertically.
    static const Edge horizontal[] = {Edge::None, Edge::Low, Edge::High, Edge::Centre};
    static const Edge vertical[] = {Edge::None, Edge::High, Edge::Low, Edge::Centre};
    const double dx =
        offsetAlong(horizontal[r.horizontal], box.x, box.width, target.x, target.width);
    const double dy = offsetAlong(vertical[r.vertical], box.y, box.height, target.y, target.height);
    return Offset{dx, dy};
}

void align(model::Drawing& d, const std::vector<model::Id>& ids, const AlignRequest& r) {
    const auto shapes = outermost(d, ids);
    if (shapes.empty() || (r.horizontal == AlignHNone && r.vertical == AlignVNone))
        return;
    // One offset, taken from the shapes' united bounds, keeps their positions relative to each
    // other.
    if (r.to == AlignToPage || r.to == AlignToPoint) {
        std::optional<model::Box> box;
        for (model::Id id : shapes)
            box = model::unite(box, model::bounds(model::locate(d, id)->shape()));
        if (!box)
            return;
        // A point is a zero-size box, so every edge lands on it: Centre with a box at x 10, width
        // 20 and a point at 50 moves the shapes by 30.
        model::Box target{r.pointX, r.pointY, 0, 0};
        if (r.to == AlignToPage) {
            const model::Page& page = *model::locate(d, shapes.front())->page;
            target = model::Box{0, 0, page.width, page.height};
        }
        const Offset by = moveFor(r, *box, target);
        for (model::Id id : shapes)
            model::move(model::locate(d, id)->shape(), by.dx, by.dy);
        return;
    }
    const auto& sel = d.selection;
    if (sel.empty())
        fail(E_FAIL, u"nothing is selected to align to");
    // Any other reference code takes the last selected shape.
    const model::Id reference = r.to == AlignToFirstSelected ? sel.front() : sel.back();
    auto refLoc = model::locate(d, reference);
    if (!refLoc)
        failGone();
    const auto refBox = model::bounds(refLoc->shape());
    if (!refBox)
        return;
    for (model::Id id : shapes) {
        // The reference shape stays put; shapes without bounds are skipped.
        if (id == reference)
            continue;
        model::Shape& s = model::locate(d, id)->shape();
        if (auto box = model::bounds(s)) {
            const Offset by = moveFor(r, *box, *refBox);
            model::move(s, by.dx, by.dy);
        }
    }
}

} // namespace

// Aligns a copy and stores it through edit only when it differs, so an alignment that moves
// nothing adds no undo step.
void alignShapes(HostState& state, DocumentEntry& doc, const std::vector<model::Id>& ids,
                 const AlignRequest& r) {
    model::Drawing next = doc.drawing;
    align(next, ids, r);
    if (next == doc.drawing)
        return;
    state.edit(doc, u"Align", [&](model::Drawing& d) { d = std::move(next); });
}

} // namespace mosvik::host
