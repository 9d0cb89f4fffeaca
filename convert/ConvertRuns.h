// The work of the conversion tool, as plain functions over the host's
// object model: which pages a run covers, and what it does to the shapes of
// one collection. The window (ConvertTo.h) brackets them as undo steps.
//
// Every function reaches into PowerClip contents at any depth. Failures are
// HostError exceptions that end the run where it stands; the caller's
// bracket closes what the run opened.
//
// Threads: any thread that may call the host (the host serialises calls).
#pragma once

#include "core/host/ComPtr.h"
#include "core/host/VGCore.h"

#include <functional>

namespace mosvik::convert {

enum class TPageChoice {
    Current, // the application's active page
    All,     // every page of the active document, first to last
};

// Makes each chosen page current, then hands its shapes to `work`.
void ForEachChosenPage(com::IVGApplication* app, TPageChoice pages,
                       const std::function<void(com::IVGShapes*)>& work);

// Every text shape, in groups too, becomes curves of the same look.
void ConvertTextIn(com::IVGShapes* shapes);

struct TColourOptions {
    // RGB bitmaps take CMYK image mode through the host's profiles.
    bool bitmaps = true;
};
// Every RGB colour of a fill (uniform, or a fountain's stops) and of an
// outline becomes CMYK, for the shapes of the collection and the members of
// their groups at any depth.
void ConvertColoursIn(com::IVGShapes* shapes, const TColourOptions& options);

// Bitmaps above 300 dpi across or down are rendered again at 300 dpi in
// their image mode. PowerClip contents are reached through the host's
// content editing, which is always left again.
constexpr int32_t CompressedResolution = 300;
void CompressBitmapsIn(com::IVGApplication* app, com::IVGShapes* shapes);

} // namespace mosvik::convert
