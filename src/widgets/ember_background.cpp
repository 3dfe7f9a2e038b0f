// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Sends dots up from the bottom edge, fading as they climb and swaying sideways. Restarting the
// generator on each call gives a dot the same two draws in every frame.
void EmberPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    SceneRandom rnd(33);
    const int count = boosted ? 50 : 30;
    const double amplitude = boosted ? 35 : 20;
    const double brightness = boosted ? 1.0 : 0.85;
    const double scale = boosted ? 1.4 : 1.0;
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double r = rnd.next();
        // f is the share of the climb done, and sets both height and opacity: r = 0.5 and p = 0.7
        // wrap 1.1 to 0.1, so the dot sits at 0.9h with 0.9 of the brightness.
        const double f = scene::mod(0.8 * r + p, 1);
        const QPointF c(x0 * w + amplitude * std::sin(5 * scene::pi * f + i), h * (1 - f));
        fillCircle(painter, c, (1.2 + 0.6 * (i % 3)) * scale,
                   scene::color(i % 2 == 1 ? 0xFFC107 : 0xFF6D00, (1 - f) * brightness));
    }
}
