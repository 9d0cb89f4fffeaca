// Reading picture files into bitmaps: PSD through Magick++.
//
// Threads: any thread.
#pragma once

#include "host/Model.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace mosvik::host::files {

// A picture that cannot be read: what() names the file and the reason.
class PictureImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the host reads at most, before decoding anything.
constexpr int64_t maximumPictureFileBytes = int64_t(512) << 20;
constexpr int maximumPictureSide = 30000;             // pixels, as PSD itself
constexpr int64_t maximumPicturePixels = 600'000'000; // width × height

// Reads a PSD file: its pixel layers flattened into one picture over
// transparency (visible layers only, with their opacity and blend mode as
// far as Magick++ knows them; a file without layers gives its composite),
// alpha kept (RGBA pixels when any pixel is not opaque, else RGB; bitmap,
// gray and duotone files stay gray), the resolution the file records (72 dpi
// when it records none) and the image mode of its colour mode (0 bitmap,
// 1 gray, 4 RGB, 5 CMYK, 6 duotone, 7 Lab, 10 multichannel; indexed files
// are refused).
// CMYK pixels are kept as they look on screen (host/color). Refuses files
// above maximumPictureFileBytes, pictures above the side and pixel limits
// or above what the machine can give the decoder, files that are not PSD,
// and damaged ones.
model::Bitmap readPsd(const QString& path);

} // namespace mosvik::host::files
