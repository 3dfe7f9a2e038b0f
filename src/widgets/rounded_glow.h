// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <vector>

/**
 * @brief The soft glow (or shadow) of a rounded rectangle, painted on the CPU so that it looks the same
 * on the software renderer and on the accelerated one.
 *
 * The item covers the glow's whole area: the rectangle plus `margin` on every side (SoftGlow.qml places
 * it). The falloff is separable, a smooth step across each axis multiplied together and shaped by the
 * spread, so a picture costs one multiply and one table look-up per pixel; it is kept until a property
 * or the size changes. A breathing glow changes every display frame; it is painted about 20 times a
 * second (a breath lasts about a second, and the glow is soft), in the frames a moving scene draws
 * anyway where there is one, into the same memory each time.
 */
class RoundedGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double glowRadius READ glowRadius WRITE setGlowRadius NOTIFY changed)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY changed)
    /// The glow's corner radius (the rectangle's own plus the glow radius), already clamped.
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    /// How many pictures have been made (tests).
    Q_PROPERTY(int renderCount READ renderCount NOTIFY changed)

public:
    explicit RoundedGlow(QQuickItem* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& c);
    double glowRadius() const { return _glowRadius; }
    void setGlowRadius(double r);
    double spread() const { return _spread; }
    void setSpread(double s);
    double cornerRadius() const { return _cornerRadius; }
    void setCornerRadius(double r);
    int renderCount() const { return _renderCount; }

    /// The glow picture of an area of @p pixels for the given values.
    static QImage render(QSize pixels, QColor color, double glowRadius, double spread, double cornerRadius,
                         double scale);
    /// The same into @p out, whose size is the picture's.
    static void renderInto(QImage& out, QColor color, double glowRadius, double spread, double cornerRadius,
                           double scale);

    void paint(QPainter* painter) override;
    /// On the software renderer the picture is drawn straight into the window by a render node.
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

Q_SIGNALS:
    void changed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void _invalidate();
    bool _ensurePicture();
    void _repaintSoon();
    void _repaintNow();

    QColor _color = Qt::white;
    double _glowRadius = 0;
    double _spread = 0;
    double _cornerRadius = 0;
    QImage _picture;
    bool _stale = true;
    std::vector<uchar> _storage; ///< the pictures' memory, grown to the largest size seen
    QElapsedTimer _sinceRepaint;
    QTimer _repaintTimer;
    int _renderCount = 0;
};
