// What the automation objects that change shapes have in common: arguments
// in the document's unit checked against the host's limits, fresh ids for
// copies, shapes found in a drawing being changed, outline and fill changes
// that reach a group's members, and boxes that count outlines.
//
// Call with the host lock held; failures are HostFailure (HostState.h).
#pragma once

#include "HostState.h"

#include <functional>
#include <optional>
#include <vector>

namespace mosvik::host {

// The largest position or length the host accepts, in millimetres (a
// kilometre). Far beyond any sheet, and it keeps a mistaken argument from
// turning into infinite or NaN geometry: it fails instead.
constexpr double largestCoordinate = 1e6;

// A position, offset or length given in `unit`, in millimetres; fails with
// E_INVALIDARG when it is not finite or lies beyond largestCoordinate.
double coordinateFrom(double value, int32_t unit);

// Gives a shape, its members and its PowerClip contents new ids.
void giveIds(HostState& state, model::Shape& s);

// Where `shape` is in `target`: the document's drawing (found through its
// index) or a copy of it being changed. Fails when it is gone.
model::Location placeIn(DocumentEntry& doc, model::Drawing& target, model::Id shape);

// Calls `paint` on the shape, or for a group on its members at any depth:
// a group paints nothing itself, so its fill and outline are its members'.
void forEachPainted(model::Shape& s, const std::function<void(model::Shape&)>& paint);

// Changes the shapes (each must exist) as one undo step `step`, or as part
// of the open command group; no step when nothing would change.
void changeShapes(HostState& state, const EntryPtr& doc, const std::u16string& step,
                  const std::vector<model::Id>& shapes,
                  const std::function<void(model::Shape&)>& change);

// The arguments of an outline change, checked: each attribute is set or
// left as it is.
struct OutlineChange {
    std::optional<double> width; // millimetres
    std::optional<model::Color> color;
    std::optional<std::vector<double>> dashes;

    // width below 0, a null colour or style: left. Fails on a width that is
    // not a length or on objects made elsewhere.
    static OutlineChange from(int32_t unit, double width, com::IVGColor* color,
                              com::IVGOutlineStyle* style);
    void applyTo(model::Shape& s) const;
};

// The shape's box in its parent's space (model::bounds); with `useOutline`
// the box of every painted shape in it is widened by half its outline's
// width on each side first.
std::optional<model::Box> boundingBox(const model::Shape& s, bool useOutline);

} // namespace mosvik::host
