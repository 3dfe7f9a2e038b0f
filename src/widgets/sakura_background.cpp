// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Draws petals that fall as p grows: each takes a base column and a phase from the seeded
// generator, then sways and turns by angles derived from its fall fraction f.
void SakuraPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    SceneRandom rnd(19);
    const int count = boosted ? 40 : 25;
    const double amplitude = boosted ? 55 : 35;
    // A boosted petal grows to 12 × 6 and leaves its position at the rectangle's corner.
    const QRectF petal =
        boosted ? QRectF(QPointF(-4, -2), QPointF(8, 4)) : QRectF(QPointF(-4, -2), QPointF(4, 2));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double r = rnd.next();
        // Wrapping at 1 brings a petal that leaves the bottom back in at the top: r = 0.5 and p =
        // 0.7 give 1.1, hence f = 0.1.
        const double f = scene::mod(0.8 * r + p, 1);
        const double e = scene::pi * f;
        const double s = std::sin(4 * e + i);
        painter.setBrush(scene::color(0xF472B6, 0.35 + 0.2 * (i % 3)));
        painter.save();
        painter.translate(x0 * w + s * amplitude, f * h);
        painter.rotate(qRadiansToDegrees(2 * e + i));
        painter.drawEllipse(petal);
        painter.restore();
    }
}
