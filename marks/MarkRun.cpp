/*
 * Draws printer's marks in the host document through its object model, taking every position from
 * MarkGeometry's tables. DrawMarks drives the run: it makes two shape ranges, measures the
 * selection into frame_ and fetches the active layer. For each chosen kind it fills working_ with
 * new shapes and calls closeKind, which groups them and adds the group to groups_. At the end
 * groups_ is grouped into the one shape returned. Each host call's result goes through check and
 * each returned object through need.
 */
#include "MarkRun.h"

#include "core/host/HostError.h"
#include "core/host/HostOps.h"

namespace mosvik::marks {

using namespace com;

namespace {

constexpr double MarkLineWidth = 0.1;
constexpr double CentreLineWidth = 0.2;
constexpr int32_t WholeText = 2;

// Hands a host object to host_ops::required with a message for when the host returned none.
template <class T> ComPtr<T> need(ComPtr<T> p) {
    return host_ops::required(std::move(p), u"主机没有返回对象");
}

ComPtr<IVGFill> fillOf(IVGShape* shape) {
    ComPtr<IVGFill> fill;
    check(shape, shape->get_Fill(fill.put()));
    return need(std::move(fill));
}

ComPtr<IVGOutline> outlineOf(IVGShape* shape) {
    ComPtr<IVGOutline> outline;
    check(shape, shape->get_Outline(outline.put()));
    return need(std::move(outline));
}

ComPtr<IVGTextRange> wholeText(IVGShape* shape) {
    ComPtr<IVGText> text;
    check(shape, shape->get_Text(text.put()));
    text = need(std::move(text));
    ComPtr<IVGTextRange> range;
    check(text, text->get_Range(WholeText, range.put()));
    return need(std::move(range));
}

ComPtr<IVGShape> duplicate(IVGShape* shape, double dx, double dy) {
    ComPtr<IVGShape> copy;
    check(shape, shape->Duplicate(dx, dy, copy.put()));
    return need(std::move(copy));
}

} // namespace

TMarkRun::TMarkRun(IVGApplication* app, TMarkOptions options) : app_(app), options_(options) {}

// Makes a new host colour object on every call: the registration colour, or the CMYK values 0 to
// 100 as given.
ComPtr<IVGColor> TMarkRun::colour(const TInk& ink) {
    ComPtr<IVGColor> c;
    if (ink.registration)
        check(app_, app_->CreateRegistrationColor(c.put()));
    else
        check(app_, app_->CreateCMYKColor(ink.c, ink.m, ink.y, ink.k, c.put()));
    return need(std::move(c));
}

ComPtr<IVGShapeRange> TMarkRun::newRange() {
    ComPtr<IVGShapeRange> range;
    check(app_, app_->CreateShapeRange(range.put()));
    return need(std::move(range));
}

void TMarkRun::add(IVGShapeRange* range, IVGShape* shape) {
    check(range, range->Add(shape));
}

// working_ must hold only the current kind's shapes. Callers empty it with RemoveAll first, except
// for the crop marks, which go into the range DrawMarks has just made.
void TMarkRun::closeKind() {
    ComPtr<IVGShape> group;
    check(working_, working_->Group(group.put()));
    add(groups_.get(), need(std::move(group)).get());
}

// Public and callable before DrawMarks, so the layer is fetched lazily here. A null colour means
// the cached black, which is created once per run.
ComPtr<IVGShape> TMarkRun::CreateMarkLine(double x1, double y1, double x2, double y2,
                                          IVGColor* lineColour, IVGOutlineStyle* style) {
    if (!layer_)
        layer_ = host_ops::activeLayer(app_.get());
    ComPtr<IVGShape> line;
    check(layer_, layer_->CreateLineSegment(x1, y1, x2, y2, line.put()));
    line = need(std::move(line));
    if (!lineColour) {
        // One black for every line of the run: the lines copy it.
        if (!black_)
            black_ = colour(Cmyk(0, 0, 0, 100));
        lineColour = black_.get();
    }
    auto outline = outlineOf(line.get());
    check(outline, outline->SetProperties(MarkLineWidth, lineColour, style));
    return line;
}

// Each line goes into working_ so that closeKind groups it with its kind.
void TMarkRun::lines(const TLine* begin, const TLine* end, IVGColor* lineColour,
                     IVGOutlineStyle* style) {
    for (const TLine* l = begin; l != end; ++l)
        add(working_.get(), CreateMarkLine(l->x1, l->y1, l->x2, l->y2, lineColour, style).get());
}

void TMarkRun::fill(IVGShape* shape, const TInk& ink) {
    auto f = fillOf(shape);
    check(f, f->ApplyUniformFill(colour(ink).get()));
}

void TMarkRun::ApplyRegistrationOutline(IVGShape* shape) {
    auto outline = outlineOf(shape);
    check(outline, outline->put_Width(RegOutline));
    check(outline, outline->put_Color(colour(Registration()).get()));
}

// Each design shape is made around (cx, cy). Lines go through CreateMarkLine with their own ink.
// Circles and wedges are ellipses of radius RegRadius with the design's angles and a flag marking
// a wedge. Without the filled flag a shape gets no fill, and without registrationOutline it gets
// no outline. The shapes collect in a local range and come back as one group.
ComPtr<IVGShape> TMarkRun::BuildRegistrationMark(double cx, double cy, int type) {
    if (!layer_)
        layer_ = host_ops::activeLayer(app_.get());
    auto mark = newRange();
    for (const TRegShape& s : RegistrationDesign(type)) {
        ComPtr<IVGShape> shape;
        if (s.kind == TRegShape::Line) {
            // Every line gets its own colour object, even when lines share an ink.
            ComPtr<IVGColor> ink = colour(s.lineInk);
            shape = CreateMarkLine(cx + s.x1, cy + s.y1, cx + s.x2, cy + s.y2, ink.get());
        } else {
            const bool wedge = s.kind == TRegShape::Wedge;
            check(layer_,
                  layer_->CreateEllipse2(cx, cy, RegRadius, 0, s.startAngle, s.endAngle,
                                         wedge ? VARIANT_TRUE : VARIANT_FALSE, shape.put()));
            shape = need(std::move(shape));
            if (s.filled) {
                fill(shape.get(), s.fill);
            } else {
                auto f = fillOf(shape.get());
                check(f, f->ApplyNoFill());
            }
            if (s.registrationOutline) {
                ApplyRegistrationOutline(shape.get());
            } else {
                auto outline = outlineOf(shape.get());
                check(outline, outline->SetNoOutline());
            }
        }
        add(mark.get(), shape.get());
    }
    ComPtr<IVGShape> group;
    check(mark, mark->Group(group.put()));
    return need(std::move(group));
}

// Relies on frame_ and layer_ set by DrawMarks. The outline is set once, on the first square. Each
// copy lands 5 mm left of the one before and only its fill is set, so a first square at x = 91
// puts the twelfth at x = 36.
void TMarkRun::grayRamp() {
    check(working_, working_->RemoveAll());
    const TPoint at = GrayRampStart(frame_, options_.lengths);
    ComPtr<IVGShape> square;
    check(layer_,
          layer_->CreateRectangle2(at.x, at.y, SquareSide, SquareSide, 0, 0, 0, 0, square.put()));
    square = need(std::move(square));
    const auto blacks = GrayRampBlacks();
    fill(square.get(), Cmyk(0, 0, 0, blacks[0]));
    auto outline = outlineOf(square.get());
    check(outline,
          outline->SetProperties(SquareOutline, colour(Cmyk(0, 0, 0, 100)).get(), nullptr));
    add(working_.get(), square.get());
    for (size_t i = 1; i < blacks.size(); ++i) {
        // square now points to the copy, so the next offset is measured from it.
        square = duplicate(square.get(), -SquareSide, 0);
        add(working_.get(), square.get());
        fill(square.get(), Cmyk(0, 0, 0, blacks[i]));
    }
    closeKind();
}

// Seven squares leftwards as in the ramp, then the letters C, M, Y and K going rightwards from
// FirstLetterPosition.
void TMarkRun::colourBar() {
    check(working_, working_->RemoveAll());
    const TPoint at = ColourBarStart(frame_, options_.lengths);
    const auto inks = ColourBarInks();
    ComPtr<IVGShape> square;
    check(layer_,
          layer_->CreateRectangle2(at.x, at.y, SquareSide, SquareSide, 0, 0, 0, 0, square.put()));
    square = need(std::move(square));
    fill(square.get(), inks[0]);
    auto outline = outlineOf(square.get());
    check(outline,
          outline->SetProperties(SquareOutline, colour(Cmyk(0, 0, 0, 100)).get(), nullptr));
    add(working_.get(), square.get());
    for (size_t i = 1; i < inks.size(); ++i) {
        square = duplicate(square.get(), -SquareSide, 0);
        add(working_.get(), square.get());
        fill(square.get(), inks[i]);
    }

    const auto letters = ColourBarLetters();
    const TPoint first = FirstLetterPosition(frame_, options_.lengths);
    ComPtr<IVGShape> letter;
    // Every optional attribute unspecified: the host's defaults, then the
    // letter's own font and size below.
    check(layer_, layer_->CreateArtisticText(first.x, first.y, letters[0].text, 0, -1, u"", -1.0,
                                             -2, -2, 7, 6, letter.put()));
    letter = need(std::move(letter));
    fill(letter.get(), letters[0].ink);
    // Font and size are set on the first letter only; each copy takes them over and has just its
    // fill and text replaced.
    auto text = wholeText(letter.get());
    check(text, text->SetCharAttributes(u"Courier New", LetterFontSize, 0, 0, 0));
    check(letter, letter->put_SizeWidth(LetterSize));
    check(letter, letter->put_SizeHeight(LetterSize));
    check(text, text->SetParaAttributes(1));
    add(working_.get(), letter.get());
    for (size_t i = 1; i < letters.size(); ++i) {
        double width = 0;
        check(letter, letter->get_SizeWidth(&width));
        // The next letter sits the current letter's width plus LetterGap to the right: 4.5 + 1 =
        // 5.5 mm.
        letter = duplicate(letter.get(), width + LetterGap, 0);
        add(working_.get(), letter.get());
        fill(letter.get(), letters[i].ink);
        auto replaced = wholeText(letter.get());
        check(replaced, replaced->put_Text(letters[i].text));
    }
    closeKind();
    // The range has done its work; the group it made stays whole.
    check(working_, working_->RemoveAll());
}

// The mark is built at the origin, so each placement's offsets are absolute positions. The first
// three entries get copies, rotated when their turn is nonzero. The last moves the built mark
// itself, so no extra mark stays at the origin.
void TMarkRun::registrationMarks() {
    check(working_, working_->RemoveAll());
    auto mark = BuildRegistrationMark(0, 0, options_.registrationType);
    const auto places =
        RegistrationPlacements(options_.registrationPlacement, frame_, options_.lengths);
    for (size_t i = 0; i < places.size(); ++i) {
        const TPlacement& p = places[i];
        if (i + 1 < places.size()) {
            auto copy = duplicate(mark.get(), p.dx, p.dy);
            if (p.turn != 0)
                check(copy, copy->Rotate(p.turn));
            add(working_.get(), copy.get());
        } else {
            check(mark, mark->Move(p.dx, p.dy));
            add(working_.get(), mark.get());
        }
    }
    closeKind();
}

ComPtr<IVGShape> TMarkRun::DrawMarks() {
    // Fresh ranges on each call, so the outer group holds only groups made by this call.
    working_ = newRange();
    groups_ = newRange();
    auto doc = host_ops::activeDocument(app_.get());
    host_ops::setUnit(doc.get(), UnitMillimetres);
    // Moves and rotations below must act on the shapes themselves.
    check(doc, doc->put_ApplyToDuplicate(VARIANT_FALSE));
    ComPtr<IVGShape> selection;
    check(doc, doc->get_Selection(selection.put()));
    selection = need(std::move(selection));
    // Fills frame_ directly from the host, in the millimetres set above; every later table reads
    // this box.
    check(selection, selection->GetBoundingBox(&frame_.X, &frame_.Y, &frame_.W, &frame_.H,
                                               options_.useOutline ? VARIANT_TRUE : VARIANT_FALSE));
    layer_ = host_ops::activeLayer(app_.get());
    const TLengths& n = options_.lengths;

    auto crop = CropLines(frame_, n);
    lines(crop.begin(), crop.end());
    closeKind();
    if (options_.bleed) {
        check(working_, working_->RemoveAll());
        auto bleed = BleedLines(frame_, n);
        lines(bleed.begin(), bleed.end());
        closeKind();
    }
    // Centre lines are made in magenta plus yellow with the dashed style. The whole kind is then
    // widened to CentreLineWidth after each line was first set to 0.1.
    auto centreColour = colour(Cmyk(0, 100, 100, 0));
    const int32_t dashes[] = {0};
    ComPtr<IVGOutlineStyle> dashed;
    check(app_, app_->CreateOutlineStyle(4, dashes, 2, 2, dashed.put()));
    dashed = need(std::move(dashed));
    auto centre = [&](const std::array<TLine, 2>& pair) {
        check(working_, working_->RemoveAll());
        lines(pair.begin(), pair.end(), centreColour.get(), dashed.get());
        check(working_, working_->SetOutlineProperties(CentreLineWidth, nullptr, dashed.get()));
        closeKind();
    };
    if (options_.centreHorizontal)
        centre(HorizontalCentreLines(frame_, n));
    if (options_.centreVertical)
        centre(VerticalCentreLines(frame_, n));
    auto gripper = [&](const std::array<TLine, 4>& four) {
        check(working_, working_->RemoveAll());
        lines(four.begin(), four.end());
        closeKind();
    };
    if (options_.gripperHorizontal)
        gripper(HorizontalGripperLines(frame_, n));
    if (options_.gripperVertical)
        gripper(VerticalGripperLines(frame_, n));
    if (options_.grayRamp)
        grayRamp();
    if (options_.colourBar)
        colourBar();
    if (options_.registration)
        registrationMarks();

    ComPtr<IVGShape> outer;
    // groups_ always holds at least the crop group, since the crop marks are drawn whatever the
    // options.
    check(groups_, groups_->Group(outer.put()));
    return need(std::move(outer));
}

} // namespace mosvik::marks
