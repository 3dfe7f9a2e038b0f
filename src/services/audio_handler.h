// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audio_engine.h"
#include "audio/base_audio_handler.h"
#include "models/song.h"
#include "platform/latest_request.h"
#include "services/remote_transport.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

/// The repeat mode; the index is the stored form of "player_repeat_mode".
enum class TembroRepeatMode { off = 0, all = 1, one = 2 };

/// A source for the engine: the address, its request headers and the media item it plays.
struct AudioSource {
    QUrl uri;
    AudioHeaders headers;
    MediaItem tag;
};

/// The one object that drives the audio engine: the play queue and its current song, the candidate
/// addresses of a song tried in turn, shuffle and repeat, and the automatic advance when a song ends.
/// It publishes what is playing to the media session through its base class.
class KorvaneAudioHandler : public BaseAudioHandler {
    Q_OBJECT
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY shuffleEnabledChanged)
    Q_PROPERTY(int repeatMode READ repeatModeIndex NOTIFY repeatModeChanged)
    /// What the current radio station says is on air (its ICY title); empty for other songs and for
    /// stations that send none.
    Q_PROPERTY(QString streamTitle READ streamTitle NOTIFY streamTitleChanged)
public:
    using Ms = std::chrono::milliseconds;

    explicit KorvaneAudioHandler(QObject* parent = nullptr);
    ~KorvaneAudioHandler() override;

    /// When a load made by setQueue counts as a play (statistics and history).
    enum class PlayCount {
        now,        ///< the user chose the song: it counts as it loads
        whenPlayed, ///< loaded for the user to resume (the last song at start-up): counts once it plays
        never,      ///< put back as it was (an undone dismissal): its play was counted already
    };

    /// Replaces the queue and loads (without starting) the chosen song.
    QCoro::Task<> setQueue(QList<Song> songs, int initialIndex = 0,
                           std::optional<Ms> initialPosition = std::nullopt,
                           PlayCount count = PlayCount::now);
    /// Replaces the queue and starts playing at @p index; a newer request silences this one.
    QCoro::Task<> playQueue(QList<Song> songs, int index);
    QCoro::Task<> playSong(Song song);
    /// Plays a local file ("file:") or a web stream ("http:", "https:", live) as a one-song queue.
    QCoro::Task<> openUri(QUrl uri) override;
    /// The song openUri plays for @p uri; none for a scheme the player cannot open.
    static std::optional<Song> _songForUri(const QUrl& uri);

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    /// Pauses this computer's playback, whatever plays elsewhere.
    QCoro::Task<> pauseHere();
    /// Hands the transport to @p remote whenever it takes it (null: this computer only).
    void setRemoteTransport(RemoteTransport* remote);
    /// The remote side's state changed: the published state follows it.
    void remoteStateChanged() { _broadcastState(); }
    bool remoteTakesTransport() const { return _remote && _remote->takesTransport(); }
    QCoro::Task<> stop() override;
    QCoro::Task<> skipToNext() override;
    QCoro::Task<> skipToPrevious() override;
    QCoro::Task<> seek(Ms position) override;
    QCoro::Task<> setRepeatMode(AudioServiceRepeatMode mode) override;
    QCoro::Task<> setShuffleMode(AudioServiceShuffleMode mode) override;
    Ms currentPosition() const override { return _player->position(); }
    bool canSeek() const override { return _player->canSeek(); }
    /// The desktop's volume (its sound menu, MPRIS "Volume"), 0 … 2: the volume boost times the user's
    /// own gain, which only falls below 1 for volumes under the boost's 0.5 floor. Kept across songs and
    /// restarts.
    double volume() const override { return _volumeBoost * _player->userVolume(); }
    /// 0.5 … 2.0 becomes the boost itself (the user's gain back at 1); below 0.5 the boost rests at
    /// 0.5 and the user's gain carries the rest. Stored under "player_volume".
    void setVolume(double volume) override;
    QCoro::Task<> setSpeed(double speed) override;

    // Effects: presets, equalizer, volume boost and the 8D orbit step.
    /// Speed and pitch of "slowed_reverb", "nightcore", or normal for any other text.
    QCoro::Task<> setAudioPreset(QString preset);
    /// Keeps five band gains (dB) and sends them to the effects session while playing.
    QCoro::Task<> applyEqualizerGains(QList<double> gains);
    /// 0.5 … 2.0: up to 1.0 through the engine volume, above it as loudness gain of the effects session.
    /// The boost is the desktop's volume from then on, so the user's own gain returns to 1.
    QCoro::Task<> setVolumeBoost(double boost);
    /// The engine volume the boost asks for (the boost below 1.0, else 1.0): loads and the 8D orbit
    /// come back to it instead of to full volume.
    double boostEngineVolume() const { return std::min(_volumeBoost, 1.0); }
    /// One step of the 8D orbit at @p angle (radians): pan, volume swell and the rear treble cut.
    QCoro::Task<> simulateSpatialOrbit(double angle);
    const QList<double>& eqGains() const { return _eqGains; }
    double volumeBoost() const { return _volumeBoost; }
    double rearCut() const { return _rearCut; }
    /// The orbit's pan for @p angle: sign(sin) × |sin|^0.6, which lingers near the sides.
    static double orbitPan(double angle);
    /// The loudness gain in millibels asked for a boost (0 for a boost of 1.0 or less).
    static int boostMillibels(double boost);

    QCoro::Task<> setShuffleEnabled(bool enabled);
    QCoro::Task<> toggleShuffle();
    QCoro::Task<> applyRepeatMode(TembroRepeatMode mode);
    QCoro::Task<> cycleRepeatMode();

    std::optional<Song> currentSongOrNull() const;
    /// The stored ReplayGain choice ("replaygain_mode": off, track, album, automatic).
    enum class GainChoice { off = 0, track = 1, album = 2, automatic = 3 };
    /// Reads the stored ReplayGain settings and applies them to what plays now; automatic is album gain
    /// while an album plays in order (no shuffle, the song's neighbour in the queue is of its album),
    /// else track gain. Called again by every change of song, queue or shuffle.
    void applyReplayGain();
    /// Applies every stored sound setting (ReplayGain, crossfade) to what plays now and what follows.
    void applySoundSettings();
    /// Whether the current song is part of an album played in order.
    bool albumPlaysInOrder() const;

    /// The queue index that plays when the current song ends by itself, in play order (shuffle and
    /// repeat applied; the current one again in repeat one); none when playback stops there or when the
    /// next shuffle pass is not drawn yet. Nothing changes by asking.
    std::optional<int> upcomingIndex() const;
    const QList<Song>& songQueue() const { return _queue; }

    // The queue as the user edits it ("Up next"). Positions count the songs still to come, in the
    // order they will play: the shuffle order while shuffle is on, else the queue's own order.
    /// The queue indexes of the songs still to come, in play order (this pass of a shuffle).
    QList<int> upcomingIndices() const;
    /// Puts @p songs right after the current song; an empty queue becomes @p songs (loaded, not started).
    QCoro::Task<> insertNext(QList<Song> songs);
    /// Puts @p songs after the last song to come; an empty queue becomes @p songs (loaded, not started).
    QCoro::Task<> appendToQueue(QList<Song> songs);
    /// Moves the song to come at @p from to @p to; false when either is not a position.
    bool moveUpcoming(int from, int to);
    /// Takes the song to come at @p position out of the queue.
    bool removeUpcoming(int position);
    /// Takes every song to come out of the queue; the current song stays.
    void clearUpcoming();
    /// Plays the song to come at @p position now.
    QCoro::Task<> playUpcoming(int position);
    /// Puts back a stored shuffle order and place in it (a restart); ignored unless it orders this queue.
    void restoreShuffleOrder(const QList<int>& order, int position);
    int shufflePosition() const { return _shufflePosition; }
    int currentIndex() const { return _currentIndex; }
    bool shuffleEnabled() const { return _shuffleEnabled; }
    TembroRepeatMode repeatMode() const { return _repeatMode; }
    int repeatModeIndex() const { return int(_repeatMode); }
    const QList<int>& shuffleOrder() const { return _shuffleOrder; }
    std::optional<int> audioSessionId() const { return _audioSessionId; }
    QString streamTitle() const { return _streamTitle; }

    /// Replaces the media item the media session shows (the player service's restored song).
    void publishRestoredMediaItem(const MediaItem& item) { publishMediaItem(item); }

    /// The audio engine, for position, duration and state, and for seeking.
    AudioEngine& player() { return *_player; }

    /// The candidate addresses of @p song, in the order they are tried.
    static QList<QUrl> _candidateUris(const Song& song);
    static MediaItem _mediaItemFor(const Song& song);
    /// The media item of @p song, with the length the engine reports once it has loaded the song (the
    /// scanner stores no length, so the engine is the only one who knows it).
    MediaItem _loadedMediaItemFor(const Song& song) const;
    static AudioSource _sourceFromUri(const QUrl& uri, const MediaItem& mediaItem);

    /// Tries to reconnect a live stream that broke off, the first after reconnectPause, each next one
    /// after twice the pause before.
    static constexpr int kReconnectAttempts = 3;
    Ms reconnectPause{1000};

    /// Seeds the shuffle generator (tests).
    void seedRandom(unsigned seed) { _random.seed(seed); }

Q_SIGNALS:
    void shuffleEnabledChanged();
    void repeatModeChanged();
    void streamTitleChanged();
    /// A play of this song was recorded (statistics and history count these).
    void playRecorded(Song song);
    /// A song could not be played: one the user asked for (a skip, an opened address), one that failed
    /// while playing, or a station that could not be reconnected.
    void songFailed(Song song, QString error);
    /// The current song's fields changed in place: its tags arrived.
    void currentSongUpdated();
    /// A live stream broke off while playing; the handler is reconnecting to it.
    void streamInterrupted(Song song);
    /// The stored shuffle and repeat modes have been read.
    void playbackModesRestored();
    /// The queue, its current song or the order of the songs to come changed.
    void queueChanged();
    /// Never emitted: the handler's timed waits listen for it (see _settle).
    void _settled();

protected:
    /// Makes sure a platform player that ignores a play request really plays; nothing to do here.
    virtual QCoro::Task<> _ensureActuallyPlaying(RequestTicket ticket) {
        Q_UNUSED(ticket);
        co_return;
    }

private:
    RemoteTransport* _remote = nullptr;
    /// Sends the effect settings to the native effects session through the effects channel.
    QCoro::Task<> _applyNativeEffects();
    /// Stops what the effects engine runs alongside playback (visualizer, native effects).
    QCoro::Task<> _stopEffects();
    /// The engine has an output session for the visualizer to listen to.
    void _startVisualizer(int sessionId);
    QCoro::Task<> _applyNativeFx();
    QCoro::Task<> _applyVolumeBoostInternal(double boost, std::optional<int> sessionId = std::nullopt);
    /// The effects session: the one reported, else the engine's current one.
    std::optional<int> _effectsSessionId() const;

    void _initListeners();
    /// Puts the tags that arrived on the queued songs and republishes the current one.
    void _onTagsArrived();
    void _restoreVolume();
    /// Keeps the desktop's volume (boost × user's gain) for the next start.
    void _storeVolume();
    /// The media item of @p song, showing the station's current title when one is on air.
    MediaItem _nowPlayingItem(const Song& song) const;
    void _broadcastState();
    void _recordPlay(const Song& song);
    /// The user starts the song loaded with PlayCount::whenPlayed: its play counts now.
    void _countPendingPlay();
    QCoro::Task<> _setSourceTryingFallbacks(Song song, Ms initialPosition = Ms(0));
    /// Plays song @p index of the queue; @p started receives the ticket of this request, if it made one.
    QCoro::Task<> _playIndex(int index, RequestTicket* started = nullptr);
    /// The user's skip: a song that cannot be played is reported through songFailed.
    QCoro::Task<> _playIndexReportingFailure(int index);
    QCoro::Task<> _activateAudioSession();
    static bool _isSameQueue(const QList<Song>& a, const QList<Song>& b);
    void _setCurrentIndex(int index);
    /// Lets the engine settle for @p duration.
    QCoro::Task<> _settle(Ms duration);

    // Playback modes and advance.
    QCoro::Task<> _restorePlaybackModes();
    void _persistPlaybackModes();
    void _applyNativeLoopMode();
    /// Tells the engine which local file follows the current one, so that it plays on without a gap;
    /// called whenever the queue, its modes or the current song change.
    void _queueGaplessNext();
    /// The engine went on to the file _queueGaplessNext gave it: that song is the current one now.
    void _onGaplessAdvance();
    void _buildShuffleOrder();
    void _syncShuffleOrder(bool sameQueue);
    void _reshuffleForNextPass();
    std::optional<int> _resolveNextIndex(bool automatic);
    std::optional<int> _resolvePreviousIndex();
    QCoro::Task<> _handleTrackCompleted();
    /// The next song after the current one ended (or failed, @p afterFailure: then never itself
    /// again), with up to three tries; without one, the engine rests at the start of the current song.
    QCoro::Task<> _advance(bool afterFailure);
    /// The engine failed while playing: a live stream reconnects, any other song is passed over.
    QCoro::Task<> _handlePlaybackFailure(QString error);
    /// Loads the station again after a growing pause, a few times, unless the user does something else.
    QCoro::Task<> _reconnectLiveStream(Song song, QString error);
    bool _isLiveSong(const Song& song) const;
    /// How one attempt of the automatic advance ended.
    enum class AdvanceAttempt { played, failed, superseded };
    QCoro::Task<AdvanceAttempt> _tryPlayIndex(int index);
    void _setShuffleFlag(bool enabled);
    /// Takes queue index @p index out (never the current song), keeping the shuffle order in step.
    void _removeQueueIndex(int index);
    /// Tells the media session and the views that the queue was edited.
    void _publishEditedQueue();
    /// The songs of @p songs that can be played, with the tags known now.
    static QList<Song> _playableWithTags(const QList<Song>& songs);
    void _setRepeatFlag(TembroRepeatMode mode);

    std::unique_ptr<AudioEngine> _player;
    std::optional<int> _audioSessionId;
    QList<Song> _queue;
    int _currentIndex = 0;
    bool _listenersReady = false;
    QList<double> _eqGains{0.0, 0.0, 0.0, 0.0, 0.0};
    double _volumeBoost = 1.0;
    double _rearCut = 0.0;
    bool _shuffleEnabled = false;
    TembroRepeatMode _repeatMode = TembroRepeatMode::off;
    std::mt19937 _random{std::random_device{}()};
    QList<int> _shuffleOrder;
    int _shufflePosition = 0;
    bool _isHandlingCompletion = false;
    /// The queue index of the file handed to the engine to follow without a gap.
    std::optional<int> _gaplessIndex;
    LatestRequest _playRequest;
    Lifetime _lifetime;

    QString _streamTitle;
    std::optional<int64_t> _lastIndexEventSongId;
    /// The loaded song whose play is counted when it starts playing (PlayCount::whenPlayed).
    std::optional<int64_t> _countWhenPlayed;
    /// TagService::arrivals() when the queue last took the tags.
    uint64_t _tagArrivalsSeen = 0;
    std::optional<ProcessingState> _lastProcessingState;
};
