#include "RegistrationPreview.h"

#include "MarkGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mosvik::marks {

namespace {

QColor colourOf(const TInk& ink) {
    if (ink.registration)
        return Qt::black;
    return QColor::fromCmykF(float(ink.c / 100), float(ink.m / 100), float(ink.y / 100),
                             float(ink.k / 100));
}

// The farthest any shape of the design reaches from its centre.
double reachOf(const std::vector<TRegShape>& design) {
    double reach = RegRadius;
    for (const TRegShape& s : design)
        if (s.kind == TRegShape::Line)
            reach =
                std::max({reach, std::abs(s.x1), std::abs(s.x2), std::abs(s.y1), std::abs(s.y2)});
    return reach;
}

} // namespace

QImage RegistrationPreview(int type, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::vector<TRegShape> design = RegistrationDesign(type);
    if (design.empty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Millimetres, y up, the centre in the middle and the design filling
    // the square but for a small margin.
    const double scale = (side / 2.0 - 2) / reachOf(design);
    p.translate(side / 2.0, side / 2.0);
    p.scale(scale, -scale);
    // Outlines as thin as they print would vanish at this size.
    const double thin = 1.2 / scale;
    const QRectF circle(-RegRadius, -RegRadius, 2 * RegRadius, 2 * RegRadius);
    for (const TRegShape& s : design) {
        if (s.kind == TRegShape::Line) {
            p.setPen(QPen(colourOf(s.lineInk), thin, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
            continue;
        }
        QPainterPath path;
        if (s.kind == TRegShape::Wedge) {
            // Qt puts the point of angle a at (cos a, -sin a): with y up,
            // as here, the design's angles go in negated.
            double sweep = std::fmod(s.endAngle - s.startAngle, 360.0);
            if (sweep <= 0)
                sweep += 360;
            path.moveTo(0, 0);
            path.arcTo(circle, -s.startAngle, -sweep);
            path.closeSubpath();
        } else {
            path.addEllipse(circle);
        }
        p.setPen(s.registrationOutline ? QPen(Qt::black, thin) : QPen(Qt::NoPen));
        p.setBrush(s.filled ? QBrush(colourOf(s.fill)) : QBrush(Qt::NoBrush));
        p.drawPath(path);
    }
    return image;
}

QList<QImage> RegistrationPreviews() {
    QList<QImage> previews;
    for (int type = 1; type <= RegistrationTypes; ++type)
        previews << RegistrationPreview(type);
    return previews;
}

} // namespace mosvik::marks
