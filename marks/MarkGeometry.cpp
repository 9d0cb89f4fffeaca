/*
 * Computes, in plain millimetre arithmetic, every position the marks need from a measured box
 * (TFrame) and the run's lengths (TLengths). It produces line tables for each kind of mark, the
 * corners and inks of the ramp and bar squares, and the shape lists and placements of registration
 * marks. Each function depends only on its arguments and returns a fixed table, so the drawing run
 * and the previews get the same numbers whatever order they call in.
 */
#include "MarkGeometry.h"

#include <algorithm>
#include <cmath>

namespace mosvik::marks {

// Horizontal lines at the bottom and top edges on the left and right, then vertical lines at the
// left and right edges below and above. Each line spans from O to O + L outside its edge. With X =
// 0, O = -1 and L = 2, the first line runs from x = -1 to x = 1, so a negative offset makes it
// cross into the box.
std::array<TLine, 8> CropLines(const TFrame& f, const TLengths& n) {
    const double X = f.X, Y = f.Y, R = f.R(), T = f.T(), O = n.O, L = n.L;
    return {{{X - O - L, Y, X - O, Y},
             {X - O - L, T, X - O, T},
             {R + O, Y, R + O + L, Y},
             {R + O, T, R + O + L, T},
             {X, Y - O - L, X, Y - O},
             {R, Y - O - L, R, Y - O},
             {X, T + O + L, X, T + O},
             {R, T + O + L, R, T + O}}};
}

// The crop table moved inward by B: with Y = 0, T = 50 and B = 3, the horizontal lines sit at y =
// 3 and y = 47, and the vertical ones at X + 3 and R - 3.
std::array<TLine, 8> BleedLines(const TFrame& f, const TLengths& n) {
    const double X = f.X, Y = f.Y, R = f.R(), T = f.T(), O = n.O, L = n.L, B = n.B;
    return {{{X - O - L, Y + B, X - O, Y + B},
             {X - O - L, T - B, X - O, T - B},
             {R + O, Y + B, R + O + L, Y + B},
             {R + O, T - B, R + O + L, T - B},
             {X + B, Y - O - L, X + B, Y - O},
             {R - B, Y - O - L, R - B, Y - O},
             {X + B, T + O + L, X + B, T + O},
             {R - B, T + O + L, R - B, T + O}}};
}

// Unlike the crop lines, these end at the box edge itself and reach O + L outward, at half height.
std::array<TLine, 2> HorizontalCentreLines(const TFrame& f, const TLengths& n) {
    return {{{f.X - n.O - n.L, f.MY(), f.X, f.MY()}, {f.R(), f.MY(), f.R() + n.O + n.L, f.MY()}}};
}

std::array<TLine, 2> VerticalCentreLines(const TFrame& f, const TLengths& n) {
    return {{{f.MX(), f.T(), f.MX(), f.T() + n.O + n.L}, {f.MX(), f.Y, f.MX(), f.Y - n.O - n.L}}};
}

// A pair of lines B above and below half height on each side, in the same O to O + L band as the
// crop lines.
std::array<TLine, 4> HorizontalGripperLines(const TFrame& f, const TLengths& n) {
    const double X = f.X, R = f.R(), MY = f.MY(), O = n.O, L = n.L, B = n.B;
    return {{{X - O - L, MY + B, X - O, MY + B},
             {X - O - L, MY - B, X - O, MY - B},
             {R + O, MY + B, R + O + L, MY + B},
             {R + O, MY - B, R + O + L, MY - B}}};
}

std::array<TLine, 4> VerticalGripperLines(const TFrame& f, const TLengths& n) {
    const double Y = f.Y, T = f.T(), MX = f.MX(), O = n.O, L = n.L, B = n.B;
    return {{{MX + B, T + O, MX + B, T + O + L},
             {MX - B, T + O, MX - B, T + O + L},
             {MX + B, Y - O, MX + B, Y - O - L},
             {MX - B, Y - O, MX - B, Y - O - L}}};
}

// Lower-left corner of the rightmost square: R = 100, B = 3, Y = 0 and O = -1 give (91, -4), so
// the square spans y -4 to 1.
TPoint GrayRampStart(const TFrame& f, const TLengths& n) {
    return {f.R() - SquareSide - 1 - n.B, f.Y - n.O - SquareSide};
}

// Same x as the ramp; T = 50 and O = -1 put the square's base at y = 49.
TPoint ColourBarStart(const TFrame& f, const TLengths& n) {
    return {f.R() - SquareSide - 1 - n.B, f.T() + n.O};
}

std::array<double, 12> GrayRampBlacks() {
    std::array<double, 12> blacks{};
    blacks[0] = 100;
    for (int i = 1; i < 12; ++i)
        blacks[size_t(i)] = 10.0 * (11 - i);
    return blacks;
}

TInk Registration() {
    TInk ink;
    ink.registration = true;
    return ink;
}

TInk Cmyk(double c, double m, double y, double k) {
    TInk ink;
    ink.c = c;
    ink.m = m;
    ink.y = y;
    ink.k = k;
    return ink;
}

std::array<TInk, 7> ColourBarInks() {
    return {Cmyk(100, 0, 0, 0),   Cmyk(0, 100, 0, 0),   Cmyk(0, 0, 100, 0),  Cmyk(0, 0, 0, 100),
            Cmyk(0, 100, 100, 0), Cmyk(100, 0, 100, 0), Cmyk(100, 100, 0, 0)};
}

std::array<TLetter, 4> ColourBarLetters() {
    return {{{u"C", Cmyk(100, 0, 0, 0)},
             {u"M", Cmyk(0, 100, 0, 0)},
             {u"Y", Cmyk(0, 0, 100, 0)},
             {u"K", Cmyk(0, 0, 0, 100)}}};
}

TPoint FirstLetterPosition(const TFrame& f, const TLengths& n) {
    // Works out to B + 1 right of the left edge and half a millimetre below the bar's base T + O.
    return {f.X + n.B + 1, f.T() + n.O + 1.5 - 2};
}

namespace {

TRegShape circle() {
    TRegShape s;
    s.kind = TRegShape::Circle;
    s.registrationOutline = true;
    return s;
}
TRegShape disc() {
    TRegShape s;
    s.kind = TRegShape::Circle;
    s.filled = true;
    s.fill = Registration();
    return s;
}
TRegShape wedge(double from, double to, TInk fill) {
    TRegShape s;
    s.kind = TRegShape::Wedge;
    s.startAngle = from;
    s.endAngle = to;
    s.filled = true;
    s.fill = fill;
    return s;
}
TRegShape line(double x1, double y1, double x2, double y2, TInk ink = Cmyk(0, 0, 0, 100)) {
    TRegShape s;
    s.kind = TRegShape::Line;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.lineInk = ink;
    return s;
}

} // namespace

// Shapes come in creation order: wedges or the disc first, then the ring and the cross. Type 2
// widens the horizontal arm to 10 mm. In type 5 the two CMYK 0 lines, made after the black cross,
// run over it only out to RegRadius 1.5, while the cross reaches 2.5. Any type outside 1 to 5
// yields an empty list.
std::vector<TRegShape> RegistrationDesign(int type) {
    const TRegShape upright = line(0, 2.5, 0, -2.5);
    const TRegShape across = line(-2.5, 0, 2.5, 0);
    switch (type) {
    case 1:
        return {circle(), upright, across};
    case 2:
        return {circle(), upright, line(-5, 0, 5, 0)};
    case 3:
        return {wedge(90, 180, Registration()), wedge(270, 0, Registration()), circle(), upright,
                across};
    case 4:
        return {wedge(0, 90, Cmyk(0, 0, 0, 100)),
                wedge(90, 180, Cmyk(100, 0, 0, 0)),
                wedge(180, 270, Cmyk(0, 100, 0, 0)),
                wedge(270, 0, Cmyk(0, 0, 100, 0)),
                circle(),
                upright,
                across};
    case 5:
        return {disc(), upright, across, line(0, RegRadius, 0, -RegRadius, Cmyk(0, 0, 0, 0)),
                line(-RegRadius, 0, RegRadius, 0, Cmyk(0, 0, 0, 0))};
    default:
        return {};
    }
}

std::array<TPlacement, 4> RegistrationPlacements(int placement, const TFrame& f,
                                                 const TLengths& n) {
    // The middle of a crop line's span from the edge: O = 5 and L = 4 give 7. Placement 1 puts
    // unturned marks at the four corners. Any other value uses the side middles, with the left
    // mark turned 90 and the right -90.
    const double reach = n.O + n.L / 2;
    if (placement == 1)
        return {{{f.X - reach, f.Y - reach, 0},
                 {f.R() + reach, f.Y - reach, 0},
                 {f.X - reach, f.T() + reach, 0},
                 {f.R() + reach, f.T() + reach, 0}}};
    return {{{f.X - reach, f.MY(), 90},
             {f.R() + reach, f.MY(), -90},
             {f.MX(), f.Y - reach, 0},
             {f.MX(), f.T() + reach, 0}}};
}

// Largest absolute box coordinate plus the margin: X = -10, R = 200, O = -1, L = 2 and B = 3 give
// 200 + 76 = 276.
double FarthestReach(const TFrame& f, const TLengths& n) {
    // Every mark lies within this margin of the box: lengths, offsets,
    // bleed, the 61 mm of the ramp and the 5 mm of a mark's arms.
    const double margin = std::abs(n.O) + std::abs(n.L) + std::abs(n.B) + 70;
    return std::max({std::abs(f.X), std::abs(f.Y), std::abs(f.R()), std::abs(f.T())}) + margin;
}

} // namespace mosvik::marks
