// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/latest_request.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QQmlEngine;
class QJSEngine;
class KorvaneAudioHandler;

/**
 * @brief What a listener of spoken audio reaches for: skipping back 15 s and forward 30 s, an episode
 * speed that keeps the pitch, and a sleep timer.
 *
 * The episode speed (0.8 … 2.0, stored under "podcast_playback_speed") is the engine's rate while an
 * episode is current; when a song or station follows, the music preset's speed and pitch come back.
 * The sleep timer pauses after 15 … 60 minutes of playback, or at the end of the current episode or
 * song; over its last 10 seconds the volume fades out, and it is put back once playback has paused.
 */
class ListeningControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double episodeSpeed READ episodeSpeed NOTIFY episodeSpeedChanged)
    /// "1.5×" in the current language's digits.
    Q_PROPERTY(QString episodeSpeedText READ episodeSpeedText NOTIFY episodeSpeedChanged)
    /// The speeds offered, in order.
    Q_PROPERTY(QVariantList speedChoices READ speedChoices CONSTANT)
    /// 0 off, 1 after a number of minutes, 2 at the end of the current episode or song.
    Q_PROPERTY(int sleepMode READ sleepMode NOTIFY sleepChanged)
    Q_PROPERTY(bool sleepActive READ sleepActive NOTIFY sleepChanged)
    /// Playback time left before the timer pauses, in ms (-1 while off or waiting for a song's end).
    Q_PROPERTY(qint64 sleepRemainingMs READ sleepRemainingMs NOTIFY sleepRemainingChanged)
    /// The button's text: empty while off, else the time left ("12:34") or the end-of-track note.
    Q_PROPERTY(QString sleepText READ sleepText NOTIFY sleepRemainingChanged)
    Q_PROPERTY(QVariantList sleepMinuteChoices READ sleepMinuteChoices CONSTANT)

public:
    enum SleepMode { sleepOff = 0, sleepAfterTime = 1, sleepAtTrackEnd = 2 };
    static constexpr double kMinSpeed = 0.8;
    static constexpr double kMaxSpeed = 2.0;
    static constexpr std::chrono::milliseconds kSkipBack{15000};
    static constexpr std::chrono::milliseconds kSkipForward{30000};
    /// The volume falls over this last stretch of the timer.
    std::chrono::milliseconds fadeLength{10000};
    /// How often the timer and the fade are brought up to date while the timer runs.
    std::chrono::milliseconds tickInterval{200};

    static ListeningControls& instance();
    static ListeningControls* create(QQmlEngine*, QJSEngine*);

    /// Follows @p handler's songs from now on (start-up wiring; tests call it with theirs).
    void attach(KorvaneAudioHandler* handler);

    double episodeSpeed() const { return _episodeSpeed; }
    QString episodeSpeedText() const;
    QVariantList speedChoices() const;
    int sleepMode() const { return _sleepMode; }
    bool sleepActive() const { return _sleepMode != sleepOff; }
    qint64 sleepRemainingMs() const;
    QString sleepText() const;
    QVariantList sleepMinuteChoices() const { return {15, 30, 45, 60}; }

    /// Moves the current episode or song by @p deltaMs (negative: back), within its length.
    Q_INVOKABLE void skipBy(qint64 deltaMs);
    Q_INVOKABLE void skipBack() { skipBy(-kSkipBack.count()); }
    Q_INVOKABLE void skipForward() { skipBy(kSkipForward.count()); }
    /// Sets the episode speed (clamped to 0.8 … 2.0), stored, and applied at once to a current episode.
    Q_INVOKABLE void setEpisodeSpeed(double speed);

    Q_INVOKABLE void startSleepTimer(int minutes);
    /// The timer as a length (tests use short ones).
    void startSleepTimerFor(std::chrono::milliseconds length);
    Q_INVOKABLE void sleepAtEndOfTrack();
    Q_INVOKABLE void cancelSleepTimer();

    /// The engine volume the fade asks for at @p remaining of a fade of @p fade: falls from @p base
    /// to 0 along an equal-power curve, so the sound seems to fade evenly.
    static double fadedVolume(double base, std::chrono::milliseconds remaining,
                              std::chrono::milliseconds fade);

    QCoro::Task<> _applySpeedFor(std::optional<Song> song);
    void resetForTest();

Q_SIGNALS:
    void episodeSpeedChanged();
    void sleepChanged();
    void sleepRemainingChanged();
    /// The timer paused playback.
    void sleepTimerFired();

private:
    ListeningControls();
    void _tick();
    void _fire();
    void _setSleepMode(int mode);
    void _restoreVolume();
    void _applyPendingSpeed();
    /// Time left of the current track at the speed it plays, or none when it has no known end.
    std::optional<std::chrono::milliseconds> _trackRemaining() const;

    KorvaneAudioHandler* _handler = nullptr;
    double _episodeSpeed = 1.0;
    /// An episode's speed is on the engine (so a following song gets the preset's back).
    bool _episodeSpeedOn = false;
    bool _speedPending = false;
    std::optional<int64_t> _currentId;
    int _sleepMode = sleepOff;
    std::chrono::milliseconds _sleepLeft{0};
    std::optional<int64_t> _sleepTrackId;
    bool _fading = false;
    QElapsedTimer _sinceTick;
    QTimer _ticker;
    LatestRequest _speedRequest;
};
