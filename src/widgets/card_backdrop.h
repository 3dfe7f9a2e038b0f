// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

/// The face of the Vibe DNA and share cards: a rounded card filled with a diagonal gradient, with a
/// soft glow around it. Painted with QPainter rather than shader effects, so a picture of the card
/// (the share image) shows the glow under every renderer, the software one included.
///
/// The card fills the item less glowSize on every side; the glow spreads into that margin.
class CardBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY changed)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor NOTIFY changed)
    Q_PROPERTY(qreal glowSize READ glowSize WRITE setGlowSize NOTIFY changed)
    /// Pixels per logical pixel the face is painted at, so a picture taken at that scale stays sharp.
    Q_PROPERTY(qreal paintScale READ paintScale WRITE setPaintScale NOTIFY changed)

public:
    explicit CardBackdrop(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QColor startColor() const { return _start; }
    void setStartColor(const QColor& c);
    QColor endColor() const { return _end; }
    void setEndColor(const QColor& c);
    qreal radius() const { return _radius; }
    void setRadius(qreal r);
    QColor glowColor() const { return _glow; }
    void setGlowColor(const QColor& c);
    qreal glowSize() const { return _glowSize; }
    void setGlowSize(qreal s);
    qreal paintScale() const { return _paintScale; }
    void setPaintScale(qreal s);

Q_SIGNALS:
    void changed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void _refresh();

    QColor _start = Qt::magenta;
    QColor _end = Qt::cyan;
    qreal _radius = 28;
    QColor _glow = Qt::transparent;
    qreal _glowSize = 0;
    qreal _paintScale = 1;
};
