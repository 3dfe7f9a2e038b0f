// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Draws falling vertical streaks 100 pixels long in evenly spaced columns. The column comes from
// the index and the starting height from a repeatable draw, so p alone moves a streak; columns
// past the right edge wrap round to the left.
void MatrixPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    SceneRandom rnd(101);
    const int count = boosted ? 40 : 25;
    const double spacing = boosted ? 25 : 35;
    const double width = boosted ? 2.2 : 1.5;
    for (int i = 0; i < count; ++i) {
        const double x = scene::mod(i * spacing, w);
        const double q = rnd.next();
        // y is the lower end of the streak. At 0 the whole streak lies above the view, so it
        // slides in instead of popping up.
        const double y = scene::mod(q + p, 1) * h;
        const QLinearGradient g = scene::linear(
            {x, y - 100}, {x, y},
            {scene::color(0x10B981, boosted ? 1.0 : 0.8), scene::color(0x059669, 0.2), scene::transparent()});
        painter.setPen(QPen(QBrush(g), width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, y - 100), QPointF(x, y));
    }
}
