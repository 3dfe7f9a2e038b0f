// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPolygonF>

// Strokes four sine waves across the width, each lower and more opaque than the one before and
// shifted by 1.5 radians; p going from 0 to 1 carries them through one full turn.
void OceanPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    const double amplitude = boosted ? 32 : 18;
    QPolygonF wave;
    for (int i = 0; i < 4; ++i) {
        const QPen pen(scene::color(0x38BDF8, (0.12 + 0.04 * i) * (boosted ? 1.5 : 1.0)), boosted ? 3 : 2);
        const double c = (0.4 + 0.15 * i) * h;
        wave.clear();
        wave.append({0, c});
        for (double x = 0; x <= w; x += 30)
            wave.append({x, c + amplitude * std::sin(0.012 * x + 1.5 * i + scene::twoPi * p)});
        strokeInPieces(painter, wave, pen);
    }
}
