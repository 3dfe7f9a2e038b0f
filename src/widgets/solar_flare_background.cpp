// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

void SolarPainter::paintStill(QPainter& painter, double w, double h) const {
    painter.fillRect(QRectF(0, 0, w, h),
                     scene::linear({0, 0}, {0, h},
                                   {scene::color(scene::amber, 0.25), scene::color(scene::deepOrange, 0.1),
                                    scene::transparent()}));
}

void SolarPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    Q_UNUSED(boosted);
    // Each arc is one quadratic curve across the area, stroked as sixteen pieces of itself (one long
    // outline is slow to rasterise): the pieces share the curve's direction where they meet, so their
    // flat ends abut exactly, and the arc's own ends keep the pen's square cap.
    constexpr int pieces = 16;
    for (int i = 0; i < 3; ++i) {
        const QPen pen(scene::color(i == 0 ? 0xFFB703 : 0xFF6D00, 0.25 + 0.12 * i), 2.5);
        QPen flat = pen;
        flat.setCapStyle(Qt::FlatCap);
        painter.setPen(flat);
        painter.setBrush(Qt::NoBrush);
        const double c = (0.25 + 0.2 * i) * h;
        const QPointF p0(0, c);
        const QPointF p1(0.5 * w, c + 45 * std::sin(scene::twoPi * p + i));
        const QPointF p2(w, c);
        const auto at = [&](double t) { return (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * p1 + t * t * p2; };
        const auto slope = [&](double t) { return 2 * (1 - t) * (p1 - p0) + 2 * t * (p2 - p1); };
        for (int k = 0; k < pieces; ++k) {
            const double t0 = double(k) / pieces;
            const double t1 = double(k + 1) / pieces;
            QPainterPath arc(at(t0));
            arc.quadTo(at(t0) + (t1 - t0) / 2 * slope(t0), at(t1));
            painter.drawPath(arc);
        }
        paintCap(painter, p0, p0 - p1, pen);
        paintCap(painter, p2, p2 - p1, pen);
    }
    SceneRandom rnd(55);
    const QColor spark = scene::color(scene::yellowAccent, 0.6);
    for (int j = 0; j < 20; ++j) {
        const double x0 = rnd.next();
        const double y0 = rnd.next();
        const double z = rnd.next();
        const QPointF c(scene::mod(x0 * w + 20 * std::sin(j + scene::twoPi * p), w),
                        h - scene::mod(y0 * h + 1.5 * h * p, h));
        fillCircle(painter, c, 1 + 2.5 * z, spark);
    }
}
