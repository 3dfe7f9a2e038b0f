// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/listening_controls.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/audio_handler.h"
#include "services/localization.h"
#include "services/player_fx_service.h"
#include "services/player_service.h"

#include <QJSEngine>
#include <QLocale>

#include <algorithm>
#include <cmath>

using Ms = std::chrono::milliseconds;

namespace {

const double kSpeeds[] = {0.8, 1.0, 1.2, 1.5, 1.75, 2.0};

/// The engine's volume goes back this long after the pause, once the paused pipeline has stopped
/// taking samples: restored at once, the tail still in flight would come out at full volume.
constexpr Ms kRestoreDelay{250};

} // namespace

ListeningControls& ListeningControls::instance() {
    static ListeningControls* s = new ListeningControls();
    return *s;
}

ListeningControls* ListeningControls::create(QQmlEngine*, QJSEngine*) {
    ListeningControls* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

ListeningControls::ListeningControls() {
    _ticker.setTimerType(Qt::PreciseTimer);
    connect(&_ticker, &QTimer::timeout, this, &ListeningControls::_tick);
    connect(&Localization::instance(), &Localization::localeChanged, this, [this] {
        Q_EMIT episodeSpeedChanged();
        Q_EMIT sleepRemainingChanged();
    });
}

void ListeningControls::attach(KorvaneAudioHandler* handler) {
    _handler = handler;
    try {
        const std::optional<double> stored =
            Platform::instance().preferences().getDouble(pref_keys::podcastEpisodeSpeed);
        if (stored && std::isfinite(*stored))
            _episodeSpeed = std::clamp(*stored, kMinSpeed, kMaxSpeed);
    } catch (...) {
        // The speed starts at normal; nothing else depends on it.
    }
    Q_EMIT episodeSpeedChanged();
    if (!handler)
        return;
    PlayerService::instance().currentSongStream(this, [this](std::optional<Song> song) {
        const std::optional<int64_t> id = song ? std::optional<int64_t>(song->id) : std::nullopt;
        if (id == _currentId)
            return;
        _currentId = id;
        // The end of the track the timer waited for: the next one does not play on.
        if (_sleepMode == sleepAtTrackEnd && _sleepTrackId && id != _sleepTrackId)
            _fire();
        // A rate change is a seek, which a load still under way would cut short: the speed goes on
        // once the new source is ready.
        _speedPending = true;
        AudioEngine& engine = _handler->player();
        if (song && engine.processingState() == ProcessingState::ready &&
            KorvaneAudioHandler::_candidateUris(*song).contains(engine.uri()))
            _applyPendingSpeed();
    });
    connect(&handler->player(), &AudioEngine::processingStateChanged, this, [this](ProcessingState state) {
        if (state == ProcessingState::ready && _speedPending)
            _applyPendingSpeed();
    });
}

void ListeningControls::_applyPendingSpeed() {
    _speedPending = false;
    if (_handler)
        fireAndForget(_applySpeedFor(_handler->currentSongOrNull()),
                      QStringLiteral("Episode speed failed: "));
}

void ListeningControls::resetForTest() {
    cancelSleepTimer();
    _speedRequest.supersede();
    disconnect(&PlayerService::instance(), nullptr, this, nullptr);
    if (_handler)
        disconnect(&_handler->player(), nullptr, this, nullptr);
    _handler = nullptr;
    _speedPending = false;
    _currentId.reset();
    _episodeSpeedOn = false;
    _episodeSpeed = 1.0;
    fadeLength = Ms(10000);
    tickInterval = Ms(200);
    Q_EMIT episodeSpeedChanged();
}

QString ListeningControls::episodeSpeedText() const {
    const QLocale locale(Localization::instance().locale());
    const bool hundredths = std::lround(_episodeSpeed * 100) % 10 != 0;
    return locale.toString(_episodeSpeed, 'f', hundredths ? 2 : 1) + QStringLiteral("×");
}

QVariantList ListeningControls::speedChoices() const {
    QVariantList out;
    for (double s : kSpeeds)
        out << s;
    return out;
}

QCoro::Task<> ListeningControls::_applySpeedFor(std::optional<Song> song) {
    const RequestTicket ticket = _speedRequest.next();
    if (!_handler)
        co_return;
    QPointer<KorvaneAudioHandler> handler = _handler;
    if (song && song->sourceKind == SongSourceKind::podcast) {
        // An episode plays at the listener's episode speed with its own voice: no preset pitch.
        _episodeSpeedOn = true;
        co_await handler->setSpeed(_episodeSpeed);
        if (ticket && handler)
            handler->player().setPitch(1.0);
    } else if (_episodeSpeedOn) {
        _episodeSpeedOn = false;
        co_await handler->setAudioPreset(audioPresetKey(PlayerFXService::instance().preset()));
    }
}

void ListeningControls::setEpisodeSpeed(double speed) {
    if (!std::isfinite(speed))
        return;
    speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
    Platform::instance().haptics().selectionClick();
    if (speed != _episodeSpeed) {
        _episodeSpeed = speed;
        Q_EMIT episodeSpeedChanged();
        try {
            if (!Platform::instance().preferences().set(pref_keys::podcastEpisodeSpeed, PrefValue(speed)))
                debugLog(QStringLiteral("Episode speed error: the store refused the write"));
        } catch (...) {
            debugLog(QStringLiteral("Episode speed error: ") + errorText(std::current_exception()));
        }
    }
    if (_handler)
        fireAndForget(_applySpeedFor(_handler->currentSongOrNull()),
                      QStringLiteral("Episode speed failed: "));
}

void ListeningControls::skipBy(qint64 deltaMs) {
    if (!_handler || !_handler->canSeek())
        return;
    Platform::instance().haptics().selectionClick();
    AudioEngine& engine = _handler->player();
    qint64 target = std::max<qint64>(0, engine.position().count() + deltaMs);
    // Forward past the end lands just before it, so the episode ends as it would on its own.
    if (const std::optional<Ms> length = engine.duration(); length && length->count() > 0)
        target = std::min<qint64>(target, std::max<qint64>(0, length->count() - 500));
    fireAndForget(_handler->seek(Ms(target)), QStringLiteral("seek failed: "));
}

double ListeningControls::fadedVolume(double base, Ms remaining, Ms fade) {
    if (fade.count() <= 0 || remaining >= fade)
        return base;
    const double r = std::clamp(double(remaining.count()) / double(fade.count()), 0.0, 1.0);
    return base * std::sin(r * M_PI / 2);
}

void ListeningControls::_setSleepMode(int mode) {
    _sleepMode = mode;
    if (mode == sleepOff)
        _ticker.stop();
    else {
        _sinceTick.start();
        _ticker.start(int(tickInterval.count()));
    }
    Q_EMIT sleepChanged();
    Q_EMIT sleepRemainingChanged();
}

void ListeningControls::startSleepTimer(int minutes) {
    Platform::instance().haptics().selectionClick();
    startSleepTimerFor(Ms(std::int64_t(std::clamp(minutes, 1, 24 * 60)) * 60000));
}

void ListeningControls::startSleepTimerFor(Ms length) {
    _restoreVolume();
    _sleepLeft = length;
    _sleepTrackId.reset();
    _setSleepMode(sleepAfterTime);
}

void ListeningControls::sleepAtEndOfTrack() {
    Platform::instance().haptics().selectionClick();
    _restoreVolume();
    _sleepTrackId = _currentId;
    _setSleepMode(sleepAtTrackEnd);
}

void ListeningControls::cancelSleepTimer() {
    _restoreVolume();
    _sleepTrackId.reset();
    if (_sleepMode != sleepOff)
        _setSleepMode(sleepOff);
}

std::optional<Ms> ListeningControls::_trackRemaining() const {
    if (!_handler)
        return std::nullopt;
    AudioEngine& engine = _handler->player();
    const std::optional<Ms> length = engine.duration();
    if (!length || length->count() <= 0 || engine.isLive())
        return std::nullopt;
    const double speed = engine.speed() > 0 ? engine.speed() : 1.0;
    return Ms(std::int64_t(double(std::max<std::int64_t>(0, (*length - engine.position()).count())) / speed));
}

qint64 ListeningControls::sleepRemainingMs() const {
    if (_sleepMode == sleepAfterTime)
        return std::max<qint64>(0, _sleepLeft.count());
    return -1;
}

QString ListeningControls::sleepText() const {
    if (_sleepMode == sleepAtTrackEnd)
        return Localization::instance().tr(QStringLiteral("sleep_timer_at_end"));
    if (_sleepMode != sleepAfterTime)
        return {};
    const qint64 seconds = (sleepRemainingMs() + 999) / 1000;
    const QString time = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return Localization::instance().tr(QStringLiteral("sleep_timer_left"), {{QStringLiteral("time"), time}});
}

void ListeningControls::_tick() {
    const Ms elapsed(_sinceTick.restart());
    const bool playing = _handler && _handler->player().playing();
    std::optional<Ms> remaining;
    if (_sleepMode == sleepAfterTime) {
        // Playback time, not wall time: a pause holds the timer.
        if (playing)
            _sleepLeft -= elapsed;
        remaining = _sleepLeft;
    } else if (_sleepMode == sleepAtTrackEnd) {
        remaining = _trackRemaining();
        // The queue ran out: the track ended with nothing after it.
        if (_handler && _handler->player().processingState() == ProcessingState::completed) {
            _fire();
            return;
        }
    }
    if (remaining && playing && _handler) {
        if (*remaining < fadeLength) {
            _fading = true;
            _handler->player().setVolume(fadedVolume(_handler->boostEngineVolume(), *remaining, fadeLength));
        } else if (_fading) {
            _restoreVolume();
        }
    }
    Q_EMIT sleepRemainingChanged();
    if (_sleepMode == sleepAfterTime && _sleepLeft.count() <= 0)
        _fire();
}

void ListeningControls::_fire() {
    _sleepTrackId.reset();
    _setSleepMode(sleepOff);
    if (!_handler)
        return;
    debugLog(QStringLiteral("Sleep timer: pausing playback"));
    fireAndForget(_handler->pause(), QStringLiteral("Sleep timer pause failed: "));
    if (_fading && _handler) {
        _handler->player().setVolume(0.0);
        QTimer::singleShot(kRestoreDelay, this, [this] { _restoreVolume(); });
    }
    Q_EMIT sleepTimerFired();
}

void ListeningControls::_restoreVolume() {
    if (!_fading)
        return;
    _fading = false;
    if (_handler)
        _handler->player().setVolume(_handler->boostEngineVolume());
}
