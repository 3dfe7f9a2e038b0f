// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/scene_painter.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QVariantAnimation;
class QWindow;

/// The gradient painted under a scene's painter, where the scene has one.
struct SceneBaseLayer {
    enum class Kind { none, linearTopToBottom, radial };
    Kind kind = Kind::none;
    QRgb from = 0;
    QRgb to = 0;
    /// Radial only: the centre as fractions of the area, and the radius as a multiple of its shorter side.
    QPointF centre{0.5, 0.5};
    double radius = 1;

    void paint(QPainter& painter, QSizeF size) const;
};

/// What distinguishes one animated background from another; the mechanism is the same for all.
struct SceneDefinition {
    QString name;          ///< the element's name, "StarsBackground"
    int periodMs = 10000;  ///< one run of the controller from 0 to 1
    double boostSpeed = 0; ///< S while boosted; 0 for the scenes that do not react
    bool forwardsAndBack = false;
    SceneBaseLayer base;       ///< Kind::none when the painter fills the area itself
    bool sizedByChild = false; ///< the painter sits directly behind the child and takes its size
    bool fillsArea = false;    ///< with no base layer, the painter itself covers every pixel of its area
    const ScenePainter* painter = nullptr;

    bool reacts() const { return boostSpeed > 0; }
    /// p = frac(v × S) while boosted for a reacting scene, v otherwise.
    double progressFor(double v, bool boosted) const;
};

/// The definition of the scene named @p name ("StarsBackground"), if there is one.
std::optional<SceneDefinition> sceneDefinition(const QString& name);
/// The names of all nineteen scenes, in theme order.
QStringList sceneNames();

/**
 * @brief The animated background element: the scene painted behind `child`.
 *
 * It owns one repeating animation controller that runs while the element is shown on an exposed
 * window and pauses otherwise, so a hidden background costs nothing. Every tick turns the controller
 * value into the scene's progress; the picture is repainted only when the progress or the boosted
 * flag changed. The base gradient depends on the size alone and is kept until the size changes.
 */
class AnimatedBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_CLASSINFO("DefaultProperty", "child")
    Q_PROPERTY(QString scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(QQuickItem* child READ child WRITE setChild NOTIFY childChanged)
    Q_PROPERTY(bool boosted READ boosted WRITE setBoosted NOTIFY boostedChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool effectiveBoosted READ effectiveBoosted NOTIFY progressChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit AnimatedBackground(QQuickItem* parent = nullptr);
    ~AnimatedBackground() override;

    QString scene() const { return _definition ? _definition->name : QString(); }
    void setScene(const QString& name);
    QQuickItem* child() const { return _child; }
    void setChild(QQuickItem* child);
    bool boosted() const { return _boosted; }
    void setBoosted(bool boosted);

    /// The progress of the picture shown now.
    double progress() const { return _progress; }
    /// The flag the painter uses: false for the scenes that do not react.
    bool effectiveBoosted() const { return _paintBoosted; }
    /// True while the controller ticks.
    bool running() const;
    /// The controller's current value v (0 to 1).
    double controllerValue() const { return _value; }
    /// Sets the controller's value as a tick would; for tests and benchmarks.
    void setControllerValue(double v);
    /// How many times the scene has been painted.
    int paintCount() const { return _paintCount; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sceneChanged();
    void childChanged();
    void boostedChanged();
    void progressChanged();
    void runningChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onTick(double v);
    void _applyFrame();
    void _updateRunning();
    void _watchWindow(QWindow* window);
    void _layoutChild();
    QRectF _painterArea() const;

    std::optional<SceneDefinition> _definition;
    QVariantAnimation* _controller = nullptr;
    QPointer<QQuickItem> _child;
    QPointer<QWindow> _window;
    bool _boosted = false;
    double _value = 0;
    double _progress = 0;
    bool _paintBoosted = false;
    int _paintCount = 0;
    QImage _baseCache;
};
