// SPDX-License-Identifier: GPL-3.0-or-later
// The handler's effect operations: presets through the engine, and the equalizer, loudness boost and
// 8D pan through the effects session of VisualizerService.
#include "services/audio_handler.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "services/player_fx_service.h"
#include "services/visualizer_service.h"

#include <algorithm>
#include <cmath>

QCoro::Task<> KorvaneAudioHandler::setAudioPreset(QString preset) {
    double speed = 1.0;
    double pitch = 1.0;
    if (preset == QLatin1String("slowed_reverb")) {
        speed = 0.85;
        pitch = 0.88;
    } else if (preset == QLatin1String("nightcore")) {
        speed = 1.25;
        pitch = 1.2;
    }
    try {
        const RequestTicket alive = _lifetime.ticket();
        co_await setSpeed(speed);
        if (alive)
            _player->setPitch(pitch);
    } catch (...) {
        debugLog(QStringLiteral("FX Preset Error: ") + errorText(std::current_exception()));
    }
}

std::optional<int> KorvaneAudioHandler::_effectsSessionId() const {
    if (_audioSessionId)
        return _audioSessionId;
    if (_player->audioSessionId() > 0)
        return _player->audioSessionId();
    return std::nullopt;
}

QCoro::Task<> KorvaneAudioHandler::applyEqualizerGains(QList<double> gains) {
    _eqGains = gains;
    const std::optional<int> id = _effectsSessionId();
    // While paused the gains wait here; _applyNativeFx sends them when playback starts.
    if (id && *id > 0 && _player->playing())
        co_await VisualizerService::instance().setEqualizerGains(_eqGains, *id);
}

int KorvaneAudioHandler::boostMillibels(double boost) {
    boost = std::clamp(boost, 0.5, 2.0);
    if (boost <= 1.0)
        return 0;
    return int(std::clamp<long>(std::lround((boost - 1.0) * 1200.0), 0, 1200));
}

QCoro::Task<> KorvaneAudioHandler::setVolumeBoost(double boost) {
    if (!std::isfinite(boost))
        boost = 1.0;
    boost = std::clamp(boost, 0.5, 2.0);
    const bool changed = boost != _volumeBoost || _player->userVolume() != 1.0;
    _volumeBoost = boost;
    // The boost slider and the desktop's volume are one value: moving the slider lifts a volume the
    // desktop had set below the slider's range back to the slider's.
    _player->setUserVolume(1.0);
    if (changed) {
        Q_EMIT volumeChanged();
        _storeVolume();
    }
    co_await _applyVolumeBoostInternal(boost);
}

QCoro::Task<> KorvaneAudioHandler::_applyVolumeBoostInternal(double boost, std::optional<int> sessionId) {
    boost = std::clamp(boost, 0.5, 2.0);
    const std::optional<int> id = sessionId ? sessionId : _audioSessionId;
    try {
        if (boost > 1.0) {
            _player->setVolume(1.0);
            co_await VisualizerService::instance().setLoudnessGain(boostMillibels(boost), id);
        } else {
            _player->setVolume(boost);
            co_await VisualizerService::instance().setLoudnessGain(0, id);
        }
    } catch (...) {
        debugLog(QStringLiteral("volume boost error: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> KorvaneAudioHandler::_applyNativeFx() {
    std::optional<int> id = _audioSessionId;
    if (!id && _player->audioSessionId() > 0)
        id = _player->audioSessionId();
    if (!id || *id <= 0)
        co_return;
    const RequestTicket alive = _lifetime.ticket();
    VisualizerService::instance().start(*id);
    const QList<double> gains = _eqGains;
    co_await VisualizerService::instance().setEqualizerGains(gains, *id);
    if (alive)
        co_await _applyVolumeBoostInternal(_volumeBoost, id);
}

QCoro::Task<> KorvaneAudioHandler::_applyNativeEffects() {
    co_await _applyNativeFx();
}

QCoro::Task<> KorvaneAudioHandler::_stopEffects() {
    VisualizerService::instance().stop();
    co_await VisualizerService::instance().disableFx();
}

void KorvaneAudioHandler::_startVisualizer(int sessionId) {
    VisualizerService::instance().start(sessionId);
}

double KorvaneAudioHandler::orbitPan(double angle) {
    const double s = std::sin(angle);
    if (s == 0.0)
        return 0.0;
    return (s > 0 ? 1.0 : -1.0) * std::pow(std::abs(s), 0.6);
}

QCoro::Task<> KorvaneAudioHandler::simulateSpatialOrbit(double angle) {
    try {
        const RequestTicket alive = _lifetime.ticket();
        const double c = std::cos(angle);
        PlayerFXService& fx = PlayerFXService::instance();
        co_await VisualizerService::instance().set8dOrbit(fx.orbit8d(), orbitPan(angle));
        if (!alive)
            co_return;
        // Quieter behind the listener: 1.0 in front, 0.15 straight behind, both under the boost's
        // own level so the orbit never plays louder than the volume the user chose.
        _player->setVolume((0.425 * c + 0.575) * boostEngineVolume());
        if (c >= 0) {
            if (_rearCut != 0.0) {
                _rearCut = 0.0;
                co_await applyEqualizerGains(fx.customEqualizerGains());
            }
        } else {
            // Behind the listener the highs are dulled, as the outer ear does.
            const double dip = -9.0 * std::abs(c);
            if (std::abs(dip - _rearCut) >= 0.5) {
                _rearCut = dip;
                QList<double> gains = fx.customEqualizerGains();
                if (gains.size() >= 5) {
                    gains[gains.size() - 1] += dip;
                    gains[gains.size() - 2] += dip / 1.5;
                }
                co_await applyEqualizerGains(gains);
            }
        }
    } catch (...) {
        // A lost step is made good by the next one, 30 ms later.
    }
}
