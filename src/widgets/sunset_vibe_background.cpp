// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Covers the area with an opaque four-colour gradient, which therefore has to come first, then
// draws a bobbing sun and rising sparks over it. Each spark uses four generator draws, for column,
// start height, size and opacity, and p carries it upward.
void SunsetPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    painter.fillRect(QRectF(0, 0, w, h),
                     scene::linear({0, 0}, {0, h},
                                   {QColor::fromRgb(0x1A0B2E), QColor::fromRgb(0x3B1443),
                                    QColor::fromRgb(0x6B2D5C), QColor::fromRgb(0xC8553D)}));
    const QPointF sun(0.5 * w, 0.35 * h + (boosted ? 25 : 15) * std::sin(scene::twoPi * p));
    const double radius = boosted ? 200 : 160;
    fillCircle(painter, sun, radius,
               scene::radial(sun, radius,
                             {scene::color(scene::amber, 0.7), scene::color(scene::deepOrange, 0.3),
                              scene::transparent()}));
    SceneRandom rnd(42);
    const int count = boosted ? 40 : 25;
    const double speed = boosted ? 1.6 : 1.0;
    const double scale = boosted ? 1.3 : 1.0;
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double y0 = rnd.next();
        const double z = rnd.next();
        const double q = rnd.next();
        // With h = 100, y0 = 0.5, p = 0.75 and speed 1, the offset 125 wraps to 25 and the spark
        // sits at y = 75.
        const QPointF spark(x0 * w, h - scene::mod(y0 * h + p * h * speed, h));
        fillCircle(painter, spark, (1 + 3.5 * z) * scale, scene::color(scene::orangeAccent, 0.2 + 0.6 * q));
    }
}
