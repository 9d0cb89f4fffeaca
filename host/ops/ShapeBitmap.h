// A shape turned into a bitmap of how it looks.
//
// Threads: any thread (fonts need a QGuiApplication).
#pragma once

#include "host/Model.h"

#include <cstdint>

namespace mosvik::host::ops {

struct ShapeBitmapOptions {
    int32_t imageMode = model::ImageRGB; // image type codes 0..10
    double resolution = 300;             // dots per inch, > 0
    bool transparent = true;             // false: white background
    bool antialiasing = true;
};

// A bitmap shape (type 5, no id, no name) showing `s` as drawn on its parent
// (with its members and PowerClip contents): its box is s's bounds on the
// parent (outline widths left out, as in every size the host reports; a
// side of no length, a straight line, is widened to one pixel about its
// middle), its matrix the identity, its pixels rendered at the resolution
// (each side rounded, at least 1) and converted to the image mode:
//   0 black and white  Gray8 of 0 and 255 (cut at half), drawn over white;
//   1 grayscale        Gray8, or RGBA of gray levels where the background
//                      shows through a transparent picture;
//   5 CMYK             as RGB, then the look of its CMYK separation
//                      (color::convertBitmapToCMYK);
//   any other          RGB, RGBA when transparent, with that mode's code.
// Fill and outline of the result are none. Throws std::invalid_argument for
// a shape without bounds or bad options, and std::length_error when the
// picture would exceed the host's bitmap limits (the side and pixel limits
// of picture import, half the machine's memory).
model::Shape renderShapeToBitmap(const model::Shape& s, const ShapeBitmapOptions& options);

} // namespace mosvik::host::ops
