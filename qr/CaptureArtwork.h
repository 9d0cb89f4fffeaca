// The capture overlay's own artwork, drawn here rather than carried as
// files: the arrow cursor "CURSOR_M" (16, 32 and 48 pixels, hot spot at the
// top-left pixel) and the toolbar's 16 × 16 tick and cross.
//
// Threads: user-interface thread (QPixmap/QCursor).
#pragma once

#include <QCursor>
#include <QImage>

namespace mosvik::qr {

// One of the cursor's images; `size` is 16, 32 or 48.
QImage CaptureCursorImage(int size);
// The cursor for a screen of that pixel ratio: the image nearest 32 device
// pixels per 32 logical ones, as the system's cursor size is chosen.
QCursor CaptureCursor(qreal devicePixelRatio);

QImage OkIconImage();     // dark tick
QImage CancelIconImage(); // red cross

} // namespace mosvik::qr
