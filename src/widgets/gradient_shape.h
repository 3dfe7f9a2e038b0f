// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/**
 * @brief A rounded rectangle filled or outlined with a gradient (left to right, corner to corner, or
 * conical around the centre), painted on the CPU so that it looks the same on both renderers. With a
 * `text` it paints that text in the gradient instead of the shape.
 */
class GradientShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Direction { Horizontal, Diagonal, Conical };
    Q_ENUM(Direction)

private:
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection NOTIFY changed)
    /// Conical only: the colour wheel's starting angle in degrees, clockwise from the top.
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    /// 0 fills the shape; above 0 only its outline of that width is drawn, inside the bounds.
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    /// Qt::AlignLeft, AlignRight or AlignHCenter for the text (the label's effective alignment).
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY changed)

public:
    explicit GradientShape(QQuickItem* parent = nullptr);

    QVariantList colors() const { return _colors; }
    void setColors(const QVariantList& colors);
    Direction direction() const { return _direction; }
    void setDirection(Direction d);
    double angle() const { return _angle; }
    void setAngle(double a);
    double radius() const { return _radius; }
    void setRadius(double r);
    double strokeWidth() const { return _strokeWidth; }
    void setStrokeWidth(double w);
    QString text() const { return _text; }
    void setText(const QString& t);
    QFont font() const { return _font; }
    void setFont(const QFont& f);
    int horizontalAlignment() const { return _alignment; }
    void setHorizontalAlignment(int a);

    /// The brush for an area of @p size.
    QBrush brush(QSizeF size) const;
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    template <typename T> void _set(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        update();
        Q_EMIT changed();
    }

    QVariantList _colors;
    Direction _direction = Horizontal;
    double _angle = 0;
    double _radius = 0;
    double _strokeWidth = 0;
    QString _text;
    QFont _font;
    int _alignment = Qt::AlignLeft;
};
