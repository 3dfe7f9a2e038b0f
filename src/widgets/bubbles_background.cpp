// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Draws outlined bubbles that sway as they rise with p; boosting makes them more numerous, larger,
// bolder and wider in their sway.
void BubblesPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    SceneRandom rnd(55);
    const int count = boosted ? 38 : 25;
    const double amplitude = boosted ? 25 : 15;
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double r = rnd.next();
        // The wrap sends a bubble from the top back to the bottom: r 0.5 and p 0.75 give 1.2, so f
        // is 0.2 and the height 0.8 h.
        const double f = scene::mod(0.9 * r + p, 1);
        const double s = std::sin(2 * scene::twoPi * f + i);
        painter.setPen(QPen(scene::color(0x38BDF8, (0.2 + 0.25 * (i % 3)) * (boosted ? 1.2 : 1.0)),
                            boosted ? 1.8 : 1.2));
        const double radius = (3 + 2.5 * (i % 4)) * (boosted ? 1.3 : 1.0);
        painter.drawEllipse(QPointF(x0 * w + s * amplitude, (1 - f) * h), radius, radius);
    }
}
