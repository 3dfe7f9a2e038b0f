// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/audio_handler.h"

#include "services/episode_downloads.h"
#include "services/episode_resume_store.h"
#include "services/history_service.h"
#include "services/local_music_service.h"
#include "services/loudness_service.h"
#include "services/tag_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace {

/// A request the handler's current state cannot serve (no address, every address failed).
class AudioStateError : public std::runtime_error {
public:
    explicit AudioStateError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

/// A duration as hours:minutes:seconds.microseconds, the form the load log lines use.
QString durationText(std::optional<std::chrono::milliseconds> d) {
    if (!d)
        return QStringLiteral("null");
    const qint64 ms = d->count();
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms % 1000) * 1000, 6, 10, QLatin1Char('0'));
}

/// A file URI for a local path. Windows paths (drive letter or UNC, backslashes) keep their Windows
/// form, so a library made on Windows still yields the same addresses; every other path is a file
/// here, with "#", "%", "?" and spaces escaped.
QUrl fileUriForPath(QString path) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (drive.match(path).hasMatch()) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QUrl::fromLocalFile(QLatin1Char('/') + path);
    }
    if (path.startsWith(QLatin1String("\\\\"))) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QUrl::fromLocalFile(path);
    }
    if (!path.startsWith(QLatin1Char('/')))
        path = QFileInfo(path).absoluteFilePath();
    // The exact bytes of the name, also where they are not UTF-8.
    return QUrl::fromEncoded(native_path::fileUri(path));
}

/// The local path a file URI names, byte for byte.
QString localPathOf(const QUrl& uri) {
    if (!uri.host().isEmpty())
        return uri.toLocalFile(); // a Windows share
    return native_path::decode(QByteArray::fromPercentEncoding(uri.path(QUrl::FullyEncoded).toLatin1()));
}

/// The user's volume, 0 … 1.

AudioServiceRepeatMode serviceRepeatMode(TembroRepeatMode mode) {
    switch (mode) {
    case TembroRepeatMode::all:
        return AudioServiceRepeatMode::all;
    case TembroRepeatMode::one:
        return AudioServiceRepeatMode::one;
    case TembroRepeatMode::off:
        break;
    }
    return AudioServiceRepeatMode::none;
}

} // namespace

KorvaneAudioHandler::KorvaneAudioHandler(QObject* parent) : BaseAudioHandler(parent) {
    _player = std::make_unique<AudioEngine>();
    _initListeners();
    _restoreVolume();
    connect(&TagService::instance(), &TagService::tagsChanged, this, &KorvaneAudioHandler::_onTagsArrived);
    // The song playing now was just measured: its level changes at once.
    connect(&LoudnessService::instance(), &LoudnessService::measured, this, [this](const QString& path) {
        if (_player->uri().isLocalFile() && _player->uri().toLocalFile() == path)
            applyReplayGain();
    });
    fireAndForget(_restorePlaybackModes(), QStringLiteral("restore playback modes failed: "));
}

void KorvaneAudioHandler::_onTagsArrived() {
    // The queue is where every view, the lyrics lookup and the media session read the current song
    // from: tags read after a song was queued are put on it here, once.
    TagService& tags = TagService::instance();
    const std::optional<Song> before = currentSongOrNull();
    tags.applyArrivedSince(_queue, _tagArrivalsSeen);
    _tagArrivalsSeen = tags.arrivals();
    const std::optional<Song> now = currentSongOrNull();
    if (!now || !mediaItem() || now->sourceKind != SongSourceKind::local)
        return;
    // Only files carry tags; fields the tags do not touch (the restored item's album, for one) stay as
    // they were published.
    if (mediaItem()->id == QString::number(now->id)) {
        const MediaItem tagged = _mediaItemFor(*now);
        MediaItem item = *mediaItem();
        item.title = tagged.title;
        item.artist = tagged.artist;
        if (tagged.duration)
            item.duration = tagged.duration;
        if (tagged.artUri)
            item.artUri = tagged.artUri;
        if (before && before->album != now->album)
            item.album = tagged.album;
        publishMediaItem(item);
    }
    if (before && before->toJson() != now->toJson())
        Q_EMIT currentSongUpdated();
    Q_EMIT queueChanged();
}

/// The desktop's volume split into the boost (0.5 … 2.0) and the user's own gain (0 … 1).
static std::pair<double, double> splitVolume(double volume) {
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 2.0) : 1.0;
    if (volume >= 0.5)
        return {volume, 1.0};
    return {0.5, volume / 0.5};
}

void KorvaneAudioHandler::_restoreVolume() {
    try {
        if (const auto stored = Platform::instance().preferences().getDouble(pref_keys::playerVolume)) {
            const auto [boost, user] = splitVolume(*stored);
            _volumeBoost = boost;
            _player->setUserVolume(user);
            // A boost above 1.0 needs the effects session; play() sends it once there is one.
            _player->setVolume(boostEngineVolume());
        }
    } catch (...) {
        debugLog(QStringLiteral("restore volume failed: ") + errorText(std::current_exception()));
    }
}

void KorvaneAudioHandler::_storeVolume() {
    try {
        // Unsaved, the volume still holds for this run; only the next start begins at the default.
        (void)Platform::instance().preferences().setDouble(pref_keys::playerVolume, volume());
    } catch (...) {
        // The volume still changes now; it is only not remembered.
    }
}

KorvaneAudioHandler::~KorvaneAudioHandler() {
    // The engine's signals must not reach a half-destroyed handler.
    disconnect(_player.get(), nullptr, this, nullptr);
}

void KorvaneAudioHandler::_initListeners() {
    if (_listenersReady)
        return;
    _listenersReady = true;
    AudioEngine* engine = _player.get();

    // 0. The engine went on to the next song by itself, without a gap: it is the current one before
    // the index notice below tells everyone else.
    connect(engine, &AudioEngine::advancedToNext, this, [this](const QUrl&) { _onGaplessAdvance(); });
    // 1. Current index: the engine has loaded a source of the current song.
    connect(engine, &AudioEngine::currentIndexChanged, this, [this](int) {
        if (_currentIndex < 0 || _currentIndex >= _queue.size())
            return;
        const Song& song = _queue[_currentIndex];
        if (_lastIndexEventSongId != song.id) {
            _lastIndexEventSongId = song.id;
            _recordPlay(song);
        }
        publishMediaItem(_nowPlayingItem(song));
    });
    // The length of the loaded song, as soon as the engine knows it and whenever it learns better.
    connect(engine, &AudioEngine::durationChanged, this, [this](qint64) {
        if (const auto song = currentSongOrNull())
            publishMediaItem(_nowPlayingItem(*song));
    });
    // 2. The output session, which the effects engine attaches to.
    connect(engine, &AudioEngine::audioSessionIdChanged, this, [this](int id) {
        _audioSessionId = id;
        if (id > 0)
            _startVisualizer(id);
        if (id > 0 && _player->playing())
            fireAndForget(_applyNativeEffects(), QStringLiteral("Native effects error: "));
    });
    // 3–5. Every change the engine reports is published.
    connect(engine, &AudioEngine::playerStateChanged, this, [this] { _broadcastState(); });
    connect(engine, &AudioEngine::playbackEvent, this, [this] { _broadcastState(); });
    connect(engine, &AudioEngine::positionChanged, this, [this] { _broadcastState(); });
    // 6. The end of a song, once per arrival at the completed state.
    connect(engine, &AudioEngine::processingStateChanged, this, [this](ProcessingState state) {
        if (_lastProcessingState == state)
            return;
        _lastProcessingState = state;
        if (state == ProcessingState::completed)
            fireAndForget(_handleTrackCompleted(), QStringLiteral("auto-advance failed: "));
    });

    // A radio station's on-air title: shown by the views, and as the media session's title with the
    // station as album. Other songs keep their own title.
    connect(engine, &AudioEngine::streamTitleChanged, this, [this](const QString& title) {
        const std::optional<Song> song = currentSongOrNull();
        const QString shown = song && song->sourceKind == SongSourceKind::radio ? title : QString();
        if (shown == _streamTitle)
            return;
        _streamTitle = shown;
        Q_EMIT streamTitleChanged();
        if (song)
            publishMediaItem(_nowPlayingItem(*song));
    });
    // A failure while playing (a stream that stalls or breaks off, a file corrupt past its start).
    connect(engine, &AudioEngine::errorOccurred, this, [this](const QString& error) {
        fireAndForget(_handlePlaybackFailure(error), QStringLiteral("auto-advance failed: "));
    });
    connect(engine, &AudioEngine::seekCompleted, this, &BaseAudioHandler::seeked);
    connect(engine, &AudioEngine::userVolumeChanged, this, &BaseAudioHandler::volumeChanged);
}

MediaItem KorvaneAudioHandler::_nowPlayingItem(const Song& song) const {
    MediaItem item = _loadedMediaItemFor(song);
    if (!_streamTitle.isEmpty() && song.sourceKind == SongSourceKind::radio) {
        item.album = song.title;
        item.title = _streamTitle;
    }
    return item;
}

MediaItem KorvaneAudioHandler::_mediaItemFor(const Song& queued) {
    // Tags read after the song was queued are shown as soon as they arrive.
    const Song song = TagService::instance().applied(queued);
    MediaItem item;
    item.id = QString::number(song.id);
    item.title = song.title;
    item.album = song.displayAlbum();
    item.artist = song.displayArtist() + QStringLiteral(" • Tembro Player");
    if (song.duration >= 1)
        item.duration = Ms(song.duration);
    if (song.artworkUrl) {
        const QString art = song.artworkUrl->trimmed();
        if (!art.isEmpty()) {
            const QUrl url(art, QUrl::StrictMode);
            if (url.isValid())
                item.artUri = url;
        }
    } else if (song.sourceKind == SongSourceKind::local) {
        if (const auto cover = TagService::instance().coverFile(song.id, TagService::largeCover))
            item.artUri = QUrl::fromLocalFile(*cover);
    }
    item.playable = true;
    return item;
}

MediaItem KorvaneAudioHandler::_loadedMediaItemFor(const Song& song) const {
    MediaItem item = _mediaItemFor(song);
    // A load forgets the previous length before it starts, so a length known outside idle is this song's.
    if (_player->processingState() != ProcessingState::idle && _player->duration())
        item.duration = *_player->duration();
    // A live stream has no length, whatever its record or its header says.
    if (_player->isLive() || song.sourceKind == SongSourceKind::radio)
        item.duration.reset();
    return item;
}

void KorvaneAudioHandler::_broadcastState() {
    PlaybackState state = playbackState();
    const bool remote = remoteTakesTransport();
    const bool playing = remote ? _remote->remotePlaying() : _player->playing();
    state.processingState = remote ? ProcessingState::ready : _player->processingState();
    state.controls = {{MediaAction::skipToPrevious, QStringLiteral("Previous")},
                      playing ? MediaControl{MediaAction::pause, QStringLiteral("Pause")}
                              : MediaControl{MediaAction::play, QStringLiteral("Play")},
                      {MediaAction::skipToNext, QStringLiteral("Next")},
                      {MediaAction::stop, QStringLiteral("Stop")}};
    state.systemActions = {MediaAction::seek, MediaAction::seekForward, MediaAction::seekBackward};
    state.androidCompactActionIndices = {0, 1, 2};
    state.playing = playing;
    state.updatePosition = _player->position();
    state.bufferedPosition = _player->bufferedPosition();
    state.speed = _player->speed();
    state.queueIndex = _currentIndex;
    state.repeatMode = serviceRepeatMode(_repeatMode);
    state.shuffleMode = _shuffleEnabled ? AudioServiceShuffleMode::all : AudioServiceShuffleMode::none;
    publishPlaybackState(state);
}

void KorvaneAudioHandler::_recordPlay(const Song& song) {
    // The history keeps local songs only; listening statistics count every kind of play and follow
    // playRecorded. Neither is waited for.
    if (song.sourceKind == SongSourceKind::local)
        fireAndForget(HistoryService::instance().recordPlay(song.id), QStringLiteral("History error: "));
    Q_EMIT playRecorded(song);
}

std::optional<Song> KorvaneAudioHandler::currentSongOrNull() const {
    if (_queue.isEmpty())
        return std::nullopt;
    if (_currentIndex < 0 || _currentIndex >= _queue.size())
        return _queue.first();
    return _queue[_currentIndex];
}

void KorvaneAudioHandler::_setCurrentIndex(int index) {
    _currentIndex = _queue.isEmpty() ? 0 : std::clamp(index, 0, int(_queue.size()) - 1);
}

bool KorvaneAudioHandler::_isSameQueue(const QList<Song>& a, const QList<Song>& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id)
            return false;
    return true;
}

// ---- Sources ----

QList<QUrl> KorvaneAudioHandler::_candidateUris(const Song& song) {
    QList<QUrl> out;
    QSet<QString> seen;
    for (const QString& input : {song.uri.value_or(QString()), song.data}) {
        const QString text = input.trimmed();
        if (text.isEmpty())
            continue;
        QUrl uri;
        if (text.startsWith(QLatin1String("content://")) || text.startsWith(QLatin1String("file://")) ||
            text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
            uri = QUrl(text);
        else
            uri = fileUriForPath(text);
        if (!uri.isValid() || uri.isEmpty())
            continue;
        const QString key = uri.toString(QUrl::FullyEncoded);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << uri;
    }
    return out;
}

AudioSource KorvaneAudioHandler::_sourceFromUri(const QUrl& uri, const MediaItem& mediaItem) {
    const QString scheme = uri.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const AppSettings& settings = AppSettings::instance();
        return {uri,
                {{"User-Agent", settings.value(QStringLiteral("stream_user_agent")).toUtf8()},
                 {"Accept", settings.value(QStringLiteral("stream_accept")).toUtf8()}},
                mediaItem};
    }
    if (!scheme.isEmpty() && scheme != QLatin1String("file"))
        return {uri, {}, mediaItem};
    const QString path = scheme.isEmpty() ? uri.path() : localPathOf(uri);
    return {fileUriForPath(path), {}, mediaItem};
}

QCoro::Task<> KorvaneAudioHandler::_setSourceTryingFallbacks(Song song, Ms initialPosition) {
    // The engine reports its current index from inside this load; the load's caller records the play
    // itself, so the index listener must take the song as recorded already or it counts it twice.
    _lastIndexEventSongId = song.id;
    const MediaItem item = _mediaItemFor(song);
    // An episode is a file on the web: it starts where the listener left it and pauses in place.
    const bool episode = song.sourceKind == SongSourceKind::podcast;
    if (episode && initialPosition <= Ms(0))
        initialPosition = EpisodeResumeStore::instance().positionFor(song.id).value_or(Ms(0));
    QList<QUrl> candidates = _candidateUris(song);
    // A downloaded episode plays from disk; the song keeps its web address for everything else.
    if (episode)
        if (const std::optional<QString> local = EpisodeDownloads::instance().localFileFor(song))
            candidates.prepend(fileUriForPath(*local));
    if (candidates.isEmpty())
        throw AudioStateError(QStringLiteral("No URI candidates for ") + song.title);

    QString lastError;
    for (const QUrl& uri : candidates) {
        const QString text = uri.toString(QUrl::FullyEncoded);
        debugLog(QStringLiteral("Trying audio source: ") + text);
        const AudioSource source = _sourceFromUri(uri, item);
        bool loaded = false;
        try {
            co_await _player->load(source.uri, source.headers, initialPosition, episode);
            loaded = true;
        } catch (const AudioLoadInterrupted&) {
            // A newer request owns the engine now; trying our other addresses would take it back.
            throw;
        } catch (...) {
            lastError = errorText(std::current_exception());
        }
        if (loaded) {
            debugLog(QStringLiteral("Loaded OK: ") + text + QStringLiteral(" (state=") +
                     processingStateName(_player->processingState()) + QStringLiteral(", dur=") +
                     durationText(_player->duration()) + QStringLiteral(")"));
            co_return;
        }
        debugLog(QStringLiteral("Source failed (") + text + QStringLiteral("): ") + lastError);
    }
    throw AudioStateError(QStringLiteral("All sources failed for ") + song.title + QStringLiteral(": ") +
                          lastError);
}

// ---- Queue ----

QCoro::Task<> KorvaneAudioHandler::setQueue(QList<Song> songs, int initialIndex,
                                            std::optional<Ms> initialPosition, PlayCount count) {
    _countWhenPlayed.reset();
    QList<Song> playable;
    for (const Song& s : songs)
        if (s.hasPlayableSource())
            playable << s;

    // The tags known now go on the queued songs; tags read later reach them as they arrive
    // (_onTagsArrived).
    TagService& tags = TagService::instance();
    tags.apply(playable);
    _tagArrivalsSeen = tags.arrivals();

    if (playable.isEmpty()) {
        _queue.clear();
        _currentIndex = 0;
        publishQueue({});
        publishMediaItem(std::nullopt);
        try {
            _player->stop();
        } catch (...) {
            // Nothing is left to play, whatever the engine made of the stop.
        }
        _broadcastState();
        Q_EMIT queueChanged();
        co_return;
    }

    int start = std::clamp(initialIndex, 0, int(playable.size()) - 1);
    if (initialIndex >= 0 && initialIndex < songs.size()) {
        const int64_t wanted = songs[initialIndex].id;
        for (int i = 0; i < playable.size(); ++i) {
            if (playable[i].id == wanted) {
                start = i;
                break;
            }
        }
    }

    const bool same = _isSameQueue(_queue, playable);
    _queue = playable;
    _currentIndex = start;
    _syncShuffleOrder(same);

    QList<MediaItem> items;
    for (const Song& s : playable)
        items << _mediaItemFor(s);
    publishQueue(items);
    publishMediaItem(items[start]);
    _broadcastState();
    Q_EMIT queueChanged();

    const Song song = playable[start];
    std::exception_ptr failure;
    try {
        co_await _setSourceTryingFallbacks(song, initialPosition.value_or(Ms(0)));
        _player->setVolume(boostEngineVolume());
        _applyNativeLoopMode();
        if (count == PlayCount::now)
            _recordPlay(song);
        else if (count == PlayCount::whenPlayed)
            _countWhenPlayed = song.id;
        _broadcastState();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // One line: the error says which sources failed and why; a stack of a stripped build says nothing.
        debugLog(QStringLiteral("setQueue load failed: ") + errorText(failure));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> KorvaneAudioHandler::playQueue(QList<Song> songs, int index) {
    const RequestTicket ticket = _playRequest.next();
    try {
        co_await setQueue(std::move(songs), index);
        if (!ticket)
            co_return;
        co_await play();
        if (!ticket)
            co_return;
        co_await _ensureActuallyPlaying(ticket);
    } catch (...) {
        if (ticket)
            throw;
    }
}

QCoro::Task<> KorvaneAudioHandler::playSong(Song song) {
    QList<Song> one{song};
    co_await setQueue(std::move(one), 0);
    co_await play();
}

std::optional<Song> KorvaneAudioHandler::_songForUri(const QUrl& uri) {
    const QString scheme = uri.scheme().toLower();
    if (scheme == QLatin1String("file") && uri.isLocalFile())
        return LocalMusicService::_songFromFile(localPathOf(uri));
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !uri.host().isEmpty()) {
        // An address from the desktop is played as a live stream, named after its last path part.
        const QString address = uri.toString(QUrl::FullyEncoded);
        QString title = uri.fileName();
        if (title.isEmpty())
            title = uri.host();
        return Song{.id = Song::remoteIdFor(QStringLiteral("radio:") + address),
                    .title = title,
                    .artist = uri.host(),
                    .data = address,
                    .uri = address,
                    .sourceKind = SongSourceKind::radio};
    }
    return std::nullopt;
}

QCoro::Task<> KorvaneAudioHandler::openUri(QUrl uri) {
    const std::optional<Song> song = _songForUri(uri);
    if (!song) {
        debugLog(QStringLiteral("OpenUri failed: cannot open ") + uri.toString());
        co_return;
    }
    // No scan has seen a file given from outside: its tags are read now, and reach it when they arrive.
    TagService::instance().requestTags({*song});
    std::exception_ptr failure;
    bool interrupted = false;
    try {
        co_await playSong(*song);
    } catch (const AudioLoadInterrupted&) {
        interrupted = true; // the user asked for something else meanwhile
    } catch (...) {
        failure = std::current_exception();
    }
    if (interrupted || !failure)
        co_return;
    Q_EMIT songFailed(*song, errorText(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<> KorvaneAudioHandler::_playIndex(int index, RequestTicket* started) {
    if (_queue.isEmpty())
        co_return;
    _setCurrentIndex(index);
    if (_shuffleEnabled && _shuffleOrder.size() == _queue.size()) {
        const int pos = _shuffleOrder.indexOf(_currentIndex);
        if (pos >= 0)
            _shufflePosition = pos;
    }
    const RequestTicket ticket = _playRequest.next();
    if (started)
        *started = ticket;
    _countWhenPlayed.reset();
    const Song song = _queue[_currentIndex];
    publishMediaItem(_mediaItemFor(song));
    _broadcastState();
    Q_EMIT queueChanged();
    if (remoteTakesTransport()) {
        // It plays on the remote side, which follows the new song: nothing is heard here, and the
        // engine lets go of the old one so that playing here later starts the current song.
        _player->stop();
        _recordPlay(song);
        _broadcastState();
        co_return;
    }

    co_await _setSourceTryingFallbacks(song);
    // A newer request (the user's new queue, another skip) owns the engine now: leave it alone.
    if (!ticket)
        co_return;
    _player->setVolume(boostEngineVolume());
    _applyNativeLoopMode();
    _recordPlay(song);

    co_await play();
    if (!ticket)
        co_return;
    _broadcastState();
    co_await _ensureActuallyPlaying(ticket);
}

// ---- Transport ----

QCoro::Task<> KorvaneAudioHandler::_activateAudioSession() {
    try {
        AudioSession& session = Platform::instance().audioSession();
        co_await session.obtain();
        co_await session.configure(AudioSessionConfiguration{});
        co_await session.setActive(true);
    } catch (...) {
        debugLog(QStringLiteral("AudioSession activate error: ") + errorText(std::current_exception()));
    }
}

void KorvaneAudioHandler::setRemoteTransport(RemoteTransport* remote) {
    if (_remote == remote)
        return;
    _remote = remote;
    _broadcastState();
}

QCoro::Task<> KorvaneAudioHandler::play() {
    if (remoteTakesTransport()) {
        _remote->remotePlay();
        co_return;
    }
    co_await _activateAudioSession();

    std::exception_ptr failure;
    try {
        if (_player->volume() < 0.05)
            _player->setVolume(boostEngineVolume());
        if (_player->processingState() == ProcessingState::idle && !_queue.isEmpty())
            co_await _setSourceTryingFallbacks(*currentSongOrNull(), Ms(0));
        _player->play();
        _countPendingPlay();
        _broadcastState();
        co_await _settle(Ms(250));
        if (_player->playing())
            co_await _applyNativeEffects();
    } catch (const AudioLoadInterrupted&) {
        // Another request took the engine over; retrying would undo it.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;

    debugLog(QStringLiteral("play() error: ") + errorText(failure));
    if (_queue.isEmpty())
        std::rethrow_exception(failure);
    co_await _setSourceTryingFallbacks(*currentSongOrNull(), Ms(0));
    _player->setVolume(boostEngineVolume());
    _player->play();
    _countPendingPlay();
    _broadcastState();
    co_await _settle(Ms(250));
    if (_player->playing())
        co_await _applyNativeEffects();
}

void KorvaneAudioHandler::_countPendingPlay() {
    const std::optional<Song> song = currentSongOrNull();
    if (_countWhenPlayed && song && song->id == *_countWhenPlayed)
        _recordPlay(*song);
    _countWhenPlayed.reset();
}

QCoro::Task<> KorvaneAudioHandler::_settle(Ms duration) {
    // Waiting on one of our own signals ties the wait to this object: a handler destroyed meanwhile
    // (tests make many) never resumes the waiting operation instead of resuming into freed memory.
    co_await qCoro(this, &KorvaneAudioHandler::_settled, duration);
}

QCoro::Task<> KorvaneAudioHandler::pause() {
    if (remoteTakesTransport()) {
        _remote->remotePause();
        co_return;
    }
    co_await pauseHere();
}

QCoro::Task<> KorvaneAudioHandler::pauseHere() {
    _playRequest.supersede(); // a reconnect or an advance under way gives way to the user's pause
    _player->pause();
    _broadcastState();
    co_return;
}

QCoro::Task<> KorvaneAudioHandler::stop() {
    _playRequest.supersede();
    co_await _stopEffects();
    _player->stop();
    _broadcastState();
}

QCoro::Task<> KorvaneAudioHandler::seek(Ms position) {
    co_await _player->seek(position);
    _broadcastState();
}

void KorvaneAudioHandler::setVolume(double volume) {
    if (!std::isfinite(volume))
        return;
    const auto [boost, user] = splitVolume(volume);
    const bool boostChanged = boost != _volumeBoost;
    _volumeBoost = boost;
    _player->setUserVolume(user); // announces a change of the user's gain itself
    fireAndForget(_applyVolumeBoostInternal(boost), QStringLiteral("volume boost error: "));
    if (boostChanged)
        Q_EMIT volumeChanged();
    _storeVolume();
}

QCoro::Task<> KorvaneAudioHandler::setSpeed(double speed) {
    co_await _player->setSpeed(speed);
    _broadcastState();
}
