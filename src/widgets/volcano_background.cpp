// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Strokes a five-point ridge line whose opacity pulses twice per run of p, then draws 35 sparks
// over it that climb the full height and fade as they rise.
void VolcanoPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    Q_UNUSED(boosted);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(scene::color(0xF59E0B, 0.4 + 0.6 * (std::sin(2 * scene::twoPi * p) + 1) / 2), 2,
                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath ridge({0, 0.85 * h});
    ridge.lineTo(0.25 * w, 0.82 * h);
    ridge.lineTo(0.4 * w, 0.88 * h);
    ridge.lineTo(0.65 * w, 0.81 * h);
    ridge.lineTo(w, 0.86 * h);
    painter.drawPath(ridge);
    SceneRandom rnd(88);
    for (int i = 0; i < 35; ++i) {
        const double x0 = rnd.next();
        const double r = rnd.next();
        const double f = scene::mod(0.7 * r + p, 1);
        // f runs from 0 at the bottom to 1 at the top: at 0.75 the spark is at 0.25 h with opacity
        // 0.2125.
        const QPointF c(x0 * w + 25 * std::sin(3 * scene::pi * f + i), h * (1 - f));
        fillCircle(painter, c, 1 + 0.8 * (i % 3),
                   scene::color(i % 2 == 1 ? 0xF59E0B : 0xEF4444, (1 - f) * 0.85));
    }
}
