/*
 * Helpers shared by the automation objects that change shapes: converting coordinates to
 * millimetres within the host's limit, giving fresh ids, finding shapes in a drawing or a copy,
 * applying paint to a group's members, making changes as one undo step, and boxes widened by
 * outlines. changeShapes runs `change` twice. The first run works on copies of the live shapes, to
 * check that each shape exists and to find out whether anything would differ. The second runs
 * inside editInPlace on the target drawing, so `change` must produce the same result both times.
 * OutlineChange::from checks arguments before any edit, and applyTo writes only the attributes
 * that were set.
 */
#include "ShapeEdits.h"

#include "Objects.h"
#include "Units.h"

#include <cmath>

namespace mosvik::host {

using namespace com;

double coordinateFrom(double value, int32_t unit) {
    if (!std::isfinite(value))
        fail(E_INVALIDARG, u"a coordinate is not a finite number");
    const double mm = fromUnit(value, unit);
    // Written as !(<=) so that a NaN or an infinity coming out of fromUnit also fails.
    if (!(std::abs(mm) <= largestCoordinate))
        fail(E_INVALIDARG, u"a coordinate is beyond 1000000 mm, the host's limit");
    return mm;
}

void giveIds(HostState& state, model::Shape& s) {
    s.id = state.newId();
    // Reaches members and PowerClip contents at any depth, so no copy keeps an old id.
    for (auto* list : {&s.children, &s.powerClip})
        for (model::Shape& c : *list)
            giveIds(state, c);
}

model::Location placeIn(DocumentEntry& doc, model::Drawing& target, model::Id shape) {
    auto loc = &target == &doc.drawing ? doc.locate(shape) : model::locate(target, shape);
    if (!loc)
        failGone();
    return *loc;
}

void forEachPainted(model::Shape& s, const std::function<void(model::Shape&)>& paint) {
    if (s.type != ShapeGroup) {
        paint(s);
        return;
    }
    for (model::Shape& member : s.children)
        forEachPainted(member, paint);
}

void changeShapes(HostState& state, const EntryPtr& doc, const std::u16string& step,
                  const std::vector<model::Id>& shapes,
                  const std::function<void(model::Shape&)>& change) {
    DocumentEntry& d = openDocument(doc);
    bool changes = false;
    for (model::Id id : shapes) {
        // The first pass fails on a missing shape before any edit opens, so the second pass cannot
        // stop part of the way through.
        const model::Shape& now = liveShape(doc, id);
        model::Shape next = now;
        change(next);
        // The comparison is what lets an edit that changes nothing record no undo step.
        changes = changes || next != now;
    }
    if (!changes)
        return;
    // Every shape exists, so the change cannot stop half-way.
    state.editInPlace(d, step, [&](model::Drawing& target) {
        for (model::Id id : shapes)
            change(placeIn(d, target, id).shape());
    });
}

OutlineChange OutlineChange::from(int32_t unit, double width, IVGColor* color,
                                  IVGOutlineStyle* style) {
    OutlineChange c;
    // NaN is checked separately because NaN >= 0 is false, so it would otherwise quietly leave the
    // width as it is.
    if (std::isnan(width))
        fail(E_INVALIDARG, u"the outline width is not a number");
    if (width >= 0)
        c.width = coordinateFrom(width, unit);
    if (color)
        c.color = colorValue(color);
    if (style)
        c.dashes = dashPattern(style);
    return c;
}

void OutlineChange::applyTo(model::Shape& s) const {
    forEachPainted(s, [&](model::Shape& painted) {
        model::Outline& o = painted.outline;
        if (width)
            o.width = *width;
        if (color)
            o.color = *color;
        if (dashes)
            o.dashes = *dashes;
    });
}

namespace {

// `toTarget` maps the shape's local space to the space the box is wanted in.
std::optional<model::Box> outlinedUnder(const model::Shape& s, const model::Matrix& toTarget) {
    if (s.type == ShapeGroup) {
        std::optional<model::Box> box;
        for (const model::Shape& member : s.children)
            box = model::unite(box, outlinedUnder(member, member.matrix.then(toTarget)));
        return box;
    }
    model::Shape placed = s;
    // Emptying the contents makes the box cover this shape alone, and the composed matrix replaces
    // the shape's own.
    placed.children.clear();
    placed.powerClip.clear();
    placed.matrix = toTarget;
    auto box = model::bounds(placed);
    const double half = s.outline.width / 2;
    // For example, an outline width of 2 gives a half of 1, and a box of (0, 0, 10, 5) becomes
    // (-1, -1, 12, 7).
    if (box && half > 0)
        box =
            model::Box{box->x - half, box->y - half, box->width + 2 * half, box->height + 2 * half};
    return box;
}

} // namespace

std::optional<model::Box> boundingBox(const model::Shape& s, bool useOutline) {
    // Without the outline this is plain model::bounds.
    return useOutline ? outlinedUnder(s, s.matrix) : model::bounds(s);
}

} // namespace mosvik::host
