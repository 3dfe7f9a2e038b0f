// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPolygonF>

// Strokes three wavy curtains across the scene, each with a horizontal gradient that is
// transparent at both ends. The progress p shifts the waves, and 1.8 radians between curtains keep
// them from moving as one.
void AuroraPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    Q_UNUSED(boosted);
    QPolygonF curtain;
    for (int i = 0; i < 3; ++i) {
        const QLinearGradient g =
            scene::linear({0, 0}, {w, 0},
                          {scene::color(0x10B981, 0), scene::color(0x34D399, 0.25 - 0.05 * i),
                           scene::color(0x06B6D4, 0.3), scene::transparent()});
        const QPen pen(QBrush(g), 35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // The curtains' middle heights are 0.20, 0.32 and 0.44 of h.
        const double c = (0.2 + 0.12 * i) * h;
        const double e = 1.8 * i + scene::twoPi * p;
        curtain.clear();
        curtain.append({0, c});
        for (double x = 0; x <= w; x += 40)
            curtain.append({x, c + 50 * std::sin(0.008 * x + e) + 30 * std::cos(0.015 * x - 0.8 * e)});
        strokeInPieces(painter, curtain, pen);
    }
}
