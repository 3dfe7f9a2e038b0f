// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

void CyberpunkPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    const double a = boosted ? (std::sin(4 * scene::twoPi * p) + 1) / 2 : 0.0;
    painter.setPen(QPen(scene::color(0x06B6D4, 0.35 + 0.4 * a), 1.2 + 1.5 * a, Qt::SolidLine, Qt::FlatCap));
    // Wrapping at the line spacing puts a line where its neighbour was: p = 0.9 gives 45, drawn as
    // 5.
    const double offset = scene::mod(50 * p, 40);
    for (double y = 0.5 * h + offset + (boosted ? 4 * a : 0.0); y < h; y += 40)
        painter.drawLine(QPointF(0, y), QPointF(w, y));
}
