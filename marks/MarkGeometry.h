// Where printer's marks go: the frame taken from the selection, the line
// tables of the crop, bleed, centre and gripper marks, the squares of the
// gray ramp and the colour bar, the registration mark designs and their
// placements. Plain numbers in millimetres, y upwards, so the run that
// draws the marks and the previews that show them read the same tables.
//
// Threads: plain values and functions.
#pragma once

#include <array>
#include <vector>

namespace mosvik::marks {

// The selection's box and the middles derived from it.
struct TFrame {
    double X = 0, Y = 0, W = 0, H = 0;
    double R() const { return X + W; }
    double T() const { return Y + H; }
    double MX() const { return X + W / 2; }
    double MY() const { return Y + H / 2; }
};

// The run's lengths: mark length L, offset O (negative reaches into the
// box) and bleed B, whole millimetres read as real numbers.
struct TLengths {
    double L = 2;
    double O = -1;
    double B = 3;
};

struct TLine {
    double x1, y1, x2, y2;
};

std::array<TLine, 8> CropLines(const TFrame& f, const TLengths& n);
std::array<TLine, 8> BleedLines(const TFrame& f, const TLengths& n);
std::array<TLine, 2> HorizontalCentreLines(const TFrame& f, const TLengths& n);
std::array<TLine, 2> VerticalCentreLines(const TFrame& f, const TLengths& n);
std::array<TLine, 4> HorizontalGripperLines(const TFrame& f, const TLengths& n);
std::array<TLine, 4> VerticalGripperLines(const TFrame& f, const TLengths& n);

// Ramp and bar squares: side 5, the first at the right end, 1 + B left of
// R; each next one 5 further left.
constexpr double SquareSide = 5;
constexpr double SquareOutline = 0.075;
struct TPoint {
    double x, y;
};
TPoint GrayRampStart(const TFrame& f, const TLengths& n);
TPoint ColourBarStart(const TFrame& f, const TLengths& n);
// Black of the ramp's squares from the right: 100, then 100, 90, ... 0.
std::array<double, 12> GrayRampBlacks();

// An ink: the registration colour, or CMYK 0..100.
struct TInk {
    bool registration = false;
    double c = 0, m = 0, y = 0, k = 0;
};
TInk Registration();
TInk Cmyk(double c, double m, double y, double k);

// The colour bar's squares from the right, and its letters.
std::array<TInk, 7> ColourBarInks();
struct TLetter {
    const char16_t* text;
    TInk ink;
};
std::array<TLetter, 4> ColourBarLetters();
constexpr double LetterSize = 4.5;
constexpr double LetterFontSize = 8.0;
constexpr double LetterGap = 1;
TPoint FirstLetterPosition(const TFrame& f, const TLengths& n);

// One shape of a registration mark, relative to the mark's centre.
struct TRegShape {
    enum Kind { Circle, Wedge, Line };
    Kind kind = Circle;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // a line's ends
    double startAngle = 90, endAngle = 90; // a wedge's, degrees
    bool filled = false;
    TInk fill;
    bool registrationOutline = false;  // width 0.075 in the registration colour
    TInk lineInk = Cmyk(0, 0, 0, 100); // a line's colour
};
constexpr double RegRadius = 1.5;
constexpr double RegOutline = 0.075;
constexpr int RegistrationTypes = 5;
// The shapes of design `type` (1 to 5), in the order they are made.
std::vector<TRegShape> RegistrationDesign(int type);

// Where the four registration marks go: centre offsets and turns, the last
// one being the built mark itself moved there.
struct TPlacement {
    double dx, dy;
    double turn; // degrees, counter-clockwise
};
std::array<TPlacement, 4> RegistrationPlacements(int placement, const TFrame& f, const TLengths& n);

// The largest distance from the origin any mark can reach, for refusing
// options that would leave the host's coordinates.
double FarthestReach(const TFrame& f, const TLengths& n);

} // namespace mosvik::marks
