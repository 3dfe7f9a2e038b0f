// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/card_backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// Paints a rounded card with a diagonal gradient, inset from the item's edges to leave room for a
// glow around it. Setters and size changes all go through _refresh, which picks the texture size
// and asks for a repaint; setting an equal value does nothing.
CardBackdrop::CardBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void CardBackdrop::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    // The glow takes its margin from the item itself: 200 by 100 with a glow of 20 leaves a card
    // of 160 by 60.
    const QRectF card = boundingRect().adjusted(_glowSize, _glowSize, -_glowSize, -_glowSize);
    if (card.width() <= 0 || card.height() <= 0)
        return;

    // The glow: rings of the card's shape, growing outwards and fading, stacked into a soft falloff
    // (a blur would need a shader, which a software-rendered picture leaves out).
    if (_glowSize > 0 && _glow.alpha() > 0) {
        // At least six rings, so that a very small glow still fades in steps.
        const int steps = std::max(6, int(_glowSize));
        painter->setPen(Qt::NoPen);
        for (int i = steps; i >= 1; --i) {
            const qreal grow = _glowSize * i / steps;
            const qreal t = 1.0 - qreal(i) / steps; // 0 at the rim, near 1 at the card
            QColor c = _glow;
            // Each ring is faint, but the rings overlap towards the card and add up. With 10
            // steps, ring 5 has t 0.5 and takes 0.04 of the glow's own opacity.
            c.setAlphaF(_glow.alphaF() * 0.16 * t * t);
            painter->setBrush(c);
            // The corner radius grows with the ring, which keeps its corners concentric with the
            // card's.
            painter->drawRoundedRect(card.adjusted(-grow, -grow, grow, grow), _radius + grow, _radius + grow);
        }
    }

    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, _start);
    gradient.setColorAt(1, _end);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRoundedRect(card, _radius, _radius);
}

void CardBackdrop::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    _refresh();
}

void CardBackdrop::_refresh() {
    // Rounding up keeps a fractional size from losing its last pixel: 100.3 at scale 1.5 gives
    // 151. At scale 1 or below, the empty size leaves the choice to QQuickPaintedItem.
    if (_paintScale > 1 && width() > 0 && height() > 0)
        setTextureSize(QSize(int(std::ceil(width() * _paintScale)), int(std::ceil(height() * _paintScale))));
    else
        setTextureSize(QSize());
    update();
}

// The member is stored before _refresh runs, because _refresh reads _paintScale to size the
// texture.
#define TEMBRO_CARD_SETTER(Name, member, Type)                                                               \
    void CardBackdrop::Name(Type value) {                                                                    \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        _refresh();                                                                                          \
        Q_EMIT changed();                                                                                    \
    }

TEMBRO_CARD_SETTER(setStartColor, _start, const QColor&)
TEMBRO_CARD_SETTER(setEndColor, _end, const QColor&)
TEMBRO_CARD_SETTER(setRadius, _radius, qreal)
TEMBRO_CARD_SETTER(setGlowColor, _glow, const QColor&)
TEMBRO_CARD_SETTER(setGlowSize, _glowSize, qreal)
TEMBRO_CARD_SETTER(setPaintScale, _paintScale, qreal)

#undef TEMBRO_CARD_SETTER
