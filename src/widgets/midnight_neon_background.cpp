// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/scene_painters.h"

#include <QPainterPath>

#include <vector>

void MidnightNeonPainter::paint(QPainter& painter, double w, double h, double p, bool boosted) const {
    const double amplitude = boosted ? 22 : 10;
    const double boost = boosted ? 1.5 : 1.0;
    // Each ribbon is a row of 50-pixel quadratic arches. It is stroked in pieces of one arch (one
    // long outline is slow to rasterise), cut at the top of an arch, where the curve runs level, so
    // the flat ends of two pieces meet exactly; the ribbon's own ends keep the pen's square cap.
    constexpr double span = 50;
    constexpr int archesPerPiece = 1;
    std::vector<double> peaks;
    for (int i = 0; i < 6; ++i) {
        const QPen pen(scene::color(0xD946EF, (0.15 + 0.05 * i * p) * boost), boosted ? 2.5 : 1.5);
        QPen flat = pen;
        flat.setCapStyle(Qt::FlatCap);
        painter.setPen(flat);
        painter.setBrush(Qt::NoBrush);
        const double b = (0.5 + 0.08 * i) * h;
        // The x position in pixels doubles as an angle in radians: each segment gets its own phase.
        peaks.clear();
        for (double x = 0; x < w; x += span)
            peaks.push_back(b + amplitude * std::sin(scene::twoPi * p + x));
        const int n = int(peaks.size());
        const auto mid = [&](int j) { return QPointF(j * span + span / 2, (b + peaks[size_t(j)]) / 2); };
        for (int j = 0; j < n; j += archesPerPiece) {
            QPainterPath piece(j == 0 ? QPointF(0, b) : mid(j - 1));
            if (j > 0) {
                // The second half of the previous piece's last arch, from its top.
                const double px = (j - 1) * span;
                piece.quadTo(px + 3 * span / 4, (b + peaks[size_t(j - 1)]) / 2, px + span, b);
            }
            const int last = std::min(j + archesPerPiece, n) - 1;
            for (int k = j; k < last; ++k)
                piece.quadTo(k * span + span / 2, peaks[size_t(k)], (k + 1) * span, b);
            // The last arch of the piece: whole at the ribbon's end, else its first half up to the top.
            const double x = last * span;
            const double c = peaks[size_t(last)];
            if (last == n - 1)
                piece.quadTo(x + span / 2, c, x + span, b);
            else
                piece.quadTo(x + span / 4, (b + c) / 2, mid(last).x(), mid(last).y());
            painter.drawPath(piece);
        }
        const double endX = n * span;
        paintCap(painter, QPointF(0, b), QPointF(0, b) - QPointF(span / 2, peaks.front()), pen);
        // The last arch usually ends past the right edge, and its cap with it: nothing to paint then.
        if (endX - pen.widthF() < w)
            paintCap(painter, QPointF(endX, b), QPointF(endX, b) - QPointF(endX - span / 2, peaks.back()),
                     pen);
    }
}
