// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painter.h"

#include <QPainterPath>
#include <QPolygonF>

namespace scene {

// Builds evenly spaced gradients, brackets a scene's painting with saved painter state, and
// strokes long open lines in short pieces. The two gradient builders take their stops from
// evenStops. render and renderStill turn away an empty area, then hand over to the subclass's
// paint or paintStill. strokeInPieces draws flat-ended pieces and leaves the two outer ends of the
// line to paintCap.
QGradientStops evenStops(std::initializer_list<QColor> colors) {
    QGradientStops stops;
    const qsizetype n = qsizetype(colors.size());
    qsizetype i = 0;
    for (const QColor& c : colors) {
        // Three colours land at 0, 0.5 and 1. A single colour sits at 0, because n - 1 would make
        // the division 0 / 0.
        stops.append({n > 1 ? double(i) / double(n - 1) : 0.0, c});
        ++i;
    }
    return stops;
}

QRadialGradient radial(QPointF c, double r, std::initializer_list<QColor> colors) {
    // A radius of zero or less, as a pulsing shape may reach, becomes 0.001 so that the gradient
    // keeps an extent.
    QRadialGradient g(c, std::max(r, 1e-3));
    g.setStops(evenStops(colors));
    g.setSpread(QGradient::PadSpread);
    return g;
}

QLinearGradient linear(QPointF from, QPointF to, std::initializer_list<QColor> colors) {
    QLinearGradient g(from, to);
    g.setStops(evenStops(colors));
    g.setSpread(QGradient::PadSpread);
    return g;
}

} // namespace scene

void ScenePainter::render(QPainter& painter, QSizeF size, double progress, bool boosted) const {
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // Painters change pen, brush and more without putting them back; the save and restore keep
    // that from the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(painter, size.width(), size.height(), progress, boosted);
    painter.restore();
}

void ScenePainter::renderStill(QPainter& painter, QSizeF size) const {
    if (!hasStill() || size.width() <= 0 || size.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintStill(painter, size.width(), size.height());
    painter.restore();
}

void paintCap(QPainter& painter, QPointF end, QPointF dir, const QPen& pen) {
    const double len = std::hypot(dir.x(), dir.y());
    // Two equal points give no direction. The negated test also catches a NaN length before the
    // division below.
    if (pen.capStyle() == Qt::FlatCap || !(len > 0))
        return;
    const double half = pen.widthF() / 2;
    const QPointF t = dir / len * half; // along the line, outwards
    const QPointF n(-t.y(), t.x());     // across it
    QPainterPath cap(end + n);
    if (pen.capStyle() == Qt::SquareCap) {
        cap.lineTo(end + n + t);
        cap.lineTo(end - n + t);
        cap.lineTo(end - n);
    } else {
        // A half disc on the outer side of the flat end, from +n round through +t to -n.
        // Angles as arcTo counts them: degrees, counter-clockwise on the screen from 3 o'clock.
        const double start = std::atan2(-n.y(), n.x()) * 180 / scene::pi;
        const double towards = std::atan2(-t.y(), t.x()) * 180 / scene::pi;
        // Picks the turn that passes through t. For a line arriving rightwards, n points down the
        // screen: start is -90, towards is 0, the difference 90, so the sweep is +180 and bulges
        // to the right.
        const double sweep = scene::mod(towards - start, 360) < 180 ? 180 : -180;
        cap.arcTo(QRectF(end.x() - half, end.y() - half, 2 * half, 2 * half), start, sweep);
    }
    cap.closeSubpath();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.brush());
    painter.drawPath(cap);
    painter.restore();
}

void strokeInPieces(QPainter& painter, const QPolygonF& points, const QPen& pen, int segmentsPerPiece) {
    const qsizetype n = points.size();
    if (n < 2)
        return;
    QPen flat = pen;
    flat.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setPen(flat);
    painter.setBrush(Qt::NoBrush);
    // At least 1, or the loop would never advance.
    const qsizetype step = std::max(1, segmentsPerPiece);
    QPointF from = points[0];
    for (qsizetype i = 0; i < n - 1; i += step) {
        QPainterPath piece(from);
        // With 8 points and a step of 3, the pieces run from point 0 to the middle of 3-4, on to
        // the middle of 6-7, and then to point 7.
        const qsizetype last = std::min(i + step, n - 1);
        for (qsizetype k = i + 1; k <= last; ++k)
            piece.lineTo(points[k]);
        if (last < n - 1) {
            // Split the segment after point `last` in its middle; the next piece starts there.
            from = (points[last] + points[last + 1]) / 2;
            piece.lineTo(from);
        }
        painter.drawPath(piece);
    }
    painter.restore();
    // Each difference points away from the line, as paintCap expects. The original pen is passed
    // because flat has lost the cap style.
    paintCap(painter, points[0], points[0] - points[1], pen);
    paintCap(painter, points[n - 1], points[n - 1] - points[n - 2], pen);
}
