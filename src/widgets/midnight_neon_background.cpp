// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

void MidnightNeonPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    const double amplitude = boosted ? 22 : 10;
    const double boost = boosted ? 1.5 : 1.0;
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        painter.setPen(QPen(scene::color(0xD946EF, (0.15 + 0.05 * i * p) * boost), boosted ? 2.5 : 1.5));
        const double b = (0.5 + 0.08 * i) * h;
        QPainterPath path({0, b});
        // The x position in pixels doubles as an angle in radians: each segment gets its own phase.
        for (double x = 0; x < w; x += 50)
            path.quadTo(x + 25, b + amplitude * std::sin(scene::twoPi * p + x), x + 50, b);
        painter.drawPath(path);
    }
}
