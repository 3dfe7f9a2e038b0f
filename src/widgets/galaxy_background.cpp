// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

namespace {

// Each channel interpolated linearly.
QColor mix(const QColor& a, const QColor& b, double t) {
    // Keeps rounding at the ends of a blend from pushing a channel outside 0 to 1, which fromRgbF
    // does not accept.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

void GalaxyPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    // Restarting from 42 repeats the five draws of each star in every frame; their order fixes the
    // shape of the spiral.
    SceneRandom rnd(42);
    const double phi = scene::twoPi * p;
    const QPointF core(0.5 * w, 0.42 * h + (boosted ? 45 : 30) * std::sin(phi));
    const double coreRadius = boosted ? 260 : 210;
    fillCircle(painter, core, coreRadius,
               scene::radial(core, coreRadius,
                             {scene::color(0xFFEE88, 0.85), scene::color(0xD946EF, 0.5),
                              scene::color(0x7C3AED, 0.2), scene::transparent()}));
    const int count = boosted ? 700 : 550;
    const double turn = boosted ? 1.0 : 0.6;
    const double scale = boosted ? 1.3 : 1.0;
    const QColor white = QColor::fromRgb(scene::white), gold = QColor::fromRgb(0xFFD700);
    const QColor magenta = QColor::fromRgb(0xD946EF), sky = QColor::fromRgb(0x38BDF8);
    for (int i = 0; i < count; ++i) {
        const double d = 5.2 * rnd.next();
        const double jx = rnd.next();
        const double jy = rnd.next();
        const double q = rnd.next();
        const double z = rnd.next();
        // The angle grows with the distance d, which winds the arm, and odd stars are turned by
        // half a circle to form the second arm.
        const double e = 1.3 * d + phi * turn + (i % 2 == 1 ? scene::pi : 0.0);
        const double x = 0.5 * w + 90 * d * std::cos(e) + (jx - 0.5) * 40;
        // The factor 0.48 flattens the circle into a tilted disc, and starting from core.y() makes
        // the arms bob with the core.
        const double y = core.y() + 0.48 * 90 * d * std::sin(e) + (jy - 0.5) * 30;
        // The inner blend ends at d = 1.2 and the outer one covers the remaining 4 up to 5.2: d =
        // 3.2 gives 0.5, halfway from magenta to sky.
        QColor c = d < 1.2 ? mix(white, gold, d / 1.2) : mix(magenta, sky, (d - 1.2) / 4);
        const double m = std::clamp(1 - d / 5.2, 0.0, 1.0);
        // Stars dim outwards and by their own draw: d = 2.6 gives m = 0.5, so opacity is 0.475 for
        // q = 1 and 0.19 for q = 0. It is set last because mix returns an opaque color.
        c.setAlphaF(float(std::clamp((0.75 * m + 0.1) * (0.4 + 0.6 * q), 0.0, 1.0)));
        fillCircle(painter, {x, y}, (1 + 2.2 * z) * scale, c);
    }
}
