// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painter.h"

namespace scene {

// Builds the gradients used as scene fills and wraps a scene's own painting in a guarded call.
// Both gradient builders take their stops from evenStops, while render skips empty areas and hands
// over to the subclass's paint between a save and a restore.
QGradientStops evenStops(std::initializer_list<QColor> colors) {
    QGradientStops stops;
    const qsizetype n = qsizetype(colors.size());
    qsizetype i = 0;
    for (const QColor& c : colors) {
        // Three colours land at 0, 0.5 and 1; a single colour would divide by zero, so it goes to
        // 0.
        stops.append({n > 1 ? double(i) / double(n - 1) : 0.0, c});
        ++i;
    }
    return stops;
}

QRadialGradient radial(QPointF c, double r, std::initializer_list<QColor> colors) {
    // A zero or negative radius becomes a tiny positive one.
    QRadialGradient g(c, std::max(r, 1e-3));
    g.setStops(evenStops(colors));
    g.setSpread(QGradient::PadSpread);
    return g;
}

QLinearGradient linear(QPointF from, QPointF to, std::initializer_list<QColor> colors) {
    QLinearGradient g(from, to);
    g.setStops(evenStops(colors));
    g.setSpread(QGradient::PadSpread);
    return g;
}

} // namespace scene

void ScenePainter::render(QPainter& painter, QSizeF size, double progress, bool boosted) const {
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // Pens, brushes and transforms that paint leaves behind are undone by the matching restore.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(painter, size.width(), size.height(), progress, boosted);
    painter.restore();
}
