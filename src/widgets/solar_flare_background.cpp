// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Lays a fading warm gradient over the area, strokes three bending arcs on it, then draws twenty
// sparks that rise and wrap. Each spark takes three generator draws in a fixed order, so its base
// position and size hold from frame to frame while p moves it.
void SolarPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    Q_UNUSED(boosted);
    painter.fillRect(QRectF(0, 0, w, h),
                     scene::linear({0, 0}, {0, h},
                                   {scene::color(scene::amber, 0.25), scene::color(scene::deepOrange, 0.1),
                                    scene::transparent()}));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(scene::color(i == 0 ? 0xFFB703 : 0xFF6D00, 0.25 + 0.12 * i), 2.5));
        const double c = (0.25 + 0.2 * i) * h;
        QPainterPath arc({0, c});
        // A quadratic curve reaches halfway to its control point at the middle, so an offset of up
        // to 45 bends the arc by at most 22.5.
        arc.quadTo(0.5 * w, c + 45 * std::sin(scene::twoPi * p + i), w, c);
        painter.drawPath(arc);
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
