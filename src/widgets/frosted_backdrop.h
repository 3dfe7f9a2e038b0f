// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class AnimatedBackground;

/**
 * @brief The frosted glass of a panel: the animated scene behind it, blurred and tinted, inside the
 * panel's rounded shape; made on the CPU so that both renderers show it.
 *
 * The scene is painted again for the panel's area at an eighth of the size (a sixty-fourth of the
 * pixels), blurred there and scaled back up: a blur this wide looks the same that way. That happens at
 * a low rate (`intervalMs`, twice that while the scene rests) and only while the scene moves; the new picture
 * replaces the shown one only when some pixel differs by more than the eye can see, so a slow drift repaints
 * the panel now and then, not every frame.
 */
class FrostedBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    /// The scene (an AnimatedBackground, or an item holding one) the panel lies over.
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    /// The colour under the scene (the theme's background).
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor NOTIFY styleChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY styleChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY styleChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY styleChanged)
    Q_PROPERTY(int intervalMs READ intervalMs WRITE setIntervalMs NOTIFY styleChanged)
    /// How many blurred pictures were made, and how many of them were shown (tests).
    Q_PROPERTY(int renderCount READ renderCount NOTIFY pictureChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY pictureChanged)

public:
    explicit FrostedBackdrop(QQuickItem* parent = nullptr);
    ~FrostedBackdrop() override;

    QQuickItem* source() const { return _source; }
    void setSource(QQuickItem* source);
    QColor baseColor() const { return _baseColor; }
    void setBaseColor(const QColor& c);
    QColor tint() const { return _tint; }
    void setTint(const QColor& c);
    double radius() const { return _radius; }
    void setRadius(double r);
    double blurRadius() const { return _blurRadius; }
    void setBlurRadius(double r);
    int intervalMs() const { return _timer.interval(); }
    void setIntervalMs(int ms);
    int renderCount() const { return _renderCount; }
    int shownCount() const { return _shownCount; }

    /// Makes a new picture now (tests, and after any change of place, size or style).
    Q_INVOKABLE void refresh();

    /// A blur of @p image in place, close to a Gaussian of the given radius (three box passes a way).
    static void blur(QImage& image, double radius);
    /// True when some pixel of the two same-sized pictures differs by more than @p threshold in a channel.
    static bool visiblyDifferent(const QImage& a, const QImage& b, int threshold);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void styleChanged();
    void pictureChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void _tick();
    void _make(bool force);
    void _updateRunning();
    void _restyle();
    AnimatedBackground* _scene() const;

    QPointer<QQuickItem> _source;
    QColor _baseColor = Qt::black;
    QColor _tint = QColor(0, 0, 0, 0xCC);
    double _radius = 20;
    double _blurRadius = 15;
    QTimer _timer;
    QImage _shown;     ///< the blurred, tinted picture at the small size, with its margin
    QRectF _shownArea; ///< the panel's area in the scene's coordinates when it was made
    double _madeProgress = -1;
    bool _madeBoosted = false;
    int _margin = 0; ///< small pixels of scene kept around the panel so the blur has its edges
    int _restingTicks = 0;
    int _renderCount = 0;
    int _shownCount = 0;
};
