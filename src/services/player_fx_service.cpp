// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/player_fx_service.h"

#include <QJSEngine>

#include "platform/async.h"
#include "platform/platform.h"
#include "services/audio_handler.h"
#include "services/visualizer_service.h"

#include <stdexcept>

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
}

void PlayerFXService::setAudioHandler(KorvaneAudioHandler* handler) {
    _handler = handler;
    if (handler)
        fireAndForget(_applyChosenEffects(handler), QStringLiteral("FX apply error: "));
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
    _handler = nullptr;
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
}

void PlayerFXService::_setVisualizerActive(bool active) {
    if (_visualizerActive == active)
        return;
    _visualizerActive = active;
    Q_EMIT visualizerActiveChanged();
}

QCoro::Task<> PlayerFXService::init() {
    const bool enabled =
        Platform::instance().preferences().getBool(QString::fromLatin1(beatSyncKey)).value_or(false);
    _setBeatSync(enabled);
    if (enabled)
        _setVisualizerActive(true);
    co_return;
}

QCoro::Task<> PlayerFXService::setBeatSyncLighting(bool enabled) {
    _setBeatSync(enabled);
    if (!Platform::instance().preferences().setBool(QString::fromLatin1(beatSyncKey), enabled))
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
    _customEqualizerGains = std::move(gains);
    Q_EMIT customEqualizerGainsChanged();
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
    handler->player().setVolume(1.0); // the orbit's swell, not the user's volume
    // A slowed or nightcore pitch belongs to the preset, not to the orbit.
    if (_preset == AudioPreset::normal)
        handler->player().setPitch(1.0);
    fireAndForget(handler->applyEqualizerGains(_customEqualizerGains), QString());
}
