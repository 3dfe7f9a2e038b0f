// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

// Paints back to front: a diagonal dark gradient, a wide steady glow, a smaller glow whose radius
// swings with p, then dots that sway sideways while they climb. Boosting enlarges the glows and
// dots, and makes the dots more numerous and faster.
void DarkRedPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    painter.fillRect(QRectF(0, 0, w, h), scene::linear({0, 0}, {w, h},
                                                       {QColor::fromRgb(0x140103), QColor::fromRgb(0x240206),
                                                        QColor::fromRgb(0x080001)}));
    const QPointF c(0.5 * w, 0.48 * h);
    const double k = boosted ? 1.35 : 1.0;
    fillCircle(painter, c, 320 * k,
               scene::radial(c, 320 * k, {scene::color(0x7F1D1D, 0.35), scene::transparent()}));
    const double r = (180 + 35 * std::sin(scene::twoPi * p)) * k;
    fillCircle(painter, c, r,
               scene::radial(
                   c, r, {scene::color(0xEF4444, 0.3), scene::color(0x991B1B, 0.1), scene::transparent()}));
    // Starting from the same number in every call repeats the draws, so a dot keeps its base
    // place, size and opacity between frames and p alone moves it. Changing the order of the draws
    // rearranges the whole picture.
    SceneRandom rnd(13);
    const int count = boosted ? 45 : 30;
    const double amplitude = boosted ? 25 : 15;
    const double speed = boosted ? 2.2 : 1.6;
    const double scale = boosted ? 1.3 : 1.0;
    for (int i = 0; i < count; ++i) {
        const double x0 = rnd.next();
        const double y0 = rnd.next();
        const double z = rnd.next();
        const double q = rnd.next();
        // Growing p lifts a dot, and the wrap returns it to the bottom: y0 = 0.5, p = 0.25 and
        // speed 1.6 make 0.9h, so y is 0.1h.
        const QPointF e(scene::mod(x0 * w + amplitude * std::sin(i + scene::twoPi * p), w),
                        h - scene::mod(y0 * h + p * h * speed, h));
        fillCircle(painter, e, (1 + 3.5 * z) * scale,
                   scene::color(i % 3 == 0 ? scene::white : scene::redAccent, 0.3 + 0.7 * q));
    }
}
