// The pictures of the registration mark designs that the marks window
// shows beside its type list, painted from the same design tables the run
// draws (MarkGeometry.h), so a preview cannot disagree with the marks.
//
// Threads: user-interface thread (QPixmap).
#pragma once

#include <QImage>
#include <QList>

namespace mosvik::marks {

constexpr int PreviewSide = 64;

// Design `type` (1 to 5) on a transparent square of `side` pixels; the
// registration colour shows black, CMYK inks as the screen shows them.
QImage RegistrationPreview(int type, int side = PreviewSide);

// The five pictures in the order of the type list.
QList<QImage> RegistrationPreviews();

} // namespace mosvik::marks
