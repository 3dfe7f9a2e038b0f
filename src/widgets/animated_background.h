// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/scene_painter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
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
    /// Frames per second the scene is redrawn at, plain and boosted. Slow drifts look the same at 30 as
    /// at 60 and cost half; scenes with particles faster than about 5 pixels per 30th of a second at
    /// 1280 × 800 keep 60, so their motion stays smooth.
    int fps = 30;
    int boostedFps = 30;
    /// Frames per second while nobody touches the window (plain only): a slow drift still reads as
    /// motion at 12, and a player left alone on its home screen costs less. 0: the same as `fps`.
    int restFps = 0;
    /// The same while boosted (0: `boostedFps`).
    int restBoostedFps = 0;

    bool reacts() const { return boostSpeed > 0; }
    /// The time between two frames for the given flag, in milliseconds; @p resting while the window
    /// has had no input for a while.
    int frameIntervalMs(bool boosted, bool resting = false) const {
        if (reacts() && boosted)
            return 1000 / ((resting && restBoostedFps > 0) ? restBoostedFps : boostedFps);
        return 1000 / ((resting && restFps > 0) ? restFps : fps);
    }
    /// p = frac(v × S) while boosted for a reacting scene, v otherwise.
    double progressFor(double v, bool boosted) const;
};

/// The definition of the scene named @p name ("StarsBackground"), if there is one.
std::optional<SceneDefinition> sceneDefinition(const QString& name);
/// The names of all nineteen scenes, in theme order.
QStringList sceneNames();

/// Ticks whenever a shown scene has a new picture, just before it asks for the frame: items that
/// redraw now and then at a rate of their own (a breathing glow) join that frame instead of asking for
/// one more.
class SceneFrameClock : public QObject {
    Q_OBJECT
public:
    static SceneFrameClock& instance();
Q_SIGNALS:
    void ticked();
};

/**
 * @brief The animated background element: the scene painted behind `child`.
 *
 * It owns one repeating animation controller that runs while the element is shown on an exposed
 * window and pauses otherwise, so a hidden background costs nothing. The controller is driven by a
 * clock of its own at the scene's frame rate (30 or 60 frames a second) rather than by every display
 * frame, so a slow scene asks for half the frames. Every tick turns the controller value into the
 * scene's progress; the picture is repainted only when the progress or the boosted flag changed. The
 * base gradient depends on the size alone and is kept until the size changes. While `frozen` (reduced
 * motion) the scene holds its current picture.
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
    /// Holds the scene still on its current picture (the desktop's or the user's reduced motion).
    Q_PROPERTY(bool frozen READ frozen WRITE setFrozen NOTIFY frozenChanged)
    /// True while the window has had no input (pointer, wheel, key, touch) for `restAfterMs`: the slow
    /// drifts then tick at their resting rate.
    Q_PROPERTY(bool resting READ resting NOTIFY restingChanged)
    Q_PROPERTY(int restAfterMs READ restAfterMs WRITE setRestAfterMs NOTIFY restingChanged)

public:
    explicit AnimatedBackground(QQuickItem* parent = nullptr);
    ~AnimatedBackground() override;

    QString scene() const { return _definition ? _definition->name : QString(); }
    void setScene(const QString& name);
    QQuickItem* child() const { return _child; }
    void setChild(QQuickItem* child);
    bool boosted() const { return _boosted; }
    void setBoosted(bool boosted);
    bool frozen() const { return _frozen; }
    void setFrozen(bool frozen);
    bool resting() const { return _resting; }
    int restAfterMs() const { return _restTimer.interval(); }
    void setRestAfterMs(int ms);

    /// The progress of the picture shown now.
    double progress() const { return _progress; }
    /// The flag the painter uses: false for the scenes that do not react.
    bool effectiveBoosted() const { return _paintBoosted; }
    /// True while the controller ticks.
    bool running() const { return _frameTimer.isActive(); }
    /// The time between two ticks while running, in milliseconds.
    int frameIntervalMs() const { return _frameTimer.interval(); }
    /// The controller's current value v (0 to 1).
    double controllerValue() const { return _value; }
    /// Sets the controller's value as a tick would; for tests and benchmarks.
    void setControllerValue(double v);
    /// How many times the scene has been painted.
    int paintCount() const { return _paintCount; }

    void paint(QPainter* painter) override;
    /// On the software renderer the scene is painted straight into the window's picture by a render
    /// node, from a copy of what the frame needs taken here; elsewhere the painted item's texture.
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    /// The picture shown now, painted afresh through @p painter (its transform places and scales it):
    /// the base layer and the scene, without the caches of paint(). Frosted panels draw it small.
    void paintScene(QPainter& painter) const;

Q_SIGNALS:
    void sceneChanged();
    void childChanged();
    void boostedChanged();
    void progressChanged();
    void runningChanged();
    void frozenChanged();
    void restingChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onTick(double v);
    void _frameTick();
    void _startClock();
    void _stopClock();
    void _updateFrameInterval();
    void _applyFrame();
    void _updateRunning();
    void _setResting(bool resting);
    void _ensureBaseCache();
    bool _stillCached() const;
    void _watchWindow(QWindow* window);
    void _layoutChild();
    QRectF _painterArea() const;

    std::optional<SceneDefinition> _definition;
    QVariantAnimation* _controller = nullptr;
    QTimer _frameTimer;
    QElapsedTimer _clock;    ///< runs while the controller runs
    qint64 _clockBaseMs = 0; ///< controller time reached before the clock last started
    bool _frozen = false;
    bool _resting = false;
    QTimer _restTimer; ///< restarted by every input to the window; its timeout starts the rest
    QPointer<QQuickItem> _child;
    QPointer<QWindow> _window;
    bool _boosted = false;
    double _value = 0;
    double _progress = 0;
    bool _paintBoosted = false;
    int _paintCount = 0;
    QImage _baseCache;
};
