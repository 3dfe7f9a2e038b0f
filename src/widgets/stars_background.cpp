// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Draws wandering, twinkling dots, with a small cross through every twelfth. Each star takes three
// generator draws, for base x, base y and drift rate, then follows sine and cosine offsets that
// wrap at the edges.
void StarsPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    SceneRandom rnd(123);
    const int count = boosted ? 150 : 110;
    const double amplitude = boosted ? 35 : 22;
    const double scale = boosted ? 1.3 : 1.0;
    const double sparkleWidth = boosted ? 1.4 : 0.9;
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double y0 = rnd.next();
        const double k = 0.4 + 1.2 * rnd.next();
        const double a = scene::twoPi * p * k;
        const double x = scene::mod(x0 * w + amplitude * std::sin(a + i), w);
        const double y = scene::mod(y0 * h + amplitude * std::cos(0.7 * a + i), h);
        const double s = (std::sin(1.8 * i + 3 * scene::twoPi * p) + 1) / 2;
        // The test for 5 comes first, so index 35, a multiple of both 5 and 7, takes the first
        // colour.
        const QRgb rgb = i % 5 == 0 ? 0x93C5FD : (i % 7 == 0 ? 0xFEF08A : scene::white);
        fillCircle(painter, {x, y}, (0.8 + 0.7 * (i % 3) + 0.5 * s) * scale,
                   scene::color(rgb, 0.15 + 0.75 * s));
        if (i % 12 == 0) {
            // fillCircle has switched the pen off, so the cross needs its own; its opacity follows
            // s and vanishes at 0.
            painter.setPen(QPen(scene::color(rgb, 0.5 * s), sparkleWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(x - 6, y), QPointF(x + 6, y));
            painter.drawLine(QPointF(x, y - 6), QPointF(x, y + 6));
        }
    }
}
