// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audio_engine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

/// One entry of the queue as the operating system's media controls show it.
struct MediaItem {
    QString id;
    QString title;
    QString album;
    QString artist;
    std::optional<std::chrono::milliseconds> duration;
    std::optional<QUrl> artUri;
    bool playable = true;

    bool operator==(const MediaItem&) const = default;
};

enum class MediaAction { skipToPrevious, play, pause, skipToNext, stop, seek, seekForward, seekBackward };

/// A button of the media controls.
struct MediaControl {
    MediaAction action;
    QString label;
    bool operator==(const MediaControl&) const = default;
};

enum class AudioServiceRepeatMode { none, one, all, group };
enum class AudioServiceShuffleMode { none, all, group };

/// Everything the media controls show about playback.
struct PlaybackState {
    ProcessingState processingState = ProcessingState::idle;
    QList<MediaControl> controls;
    QList<MediaAction> systemActions;
    QList<int> androidCompactActionIndices;
    bool playing = false;
    std::chrono::milliseconds updatePosition{0};
    std::chrono::milliseconds bufferedPosition{0};
    double speed = 1.0;
    std::optional<int> queueIndex;
    AudioServiceRepeatMode repeatMode = AudioServiceRepeatMode::none;
    AudioServiceShuffleMode shuffleMode = AudioServiceShuffleMode::none;

    bool operator==(const PlaybackState&) const = default;
};

/// What the media session knows of a player: the published playback state, queue and current media
/// item, and the commands it can send. The player's own handler derives from it; the desktop media
/// session (MPRIS) follows it and forwards the user's commands to it.
class BaseAudioHandler : public QObject {
    Q_OBJECT
public:
    explicit BaseAudioHandler(QObject* parent = nullptr) : QObject(parent) {}

    const PlaybackState& playbackState() const { return _playbackState; }
    const QList<MediaItem>& queue() const { return _queueItems; }
    const std::optional<MediaItem>& mediaItem() const { return _mediaItem; }

    virtual QCoro::Task<> play() { co_return; }
    virtual QCoro::Task<> pause() { co_return; }
    virtual QCoro::Task<> stop() { co_return; }
    virtual QCoro::Task<> skipToNext() { co_return; }
    virtual QCoro::Task<> skipToPrevious() { co_return; }
    virtual QCoro::Task<> seek(std::chrono::milliseconds) { co_return; }
    virtual QCoro::Task<> setRepeatMode(AudioServiceRepeatMode) { co_return; }
    virtual QCoro::Task<> setShuffleMode(AudioServiceShuffleMode) { co_return; }
    /// Plays the file or stream at this address at once.
    virtual QCoro::Task<> openUri(QUrl) { co_return; }

    /// The live position (the published one is only as fresh as the last event).
    virtual std::chrono::milliseconds currentPosition() const { return _playbackState.updatePosition; }
    /// Whether the loaded source can be moved to another position (a live stream cannot).
    virtual bool canSeek() const { return false; }
    virtual double volume() const { return 1.0; }
    virtual void setVolume(double) {}
    /// Playback rate asked for by the media controls.
    virtual QCoro::Task<> setSpeed(double) { co_return; }

Q_SIGNALS:
    void playbackStateChanged();
    void queueChanged();
    void mediaItemChanged();
    /// A seek has completed at this position.
    void seeked(qint64 positionMs);
    void volumeChanged();

protected:
    void publishPlaybackState(const PlaybackState& state) {
        if (state == _playbackState)
            return;
        _playbackState = state;
        Q_EMIT playbackStateChanged();
    }
    void publishQueue(const QList<MediaItem>& items) {
        _queueItems = items;
        Q_EMIT queueChanged();
    }
    void publishMediaItem(const std::optional<MediaItem>& item) {
        if (item == _mediaItem)
            return;
        _mediaItem = item;
        Q_EMIT mediaItemChanged();
    }

private:
    PlaybackState _playbackState;
    QList<MediaItem> _queueItems;
    std::optional<MediaItem> _mediaItem;
};
