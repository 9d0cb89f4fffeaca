/*
 * Paints the capture overlay's cursor and toolbar icons with QPainter into transparent
 * premultiplied ARGB images, so no image files are needed. CaptureCursorImage draws an arrow from
 * a 16-unit grid scaled to the requested size, CaptureCursor picks one of the three sizes from the
 * screen's pixel ratio and wraps it in a QCursor whose hot spot is the tip, and the two icon
 * functions draw fixed 16 × 16 shapes.
 */
#include "CaptureArtwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mosvik::qr {

QImage CaptureCursorImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 16-unit grid so the three sizes are one shape; the tip is
    // the hot spot, hence the exact corner at (0, 0).
    const qreal u = size / 16.0;
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 12.5 * u);
    arrow.lineTo(3.2 * u, 9.6 * u);
    arrow.lineTo(5.6 * u, 14.8 * u);
    arrow.lineTo(7.6 * u, 13.9 * u);
    arrow.lineTo(5.3 * u, 8.8 * u);
    arrow.lineTo(9.4 * u, 8.8 * u);
    arrow.closeSubpath();
    // The white outline is never thinner than one pixel, so the 16-pixel image (u = 1) still gets
    // a full-pixel edge; at 32 pixels it is 2 wide.
    p.setPen(QPen(Qt::white, std::max<qreal>(1.0, u), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    return image;
}

QCursor CaptureCursor(qreal devicePixelRatio) {
    const int wanted = qRound(32 * devicePixelRatio);
    // The thresholds pick the nearest of the three sizes: ratio 1 wants 32 and gets 32, ratio 1.25
    // wants 40 and still gets 32, ratio 1.5 wants 48 and gets 48, ratio 0.5 wants 16.
    const int size = wanted <= 20 ? 16 : wanted <= 40 ? 32 : 48;
    QPixmap pixmap = QPixmap::fromImage(CaptureCursorImage(size));
    // Logical size stays the usual 32 pixels whatever image was picked.
    pixmap.setDevicePixelRatio(size / 32.0);
    return QCursor(pixmap, 0, 0);
}

QImage OkIconImage() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
    return image;
}

QImage CancelIconImage() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return image;
}

} // namespace mosvik::qr
