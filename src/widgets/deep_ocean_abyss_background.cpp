// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Fills the area with a vertical gradient, strokes three travelling sine lines over it and
// finishes with bubbles that rise and wrap from top to bottom. The bubbles' base places come from
// a generator restarted on each call, so p is what moves them between frames.
void AbyssPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    painter.fillRect(QRectF(0, 0, w, h), scene::linear({0, 0}, {0, h},
                                                       {QColor::fromRgb(0x031626), QColor::fromRgb(0x0A2E4D),
                                                        QColor::fromRgb(0x010A12)}));
    const double amplitude = boosted ? 30 : 20;
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Unboosted opacity falls from 0.15 through 0.11 to 0.07 down the view. The subtraction
        // belongs to the unboosted branch, so boosted lines all get 0.3.
        painter.setPen(
            QPen(scene::color(scene::cyanAccent, boosted ? 0.3 : 0.15 - 0.04 * i), boosted ? 2.8 : 2));
        const double c = (0.3 + 0.25 * i) * h;
        QPainterPath path({0, c});
        // One sine period spans the width whatever w is, sampled every 10 pixels. Adding i sets
        // neighbouring lines one radian apart, so they do not move in step.
        for (double x = 0; x <= w; x += 10)
            path.lineTo(x, c + amplitude * std::sin(scene::twoPi * x / w + scene::twoPi * p + i));
        painter.drawPath(path);
    }
    SceneRandom rnd(77);
    const int count = boosted ? 30 : 20;
    const double speed = boosted ? 1.6 : 1.2;
    const double scale = boosted ? 1.3 : 1.0;
    const QColor bubble = scene::color(scene::cyan, 0.4);
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double y0 = rnd.next();
        const double z = rnd.next();
        const QPointF c(scene::mod(x0 * w + 10 * std::cos(i + scene::pi * p), w),
                        h - scene::mod(y0 * h + p * h * speed, h));
        fillCircle(painter, c, (1.5 + 4 * z) * scale, bubble);
    }
}
