// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/gradient_shape.h"

#include <QPainter>
#include <QPainterPath>

// Paints text, an outline or a filled rounded rectangle in a gradient. The setters go through
// _set, which schedules a repaint and signals only on a real change. On each paint the brush is
// built anew for the item's current size, and the first case that applies is drawn: text, then
// stroke, then fill.
GradientShape::GradientShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void GradientShape::setColors(const QVariantList& colors) {
    _set(_colors, colors);
}
void GradientShape::setDirection(Direction direction) {
    _set(_direction, direction);
}
void GradientShape::setAngle(double a) {
    _set(_angle, a);
}
void GradientShape::setRadius(double r) {
    _set(_radius, r);
}
void GradientShape::setStrokeWidth(double w) {
    _set(_strokeWidth, w);
}
void GradientShape::setText(const QString& t) {
    _set(_text, t);
}
void GradientShape::setFont(const QFont& f) {
    _set(_font, f);
}
void GradientShape::setHorizontalAlignment(int a) {
    _set(_alignment, a);
}

QBrush GradientShape::brush(QSizeF size) const {
    QGradientStops stops;
    const int n = int(_colors.size());
    for (int i = 0; i < n; ++i) {
        // Colours are spread evenly: three of them sit at 0, 0.5 and 1, or at 1, 0.5 and 0 for the
        // conical case. A single colour gets 0, which avoids dividing by zero.
        const double at = n > 1 ? double(i) / (n - 1) : 0.0;
        stops.append({_direction == Conical ? 1.0 - at : at, _colors.at(i).value<QColor>()});
    }
    if (stops.isEmpty())
        return QBrush(Qt::white);
    if (n == 1)
        return QBrush(stops.first().second);
    if (_direction == Conical) {
        // The wheel runs clockwise from `angle` (0 at the top); Qt's conical gradient runs counter-clockwise
        // from the right, so the stops are reversed and the start mirrored.
        std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // In Qt's angles 0 is the right and 90 the top, so an angle of 0 starts at 90 and an angle
        // of 90 starts at 0.
        QConicalGradient g(QPointF(size.width() / 2, size.height() / 2), 90.0 - _angle);
        g.setStops(stops);
        return QBrush(g);
    }
    const bool diagonal = _direction == Diagonal;
    QLinearGradient g(QPointF(0, diagonal ? 0 : size.height() / 2),
                      QPointF(size.width(), diagonal ? size.height() : size.height() / 2));
    g.setStops(stops);
    return QBrush(g);
}

void GradientShape::paint(QPainter* painter) {
    const QSizeF area = size();
    if (area.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QBrush fill = brush(area);
    if (!_text.isEmpty()) {
        painter->setFont(_font);
        painter->setPen(QPen(fill, 1));
        // Only the horizontal part of the alignment is kept, with left as the fallback; the text
        // stays on one line at the top.
        const int flags = (_alignment & Qt::AlignHorizontal_Mask ? _alignment & Qt::AlignHorizontal_Mask
                                                                 : int(Qt::AlignLeft)) |
                          Qt::AlignTop | Qt::TextSingleLine;
        painter->drawText(QRectF(QPointF(0, 0), area), flags, _text);
        return;
    }
    if (_strokeWidth > 0) {
        // A pen paints half its width on each side of the path, so the path is inset by that half
        // to stay within the bounds. With width 4 and radius 10 it runs 2 inside with radius 8,
        // and its outer edge has radius 10 again.
        const double half = _strokeWidth / 2;
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), area).adjusted(half, half, -half, -half),
                            std::max(0.0, _radius - half), std::max(0.0, _radius - half));
        painter->strokePath(path, QPen(fill, _strokeWidth));
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), area), _radius, _radius);
    painter->fillPath(path, fill);
}
