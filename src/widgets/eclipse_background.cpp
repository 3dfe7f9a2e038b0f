// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Layers a twinkling star field, two coloured halos, a black disc, a small flare and a thin rim.
// The order matters: the disc hides the bright middle of the halos, and the flare and rim must
// come after it to stay visible. Halos, disc, flare and rim share one centre that circles slowly
// with p.
void EclipsePainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    painter.fillRect(QRectF(0, 0, w, h), QColor::fromRgb(0x030206));
    SceneRandom rnd(99);
    const int count = boosted ? 65 : 45;
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double y0 = rnd.next();
        // Stars drift left by a fifth of the width as p goes from 0 to 1. With x0 = 0.1 and p =
        // 0.75 the sum is -0.05w, which the wrap has to carry to 0.95w.
        const QPointF star(scene::mod(x0 * w - 0.2 * w * p, w), y0 * h);
        fillCircle(painter, star, 1.2,
                   scene::color(scene::white, 0.7 * (std::sin(i + 2 * scene::twoPi * p) + 1) / 2));
    }
    const QPointF c(0.5 * w + 12 * std::cos(scene::twoPi * p), 0.38 * h + 8 * std::sin(scene::twoPi * p));
    const double k = boosted ? 1.35 : 1.0;
    fillCircle(
        painter, c, 240 * k,
        scene::radial(c, 240 * k,
                      {scene::color(0x7C3AED, 0.4), scene::color(0x0284C7, 0.15), scene::transparent()}));
    fillCircle(
        painter, c, 140 * k,
        scene::radial(c, 140 * k,
                      {scene::color(0xC084FC, 0.7), scene::color(0x38BDF8, 0.3), scene::transparent()}));
    fillCircle(painter, c, 82, QColor::fromRgb(scene::black));
    // 55 right and 55 up is about 78 from the centre, just inside the rim at 82. Neither radius
    // follows k, so the two stay aligned when boosted.
    const QPointF flare = c + QPointF(55, -55);
    fillCircle(painter, flare, 25,
               scene::radial(flare, 35,
                             {QColor::fromRgb(scene::white), scene::color(scene::cyanAccent, 0.8),
                              scene::transparent()}));
    // Without this the ellipse could be filled as well as stroked, covering the disc and the
    // flare.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(scene::color(scene::cyanAccent, 0.85), boosted ? 3.5 : 2));
    painter.drawEllipse(c, 82, 82);
}
