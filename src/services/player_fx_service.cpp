// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/player_fx_service.h"

#include <QJSEngine>

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/desktop_motion.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/audio_handler.h"
#include "services/visualizer_service.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

/// Five finite band gains within the custom equalizer's range; missing bands are 0.
QList<double> normalisedGains(const QList<double>& gains) {
    QList<double> out;
    for (int i = 0; i < 5; ++i) {
        const double g = i < gains.size() && std::isfinite(gains[i]) ? gains[i] : 0.0;
        out << std::clamp(g, -PlayerFXService::maxBandDb, PlayerFXService::maxBandDb);
    }
    return out;
}

} // namespace

QString audioPresetKey(AudioPreset preset) {
    switch (preset) {
    case AudioPreset::slowedReverb:
        return QStringLiteral("slowed_reverb");
    case AudioPreset::nightcore:
        return QStringLiteral("nightcore");
    case AudioPreset::normal:
        break;
    }
    return QStringLiteral("normal");
}

PlayerFXService* PlayerFXService::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

PlayerFXService& PlayerFXService::instance() {
    static PlayerFXService* service = new PlayerFXService(); // lives as long as the process
    return *service;
}

PlayerFXService::PlayerFXService() {
    _orbitTimer.setInterval(30);
    connect(&_orbitTimer, &QTimer::timeout, this, &PlayerFXService::_orbitTick);
    // The level only announces changes, and a held note or a silence announces none: the smoothing
    // runs on a clock of its own so that it keeps moving towards the level that holds.
    _levelTimer.setInterval(levelTickMs);
    connect(&_levelTimer, &QTimer::timeout, this, &PlayerFXService::_levelTick);
    _desktopMotion = new DesktopMotionSetting(this);
    connect(_desktopMotion, &DesktopMotionSetting::changed, this, &PlayerFXService::motionReducedChanged);
}

void PlayerFXService::setAudioHandler(KorvaneAudioHandler* handler) {
    if (_handler)
        disconnect(&_handler->player(), nullptr, this, nullptr);
    _handler = handler;
    if (handler) {
        // Levels stop arriving when playback pauses: the followed level falls with it.
        connect(&handler->player(), &AudioEngine::playerStateChanged, this, [this](bool playing) {
            if (!playing)
                _setMusicLevel(0.0);
        });
    }
    if (handler) {
        _updateLevelClock();
        fireAndForget(_applyChosenEffects(handler), QStringLiteral("FX apply error: "));
    }
}

QCoro::Task<> PlayerFXService::_applyChosenEffects(QPointer<KorvaneAudioHandler> handler) {
    // What the user chose before the handler came (the sheet works from the first frame) reaches it now.
    if (_preset != AudioPreset::normal)
        co_await handler->setAudioPreset(audioPresetKey(_preset));
    if (handler && _customEqualizerGains != handler->eqGains())
        co_await handler->applyEqualizerGains(_customEqualizerGains);
}

KorvaneAudioHandler* PlayerFXService::audioHandler() const {
    return _handler.data();
}

void PlayerFXService::resetForTest() {
    _orbitTimer.stop();
    _orbitTimer.setInterval(30);
    _orbitPhase = 0.0;
    if (_handler)
        disconnect(&_handler->player(), nullptr, this, nullptr);
    _handler = nullptr;
    _setFollowMusic(false);
    _setReduceMotion(false);
    _setMusicLevel(0.0);
    _setBeatSync(false);
    _setVisualizerActive(false);
    if (_preset != AudioPreset::normal) {
        _preset = AudioPreset::normal;
        Q_EMIT presetChanged();
    }
    if (_orbit8d) {
        _orbit8d = false;
        Q_EMIT orbit8dChanged();
    }
    _customEqualizerGains = {0.0, 0.0, 0.0, 0.0, 0.0};
    Q_EMIT customEqualizerGainsChanged();
}

void PlayerFXService::_setBeatSync(bool enabled) {
    if (_beatSyncLighting == enabled)
        return;
    _beatSyncLighting = enabled;
    Q_EMIT beatSyncLightingChanged();
    _updateLevelClock();
}

void PlayerFXService::_setVisualizerActive(bool active) {
    if (_visualizerActive == active)
        return;
    _visualizerActive = active;
    Q_EMIT visualizerActiveChanged();
    _updateBackgroundBoosted();
}

void PlayerFXService::_setFollowMusic(bool enabled) {
    if (_followMusic == enabled)
        return;
    _followMusic = enabled;
    Q_EMIT followMusicChanged();
    _updateLevelClock();
    _updateBackgroundBoosted();
}

void PlayerFXService::_setReduceMotion(bool enabled) {
    if (_reduceMotion == enabled)
        return;
    const bool reducedBefore = motionReduced();
    _reduceMotion = enabled;
    Q_EMIT reduceMotionChanged();
    if (motionReduced() != reducedBefore)
        Q_EMIT motionReducedChanged();
}

bool PlayerFXService::desktopReducesMotion() const {
    return _desktopMotion && _desktopMotion->reduced();
}

double PlayerFXService::smoothLevel(double previous, double level) {
    level = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    const double rate = level > previous ? levelAttack : levelRelease;
    return previous + rate * (level - previous);
}

void PlayerFXService::_levelTick() {
    // Paused or stopped: the level the engine last measured no longer sounds.
    if (!_handler || !_handler->player().playing()) {
        _setMusicLevel(0.0);
        return;
    }
    _setMusicLevel(smoothLevel(_musicLevel, VisualizerService::instance().bassLevel()));
}

void PlayerFXService::_updateLevelClock() {
    if (_followMusic && _beatSyncLighting) {
        if (!_levelTimer.isActive())
            _levelTimer.start();
    } else {
        _levelTimer.stop();
        _setMusicLevel(0.0);
    }
    // The level is only read by this clock: without it the engine skips its analysis.
    if (_handler)
        _handler->player().setSpectrumWanted(_levelTimer.isActive());
}

void PlayerFXService::_setMusicLevel(double level) {
    if (level == _musicLevel)
        return;
    _musicLevel = level;
    Q_EMIT musicLevelChanged();
    _updateBackgroundBoosted();
}

void PlayerFXService::_updateBackgroundBoosted() {
    bool boosted = _visualizerActive;
    if (boosted && _followMusic) {
        // Two thresholds, so a level hovering near one does not flick the scene back and forth.
        boosted = _backgroundBoosted ? _musicLevel > boostOffLevel : _musicLevel > boostOnLevel;
    }
    if (boosted == _backgroundBoosted)
        return;
    _backgroundBoosted = boosted;
    Q_EMIT backgroundBoostedChanged();
}

QCoro::Task<> PlayerFXService::init() {
    const bool enabled =
        Platform::instance().preferences().getBool(pref_keys::beatSyncLighting).value_or(false);
    _setBeatSync(enabled);
    if (enabled)
        _setVisualizerActive(true);
    _setFollowMusic(
        Platform::instance().preferences().getBool(pref_keys::beatSyncFollowMusic).value_or(false));
    _setReduceMotion(Platform::instance().preferences().getBool(pref_keys::reduceMotion).value_or(false));
    // The user's own equalizer outlives the app; start-up hands it to the handler afterwards.
    const QStringList stored = Platform::instance()
                                   .preferences()
                                   .getStringList(pref_keys::customEqualizerGains)
                                   .value_or(QStringList());
    if (stored.size() == 5) {
        QList<double> gains;
        for (const QString& text : stored) {
            bool ok = false;
            gains << text.toDouble(&ok);
            if (!ok)
                co_return;
        }
        _customEqualizerGains = normalisedGains(gains);
        Q_EMIT customEqualizerGainsChanged();
    }
    co_return;
}

QCoro::Task<> PlayerFXService::setFollowMusic(bool enabled) {
    _setFollowMusic(enabled);
    if (!Platform::instance().preferences().setBool(pref_keys::beatSyncFollowMusic, enabled))
        throw std::runtime_error("the follow-the-music setting could not be saved");
    co_return;
}

QCoro::Task<> PlayerFXService::setReduceMotion(bool enabled) {
    _setReduceMotion(enabled);
    if (!Platform::instance().preferences().setBool(pref_keys::reduceMotion, enabled))
        throw std::runtime_error("the reduce-motion setting could not be saved");
    co_return;
}

QCoro::Task<> PlayerFXService::setBeatSyncLighting(bool enabled) {
    _setBeatSync(enabled);
    if (!Platform::instance().preferences().setBool(pref_keys::beatSyncLighting, enabled))
        throw std::runtime_error("the beat-sync lighting setting could not be saved");
    _setVisualizerActive(enabled);
    co_return;
}

QCoro::Task<> PlayerFXService::setAudioPreset(AudioPreset preset) {
    if (_preset != preset) {
        _preset = preset;
        Q_EMIT presetChanged();
    }
    QPointer<KorvaneAudioHandler> handler = _handler;
    if (handler)
        co_await handler->setAudioPreset(audioPresetKey(preset));
}

void PlayerFXService::toggle8dOrbit() {
    _orbit8d = !_orbit8d;
    Q_EMIT orbit8dChanged();
    if (_orbit8d)
        _start8dOrbit();
    else
        _stop8dOrbit();
}

QCoro::Task<> PlayerFXService::saveCustomEqualizerGains(QList<double> gains) {
    _customEqualizerGains = normalisedGains(gains);
    Q_EMIT customEqualizerGainsChanged();
    QStringList texts;
    for (double g : std::as_const(_customEqualizerGains))
        texts << QString::number(g, 'g', 17);
    // The gains hold for this run even when they cannot be kept for the next one.
    if (!Platform::instance().preferences().setStringList(pref_keys::customEqualizerGains, texts))
        debugLog(QStringLiteral("Equalizer save error: the custom gains could not be stored"));
    co_return;
}

void PlayerFXService::_start8dOrbit() {
    _orbitTimer.stop();
    _orbitTimer.start();
}

void PlayerFXService::_orbitTick() {
    KorvaneAudioHandler* handler = _handler.data();
    // The orbit pauses with playback: the phase only moves while sound comes out.
    if (!handler || !handler->player().playing())
        return;
    _orbitPhase += orbitStep;
    if (_orbitPhase >= twoPi)
        _orbitPhase -= twoPi;
    Q_EMIT orbitAdvanced(_orbitPhase);
    // Steps are not awaited: each sends complete values, so the last one to finish wins.
    fireAndForget(handler->simulateSpatialOrbit(_orbitPhase), QString());
}

void PlayerFXService::_stop8dOrbit() {
    _orbitTimer.stop();
    _orbitPhase = 0.0;
    fireAndForget(VisualizerService::instance().set8dOrbit(false, 0.0), QString());
    KorvaneAudioHandler* handler = _handler.data();
    if (!handler)
        return;
    // The orbit's swell ends; the level the volume boost asks for comes back.
    handler->player().setVolume(handler->boostEngineVolume());
    // A slowed or nightcore pitch belongs to the preset, not to the orbit.
    if (_preset == AudioPreset::normal)
        handler->player().setPitch(1.0);
    fireAndForget(handler->applyEqualizerGains(_customEqualizerGains), QString());
}
