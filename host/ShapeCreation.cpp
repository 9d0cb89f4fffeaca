// Shapes made by a layer's creation methods. Every argument is checked
// before anything changes; the new shape goes in front of the layer's
// shapes, or of the PowerClip contents the layer stands for while they are
// edited.
#include "ComObject.h"
#include "Objects.h"
#include "ShapeEdits.h"
#include "render/Renderer.h"

#include <cmath>

namespace mosvik::host {

using namespace com;

namespace {

// What the host draws new lines and letters with.
constexpr double defaultOutlineWidth = 0.2; // millimetres

// CMYK 0/0/0/100, the black the host gives new lines and text.
model::Color black() {
    return model::cmyk(0, 0, 0, 100);
}

// Takes the shape by value and returns it with the host's default outline, 0.2 mm in black.
model::Shape outlined(model::Shape s) {
    s.outline = model::outline(defaultOutlineWidth, black());
    return s;
}

double positive(double value, int32_t unit, const char16_t* refusal) {
    const double mm = coordinateFrom(value, unit);
    // Written as !(mm > 0) so that zero and negative lengths fail with the caller's own message.
    if (!(mm > 0))
        fail(E_INVALIDARG, refusal);
    return mm;
}

// An angle in degrees as the model keeps it, in [0, 360).
double angleFrom(double degrees) {
    if (!std::isfinite(degrees))
        fail(E_INVALIDARG, u"an angle is not a finite number");
    // std::fmod keeps the sign of its argument: -90 gives -90, which becomes 270 below, and 450
    // gives 90.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360;
    // For example, -1e-20 plus 360 rounds to exactly 360 in double, and it is folded back to 0.
    if (a >= 360) // a tiny negative angle rounds up to a whole turn
        a = 0;
    // Adding +0.0 turns the -0 from fmod(-360, 360) into +0.
    return a + 0.0; // no negative zero
}

std::vector<model::Shape>& targetList(DocumentEntry& doc, model::Drawing& d,
                                      const ShapeSource& target) {
    // A PowerClip target puts the shape among that container's clipped contents instead of on a
    // layer.
    if (target.kind == ShapeSource::Kind::PowerClip)
        return placeIn(doc, d, target.shape).shape().powerClip;
    model::Page* page = model::findPage(d, target.page);
    model::Layer* layer = page ? model::findLayer(*page, target.layer) : nullptr;
    // A missing page or a missing layer both count as gone.
    if (!layer)
        failGone();
    return layer->shapes;
}

IVGShape* place(const StatePtr& state, const EntryPtr& doc, const ShapeSource& target,
                model::Shape shape) {
    DocumentEntry& d = openDocument(doc);
    // Ids are given before the edit opens. The id is copied out because the shape is moved into
    // the list.
    giveIds(*state, shape);
    const model::Id id = shape.id;
    // Only finding the target can fail, and that comes first.
    state->editInPlace(d, u"Create", [&](model::Drawing& drawing) {
        // The end of the list is where a new shape goes, in front of the ones already there.
        targetList(d, drawing, target).push_back(std::move(shape));
    });
    return newShapeObject(state, doc, id);
}

} // namespace

IVGShape* createLineSegment(const StatePtr& state, const EntryPtr& doc, const ShapeSource& target,
                            double x1, double y1, double x2, double y2) {
    // All arguments are converted and checked before place, so a bad one fails before the drawing
    // changes.
    const int32_t unit = openDocument(doc).unit;
    const double ax = coordinateFrom(x1, unit), ay = coordinateFrom(y1, unit);
    const double bx = coordinateFrom(x2, unit), by = coordinateFrom(y2, unit);
    // An open two-point polyline, because `false` does not close it.
    return place(state, doc, target,
                 outlined(model::curve({model::polyline({{ax, ay}, {bx, by}}, false)})));
}

IVGShape* createRectangle(const StatePtr& state, const EntryPtr& doc, const ShapeSource& target,
                          double x, double y, double width, double height,
                          const model::Corners& radii) {
    const int32_t unit = openDocument(doc).unit;
    const double left = coordinateFrom(x, unit), bottom = coordinateFrom(y, unit);
    const char16_t* empty = u"a rectangle's width and height must be above 0";
    // Width and height share one message, and either one at zero fails.
    const double w = positive(width, unit, empty), h = positive(height, unit, empty);
    model::Corners corners;
    auto radius = [&](double r) {
        const double mm = coordinateFrom(r, unit);
        // A zero radius is allowed and gives a square corner.
        if (mm < 0)
            fail(E_INVALIDARG, u"a corner radius cannot be negative");
        return mm;
    };
    corners.lowerLeft = radius(radii.lowerLeft);
    corners.lowerRight = radius(radii.lowerRight);
    corners.upperRight = radius(radii.upperRight);
    corners.upperLeft = radius(radii.upperLeft);
    model::Shape s = outlined(model::shape(ShapeRectangle, left, bottom, w, h));
    s.corners = corners;
    return place(state, doc, target, std::move(s));
}

IVGShape* createEllipse(const StatePtr& state, const EntryPtr& doc, const ShapeSource& target,
                        double centerX, double centerY, double radius1, double radius2,
                        double startAngle, double endAngle, bool pie) {
    const int32_t unit = openDocument(doc).unit;
    const double cx = coordinateFrom(centerX, unit), cy = coordinateFrom(centerY, unit);
    const char16_t* empty = u"an ellipse's radii must be above 0";
    const double rx = positive(radius1, unit, empty);
    // A radius2 of 0 means a circle of radius1. Any other value must be above 0.
    const double ry = radius2 == 0 ? rx : positive(radius2, unit, empty);
    const double start = angleFrom(startAngle), end = angleFrom(endAngle);
    // The box is built from the centre. For example, cx 10 with rx 5 gives x 5 and width 10.
    model::Shape s = outlined(model::shape(ShapeEllipse, cx - rx, cy - ry, 2 * rx, 2 * ry));
    // Equal angles after normalising leave a full ellipse; so do 0 and 360, since both become 0.
    if (start != end)
        s.arcs = model::EllipseArcs{pie ? model::EllipsePie : model::EllipseArc, start, end};
    return place(state, doc, target, std::move(s));
}

IVGShape* createArtisticText(const StatePtr& state, const EntryPtr& doc, const ShapeSource& target,
                             double left, double bottom, const char16_t* text, const char16_t* font,
                             double size, int32_t bold, int32_t italic, int32_t underline,
                             int32_t alignment) {
    const int32_t unit = openDocument(doc).unit;
    const double x = coordinateFrom(left, unit), y = coordinateFrom(bottom, unit);
    // A null text and an empty one are refused alike.
    if (!text || !*text)
        fail(E_INVALIDARG, u"a text cannot be empty");
    checkAlignment(alignment);
    model::Shape s;
    s.type = ShapeText;
    s.text = withCharAttributes(model::Text{}, font, size, bold, italic, underline);
    s.text.text = text;
    // The box is measured from the text with its attributes applied, so the shape's width and
    // height fit the text as set.
    const QSizeF extent = render::textExtent(s.text);
    s.x = x;
    s.y = y;
    s.width = extent.width();
    s.height = extent.height();
    // Text gets a black fill and, unlike lines and closed shapes, no outline.
    s.fill = model::uniform(black());
    return place(state, doc, target, std::move(s));
}

} // namespace mosvik::host
