// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <random>

/// The beat-sync glow behind a rounded child: while music plays with beat-sync lighting on, its
/// strength breathes up to a random peak and down to 0.12 with random timing; with "follow the music"
/// chosen it swells and falls with the smoothed bass level instead. When playback or the lighting
/// stops, it fades out over 450 ms. The view draws the two shadow layers it computes.
class BeatSyncGlowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The glow's size at full strength.
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY layersChanged)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY layersChanged)
    /// False while the view is hidden: the breathing stops after the phase under way.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    /// When the engine stops playing, drop the glow at once instead of fading it (the player artwork).
    Q_PROPERTY(bool dropWhenPaused READ dropWhenPaused WRITE setDropWhenPaused NOTIFY dropWhenPausedChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    /// The engine reports playing (false while it cannot be reached).
    Q_PROPERTY(bool enginePlaying READ enginePlaying NOTIFY enginePlayingChanged)
    /// The animation value, 0 … 1.
    Q_PROPERTY(double value READ value NOTIFY layersChanged)
    Q_PROPERTY(bool glowVisible READ glowVisible NOTIFY layersChanged)
    Q_PROPERTY(double outerOpacity READ outerOpacity NOTIFY layersChanged)
    Q_PROPERTY(double outerBlur READ outerBlur NOTIFY layersChanged)
    Q_PROPERTY(double outerSpread READ outerSpread NOTIFY layersChanged)
    Q_PROPERTY(double innerOpacity READ innerOpacity NOTIFY layersChanged)
    Q_PROPERTY(double innerBlur READ innerBlur NOTIFY layersChanged)
    Q_PROPERTY(double innerSpread READ innerSpread NOTIFY layersChanged)

public:
    enum class Phase { idle, rising, falling, fading, following };
    Q_ENUM(Phase)

    static constexpr double lowPoint = 0.12;
    static constexpr int fadeOutMs = 450;
    static constexpr int initialDurationMs = 1200;
    /// How long the glow glides to each new bass level (levels arrive about every 50 ms).
    static constexpr int followStepMs = 50;

    /// One breath: the peak and how long the rise and the fall take.
    struct Breath {
        double peak = 0;
        int riseMs = 0;
        int fallMs = 0;
        bool operator==(const Breath&) const = default;
    };
    /// The breath for the draws r1 in [0, 1), r2 in [0, 700) and r3 in [0, 1000).
    static Breath _breathFor(double r1, int r2, int r3);

    /// One shadow around the child's shape.
    struct Layer {
        double opacity = 0;
        double blur = 0;
        double spread = 0;
        bool operator==(const Layer&) const = default;
    };
    struct Layers {
        bool visible = false;
        Layer outer;
        Layer inner;
    };
    /// What to draw at animation value @p v for a glow of @p blur and @p spread.
    static Layers _layersFor(double v, double blur, double spread);

    explicit BeatSyncGlowState(QObject* parent = nullptr);

    double blurRadius() const { return _blur; }
    void setBlurRadius(double blur);
    double spread() const { return _spread; }
    void setSpread(double spread);
    bool onScreen() const { return _onScreen; }
    void setOnScreen(bool onScreen);
    bool dropWhenPaused() const { return _dropWhenPaused; }
    void setDropWhenPaused(bool drop);
    bool active() const { return _active; }
    bool enginePlaying() const;
    double value() const { return _value; }
    bool glowVisible() const { return _layers.visible; }
    double outerOpacity() const { return _layers.outer.opacity; }
    double outerBlur() const { return _layers.outer.blur; }
    double outerSpread() const { return _layers.outer.spread; }
    double innerOpacity() const { return _layers.inner.opacity; }
    double innerBlur() const { return _layers.inner.blur; }
    double innerSpread() const { return _layers.inner.spread; }

    Phase phase() const { return _phase; }
    /// Where the running animation goes and how long it takes (tests read the random timing here).
    double target() const { return _animation.endValue().toDouble(); }
    int phaseDuration() const { return _animation.duration(); }
    /// Replaces the random source: each call answers a real in [0, 1).
    void setRandomSource(std::function<double()> source) { _random = std::move(source); }

    void _updateActive();
    void _runBreathCycle();
    void _onToggleChanged() { _updateActive(); }
    /// "Follow the music" was switched: breathing and following take over from each other.
    void _onFollowChanged();

Q_SIGNALS:
    void layersChanged();
    void onScreenChanged();
    void dropWhenPausedChanged();
    void activeChanged();
    void enginePlayingChanged();
    void phaseChanged();

private:
    void _animateTo(double target, int durationMs, QEasingCurve curve, Phase phase);
    void _phaseFinished();
    void _setValue(double value);
    void _queueValue(double value);
    void _flushValue();
    void _setPhase(Phase phase);
    static bool _following();
    void _followLevel();

    double _blur = 0;
    double _spread = 0;
    bool _onScreen = true;
    bool _dropWhenPaused = false;
    bool _active = false;
    bool _wasPlaying = false;
    double _value = 0;
    Layers _layers;
    Phase _phase = Phase::idle;
    int _pendingFallMs = 0;
    QVariantAnimation _animation;
    // The animation's steps reach the layers about 20 times a second, in the frames a moving scene
    // draws anyway where there is one: the layers' sizes follow the breath, and every change of them
    // is a frame of the window.
    double _pendingValue = 0;
    bool _hasPendingValue = false;
    QElapsedTimer _sinceValue;
    QTimer _valueTimer;
    bool _reconfiguring = false;
    std::mt19937 _generator{std::random_device{}()};
    std::function<double()> _random;
};
