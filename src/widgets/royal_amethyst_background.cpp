// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Derives dot positions from multiples of 51 and 67 wrapped into the area, so nothing is stored
// between frames; one sine value then drives both the radius and the opacity.
void AmethystPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    const int count = boosted ? 28 : 18;
    const double scale = boosted ? 1.4 : 1.0;
    for (int i = 0; i < count; ++i) {
        const QPointF c(scene::mod(51.0 * i, w),
                        scene::mod(67.0 * i + 15 * std::sin(scene::twoPi * p + i), h));
        // s spans 0 to 1 twice per run of p, taking the radius from 2 to 5 before scaling.
        const double s = (std::sin(i + 2 * scene::twoPi * p) + 1) / 2;
        fillCircle(painter, c, (2 + 3 * s) * scale, scene::color(0xE879F9, 0.2 + 0.8 * s));
    }
}
