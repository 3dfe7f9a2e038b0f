// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "services/audio_handler.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class AudioEngine;

/// The app-wide playback facade. Screens hand it songs and transport commands and read the current
/// song, the modes and the progress through it; it owns the one audio handler and keeps the last
/// played song and position in the preferences store.
class PlayerService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool attached READ isAttached NOTIFY changed)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY changed)
    Q_PROPERTY(int repeatMode READ repeatModeIndex NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY playerStateChanged)
    /// What the user reads about the last song that could not be played; empty once a song plays.
    Q_PROPERTY(QString playbackError READ playbackError NOTIFY playbackErrorChanged)
public:
    static PlayerService& instance();

    /// Restore gives up on a load that takes longer than this.
    std::chrono::milliseconds restoreLimit{12000};
    /// Songs kept on each side of the restored one.
    static constexpr int kRestoreWindow = 40;

    bool isAttached() const { return _isAttached; }
    KorvaneAudioHandler* audioHandler() const { return _audioHandler; }
    /// The audio engine of the attached handler; null before attachHandler.
    AudioEngine* player() const;
    std::optional<Song> currentSong() const;
    bool shuffleEnabled() const;
    TembroRepeatMode repeatMode() const;
    int repeatModeIndex() const { return int(repeatMode()); }

    QString playbackError() const { return _playbackError; }

    // The engine's progress, for the views (false, zero and none while unattached).
    bool playing() const;
    /// What the current radio station has on air (its ICY title); empty otherwise.
    QString streamTitle() const;
    std::chrono::milliseconds position() const;
    /// The length the engine reports; none while it knows none.
    std::optional<std::chrono::milliseconds> duration() const;

    /// Calls @p listener with the current song now and again after every current-index event, for as
    /// long as @p context lives. Unattached: once with none.
    QMetaObject::Connection currentSongStream(QObject* context,
                                              std::function<void(std::optional<Song>)> listener);

    /// Sets the handler, once. A second call throws and leaves the first handler in place.
    QCoro::Task<> attachHandler(KorvaneAudioHandler* handler);
    QCoro::Task<> playSong(Song song);
    QCoro::Task<> playQueue(QList<Song> songs, int index);
    QCoro::Task<> next();
    QCoro::Task<> previous();
    QCoro::Task<> togglePlayPause();
    QCoro::Task<> stop();
    QCoro::Task<> cycleRepeatMode();
    QCoro::Task<> toggleShuffle();
    /// Loads the last played song, paused at its saved position, with its neighbours as the queue.
    QCoro::Task<> restoreLastPlayed();

    void _saveCurrentState();
    void _savePositionThrottled();
    /// Stores the queue, its current song and the shuffle order under "player_queue": local songs by
    /// id, other songs by their whole record. Nothing while the queue is empty.
    void _saveQueue();
    /// The stored queue as songs of @p library (local songs no longer there are left out), with the
    /// stored current song's place and shuffle order; none when nothing usable is stored for @p songId.
    struct StoredQueue {
        QList<Song> songs;
        int index = 0;
        QList<int> shuffleOrder;
        int shufflePosition = 0;
    };
    static std::optional<StoredQueue> _storedQueue(const QString& text, const QList<Song>& library,
                                                   int64_t songId);

Q_SIGNALS:
    /// Playback changed: listeners rebuild.
    void changed();
    /// The current song may have changed (after every current-index event of the engine).
    void currentSongChanged();

    // The engine's events, passed on so that views need not know the engine.
    /// The playing flag or the processing state changed.
    void playerStateChanged(bool playing);
    void positionChanged(qint64 positionMs);
    /// -1 when the engine knows no length.
    void durationChanged(qint64 durationMs);
    /// A seek has completed at this position.
    void seekCompleted(qint64 positionMs);
    /// A song could not be played, or a stream broke off and is being reconnected: @p message is the
    /// translated text to show (the app's snack bar shows it).
    void playbackFailed(QString message);
    void playbackErrorChanged();
    /// The station's on-air title changed.
    void streamTitleChanged();

private:
    PlayerService();
    QCoro::Task<> _restore();
    void _setPlaybackError(const QString& message);
    /// Saves the queue once the event loop turns (one save for a burst of edits).
    void _scheduleQueueSave();
    bool _queueSavePending = false;

    QPointer<KorvaneAudioHandler> _audioHandler;
    bool _isAttached = false;
    QMetaObject::Connection _positionSubscription;
    QDateTime _lastPositionSave;
    /// The song whose record was stored last (none yet this run).
    std::optional<int64_t> _storedRecordId;
    QString _playbackError;
};
