// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Strokes five bent lines from top to bottom, starting at 0, 0.2, 0.4, 0.6 and 0.8 of the width.
// Their opacity swings between zero and 0.3, or 0.45 boosted, one radian apart.
void FrostPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    const double a = boosted ? 45 : 30;
    const double b = boosted ? 25 : 15;
    // An open path is still filled when a brush is set, which would turn the bends into solid
    // triangles.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i) {
        const double opacity = (std::sin(scene::twoPi * p + i) + 1) / 2 * 0.3 * (boosted ? 1.5 : 1.0);
        painter.setPen(QPen(scene::color(0x7DD3FC, opacity), boosted ? 2 : 1.2));
        const double c = 0.2 * i * w;
        QPainterPath path({c, 0});
        path.lineTo(c + a, 0.5 * h);
        path.lineTo(c - b, h);
        painter.drawPath(path);
    }
}
