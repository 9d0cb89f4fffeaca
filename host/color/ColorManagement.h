// Colour management of the host: one sRGB and one CMYK output profile,
// through LittleCMS. Every RGB/CMYK conversion of the host goes through
// here, so a colour converted to CMYK looks on screen and in RGB exports as
// it did while it is inside the CMYK gamut.
//
// The CMYK profile is Ghostscript's SWOP profile (a coated offset press),
// read once from where the system installs it (libgs-common); without it
// every conversion fails with a text that says so. Both directions use the relative colorimetric
// intent with black point compensation: paper white is screen white, the
// press's darkest black is screen black, and colours in between keep their
// measured look; colours outside the press's gamut move to its edge.
//
// Threads: any thread; the transforms are made once, on first use, and
// shared.
#pragma once

#include "host/Model.h"

#include <QByteArray>
#include <QRgb>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace mosvik::host::color {

// Name of the CMYK profile in use (its description), for documentation
// and diagnostics.
QString cmykProfileName();

// The CMYK profile's bytes, for files that carry the profile their CMYK
// values are meant in.
QByteArray cmykProfile();

// The colour as CMYK (model 2, values 0..100 in steps of 0.1, so equal
// input always gives equal, readable values), keeping its name:
// - RGB (out-of-range values clamped) and gray (its level in R, G and B)
//   through the profiles, so their look is kept;
// - registration as 100/100/100/100, every separation at full strength,
//   which is what the registration colour stands for (it shows as black);
// - CMYK, no colour, an unknown model and a colour with the wrong number of
//   values come back unchanged.
model::Color toCMYK(const model::Color& c);

// How a CMYK colour (0..100 each, clamped) looks on screen, through the
// profiles. Opaque.
QRgb cmykToScreen(double c, double m, double y, double k);

// Separates `count` screen pixels (QRgb, not premultiplied; alpha is
// ignored) into 8-bit inks, four bytes a pixel in the order C, M, Y, K,
// 0 no ink .. 255 full ink: what a CMYK bitmap file holds.
void screenToCMYK(const QRgb* pixels, size_t count, uint8_t* cmyk);

// Converts a bitmap to CMYK image mode: its pixels become the look of
// their 8-bit CMYK separation (an RGB round trip through the profiles),
// alpha kept, and imageMode becomes ImageCMYK. Gray pixels keep their
// layout and take the gray of that look. A bitmap already in CMYK mode is
// left alone; pixels whose size does not match their layout stay as they
// are.
void convertBitmapToCMYK(model::Bitmap& bitmap);

} // namespace mosvik::host::color
