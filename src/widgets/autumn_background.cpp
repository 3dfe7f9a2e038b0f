// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Paints a dark vertical gradient, two pulsing shafts of light and 22 turning leaves, all worked
// out afresh from p. SceneRandom starts from the same seed on each paint, which keeps a leaf's
// starting point steady between frames.
void AutumnPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    Q_UNUSED(boosted);
    painter.fillRect(QRectF(0, 0, w, h), scene::linear({0, 0}, {0, h},
                                                       {QColor::fromRgb(0x24140D), QColor::fromRgb(0x3D2015),
                                                        QColor::fromRgb(0x170D08)}));
    // The sine swings the opacity between 0.04 and 0.20.
    const QColor shaft = scene::color(scene::amber, 0.12 + 0.08 * std::sin(scene::twoPi * p));
    painter.fillRect(QRectF(QPointF(0.1 * w, 0.4 * h), QPointF(0.1 * w + 25, h)), shaft);
    painter.fillRect(QRectF(QPointF(0.8 * w, 0.45 * h), QPointF(0.8 * w + 30, h)), shaft);
    SceneRandom rnd(55);
    painter.setPen(Qt::NoPen);
    const QColor even = scene::color(scene::amber, 0.8), odd = scene::color(scene::deepOrange, 0.8);
    for (int i = 0; i < 22; ++i) {
        const double x0 = rnd.next();
        const double y0 = rnd.next();
        const double a = i + scene::twoPi * p;
        // Saving and restoring per leaf keeps one leaf's shift and rotation from adding to the
        // next one's.
        painter.save();
        painter.translate(scene::mod(x0 * w + 30 * std::sin(a), w), scene::mod(y0 * h + 1.1 * h * p, h));
        painter.rotate(qRadiansToDegrees(a));
        painter.setBrush(i % 2 == 0 ? even : odd);
        painter.drawRoundedRect(QRectF(-6, -3, 12, 6), 3, 3);
        painter.restore();
    }
}
