// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/beat_sync_glow_state.h"

#include "widgets/animated_background.h"

#include "services/player_fx_service.h"
#include "services/player_service.h"

#include <algorithm>

// Drives one glow strength and derives from it the two shadow layers the view draws. _updateActive
// combines playback with the lighting switch and starts breathing, following the music, or fading
// out. The animation's steps pass through _queueValue, which thins them out, and _flushValue to
// _setValue, the one place that stores the strength and its layers. When an animation ends,
// _phaseFinished picks the next phase by _phase, so a rise leads to a fall and a fall to a new
// breath.
BeatSyncGlowState::Breath BeatSyncGlowState::_breathFor(double r1, int r2, int r3) {
    return Breath{0.5 + 0.5 * r1, 900 + r2, 1100 + r3};
}

// Scales both layers with v; the inner one is stronger but only 0.35 times as large. For v = 0.5,
// blur 40 and spread 10 the outer layer gets opacity 0.275, blur 20 and spread 5, the inner one
// 0.45, 7 and 1.75. At 0.03 or below nothing is drawn.
BeatSyncGlowState::Layers BeatSyncGlowState::_layersFor(double v, double blur, double spread) {
    Layers layers;
    if (v <= 0.03)
        return layers;
    layers.visible = true;
    layers.outer = Layer{std::min(0.55 * v, 0.55), blur * v, spread * v};
    layers.inner = Layer{std::min(0.9 * v, 0.9), blur * 0.35 * v, spread * 0.35 * v};
    return layers;
}

namespace {
// A waiting value goes out with a scene frame once 40 ms have passed; where no scene ticks, the
// timer sends it at 60 ms.
constexpr int minValueStepMs = 40;
constexpr int fallbackValueStepMs = 60;
} // namespace

BeatSyncGlowState::BeatSyncGlowState(QObject* parent) : QObject(parent) {
    _random = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(_generator); };
    _animation.setStartValue(0.0);
    _animation.setEndValue(0.0);
    _animation.setDuration(initialDurationMs);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (!_reconfiguring)
            _queueValue(v.toDouble());
    });
    // The last step of a phase is shown before the next phase starts from it.
    connect(&_animation, &QAbstractAnimation::finished, this, &BeatSyncGlowState::_flushValue);
    // Qt calls directly connected slots in the order of connection, so this one has to stay behind
    // the flush.
    connect(&_animation, &QAbstractAnimation::finished, this, &BeatSyncGlowState::_phaseFinished);
    _valueTimer.setSingleShot(true);
    connect(&_valueTimer, &QTimer::timeout, this, &BeatSyncGlowState::_flushValue);
    connect(&SceneFrameClock::instance(), &SceneFrameClock::ticked, this, [this] {
        if (_hasPendingValue && _sinceValue.elapsed() >= minValueStepMs)
            _flushValue();
    });

    connect(&PlayerFXService::instance(), &PlayerFXService::beatSyncLightingChanged, this,
            &BeatSyncGlowState::_onToggleChanged);
    connect(&PlayerFXService::instance(), &PlayerFXService::followMusicChanged, this,
            &BeatSyncGlowState::_onFollowChanged);
    connect(&PlayerFXService::instance(), &PlayerFXService::musicLevelChanged, this, [this] {
        if (_active && _onScreen && _following())
            _followLevel();
    });
    // Unattached, the player service counts as not playing; attaching tells us through its changes.
    connect(&PlayerService::instance(), &PlayerService::changed, this, &BeatSyncGlowState::_updateActive);
    connect(&PlayerService::instance(), &PlayerService::playerStateChanged, this,
            &BeatSyncGlowState::_updateActive);
    _updateActive();
}

bool BeatSyncGlowState::enginePlaying() const {
    return PlayerService::instance().playing();
}

void BeatSyncGlowState::_updateActive() {
    const bool playing = enginePlaying();
    if (playing != _wasPlaying) {
        _wasPlaying = playing;
        Q_EMIT enginePlayingChanged();
    }
    const bool active = playing && PlayerFXService::instance().beatSyncLighting();
    // Stands before the check for an unchanged active state, so that switching dropWhenPaused on
    // during a fade also ends that fade. With the value at 0, the code below finds nothing to
    // fade.
    if (_dropWhenPaused && !playing && (_value != 0 || _phase != Phase::idle)) {
        // The artwork's glow goes with the pause at once; there is nothing left to fade.
        _animation.stop();
        _setPhase(Phase::idle);
        _setValue(0);
    }
    if (active == _active)
        return;
    _active = active;
    Q_EMIT activeChanged();
    if (_active && _following())
        _followLevel();
    else if (_active)
        _runBreathCycle();
    else if (_value > 0)
        _animateTo(0.0, fadeOutMs, QEasingCurve::OutCubic, Phase::fading);
    else {
        _animation.stop();
        _setPhase(Phase::idle);
    }
}

bool BeatSyncGlowState::_following() {
    return PlayerFXService::instance().followMusic();
}

void BeatSyncGlowState::_followLevel() {
    _animateTo(PlayerFXService::instance().musicLevel(), followStepMs, QEasingCurve::Linear,
               Phase::following);
}

void BeatSyncGlowState::_onFollowChanged() {
    if (!_active || !_onScreen)
        return;
    if (_following()) {
        _followLevel();
    } else {
        // Breathing starts from wherever the music left the glow.
        _animation.stop();
        _setPhase(Phase::idle);
        _runBreathCycle();
    }
}

// Draws peak, rise and fall in that order, which a replaced random source has to match. Three
// draws of 0.5 give a peak of 0.75, a rise of 1250 ms and a fall of 1600 ms. The clamps keep the
// ranges even if a source answers exactly 1.
void BeatSyncGlowState::_runBreathCycle() {
    if (!_active || !_onScreen || _following())
        return;
    const double r1 = std::clamp(_random(), 0.0, 0.999999);
    const int r2 = std::clamp(int(_random() * 700), 0, 699);
    const int r3 = std::clamp(int(_random() * 1000), 0, 999);
    const Breath breath = _breathFor(r1, r2, r3);
    // Drawn now but needed only when the rise has ended, where _phaseFinished reads it.
    _pendingFallMs = breath.fallMs;
    _animateTo(breath.peak, breath.riseMs, QEasingCurve::InOutSine, Phase::rising);
}

void BeatSyncGlowState::_animateTo(double target, int durationMs, QEasingCurve curve, Phase phase) {
    // Changing the keys of a stopped animation recomputes its value from the old position, which
    // would flash the old end value for a moment: those values are not the glow's.
    _flushValue();
    _reconfiguring = true;
    // Stopping an animation midway does not emit finished, so _phaseFinished is not run for the
    // phase cut short.
    _animation.stop();
    // Starting from the strength on show, with any waiting step already flushed, avoids a jump
    // between phases.
    _animation.setStartValue(_value);
    _animation.setEndValue(target);
    _animation.setDuration(durationMs);
    _animation.setEasingCurve(curve);
    _reconfiguring = false;
    _setPhase(phase);
    _animation.start();
}

// A glow hidden during its rise stops at the peak in the idle phase, and setOnScreen resumes from
// there.
void BeatSyncGlowState::_phaseFinished() {
    switch (_phase) {
    case Phase::rising:
        if (_active && _onScreen && !_following())
            _animateTo(lowPoint, _pendingFallMs, QEasingCurve::InOutSine, Phase::falling);
        else
            _setPhase(Phase::idle);
        break;
    case Phase::falling:
        // Idle must be set first: if _runBreathCycle returns early because the view is hidden,
        // setOnScreen restarts the glow only from idle.
        _setPhase(Phase::idle);
        _runBreathCycle();
        break;
    case Phase::fading:
    case Phase::following:
    case Phase::idle:
        _setPhase(Phase::idle);
        break;
    }
}

void BeatSyncGlowState::setOnScreen(bool onScreen) {
    if (onScreen == _onScreen)
        return;
    // Hiding stops no animation. If the view returns before the phase ends, that phase simply
    // carries on.
    _onScreen = onScreen;
    Q_EMIT onScreenChanged();
    // Back on screen while active: breathing starts again where the last phase ended.
    if (_onScreen && _active && _phase == Phase::idle) {
        if (_following())
            _followLevel();
        else
            _runBreathCycle();
    }
}

void BeatSyncGlowState::setDropWhenPaused(bool drop) {
    if (drop == _dropWhenPaused)
        return;
    _dropWhenPaused = drop;
    Q_EMIT dropWhenPausedChanged();
    _updateActive();
}

void BeatSyncGlowState::setBlurRadius(double blur) {
    if (blur == _blur)
        return;
    _blur = blur;
    _setValue(_value);
    // Needed besides _setValue, which stays silent when the layers come out equal, as they do for
    // a hidden glow, although blurRadius itself has changed.
    Q_EMIT layersChanged();
}

void BeatSyncGlowState::setSpread(double spread) {
    if (spread == _spread)
        return;
    _spread = spread;
    _setValue(_value);
    Q_EMIT layersChanged();
}

// Keeps only the newest step. A step 25 ms after the last flush starts the timer for 35 ms; later
// ones replace the value without restarting it, so a steady stream cannot postpone the flush. The
// very first step is shown at once.
void BeatSyncGlowState::_queueValue(double value) {
    _pendingValue = value;
    _hasPendingValue = true;
    const qint64 since = _sinceValue.isValid() ? _sinceValue.elapsed() : fallbackValueStepMs;
    if (since >= fallbackValueStepMs)
        _flushValue();
    else if (!_valueTimer.isActive())
        _valueTimer.start(int(fallbackValueStepMs - since));
}

void BeatSyncGlowState::_flushValue() {
    if (!_hasPendingValue)
        return;
    const double value = _pendingValue;
    _setValue(value);
    _sinceValue.start();
}

void BeatSyncGlowState::_setValue(double value) {
    // A value set here wins over a step of the animation still waiting.
    _hasPendingValue = false;
    _valueTimer.stop();
    const Layers layers = _layersFor(value, _blur, _spread);
    // The layers are compared too, because a new blur or spread changes them while the value stays
    // the same.
    if (value == _value && layers.visible == _layers.visible && layers.outer == _layers.outer &&
        layers.inner == _layers.inner)
        return;
    _value = value;
    _layers = layers;
    Q_EMIT layersChanged();
}

void BeatSyncGlowState::_setPhase(Phase phase) {
    if (phase == _phase)
        return;
    _phase = phase;
    Q_EMIT phaseChanged();
}
