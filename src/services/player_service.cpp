// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/player_service.h"

#include "audio/audio_engine.h"
#include "models/json.h"
#include "platform/async.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/web_address.h"
#include "services/episode_resume_store.h"
#include "services/local_music_service.h"
#include "services/localization.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>

namespace {

/// The stored record of the last played song, when it is a local file that still exists, or a
/// station or an episode at a web address.
std::optional<Song> storedLocalSong(PreferencesStore& prefs, int64_t id) {
    const std::optional<QString> text = prefs.getString(pref_keys::lastSongRecord);
    if (!text)
        return std::nullopt;
    try {
        Song song = Song::fromMap(json_util::parse(*text));
        if (song.id != id)
            return std::nullopt;
        if (song.sourceKind != SongSourceKind::local) {
            // The record is ours, but a web address is all a station or an episode may come back as.
            if (!web_address::checked(song.playbackUri()))
                return std::nullopt;
            return song;
        }
        struct stat st {};
        const QByteArray path = native_path::encode(song.data);
        if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return song;
    } catch (...) {
        return std::nullopt; // an unreadable record restores nothing, like a missing one
    }
}

} // namespace

PlayerService& PlayerService::instance() {
    static PlayerService* s = new PlayerService();
    return *s;
}

PlayerService::PlayerService() : _lastPositionSave(QDateTime::currentDateTimeUtc()) {}

AudioEngine* PlayerService::player() const {
    return _audioHandler ? &_audioHandler->player() : nullptr;
}

std::optional<Song> PlayerService::currentSong() const {
    if (!_isAttached || !_audioHandler)
        return std::nullopt;
    return _audioHandler->currentSongOrNull();
}

bool PlayerService::shuffleEnabled() const {
    return _audioHandler && _audioHandler->shuffleEnabled();
}

TembroRepeatMode PlayerService::repeatMode() const {
    return _audioHandler ? _audioHandler->repeatMode() : TembroRepeatMode::off;
}

bool PlayerService::playing() const {
    return _audioHandler && _audioHandler->player().playing();
}

QString PlayerService::streamTitle() const {
    return _audioHandler ? _audioHandler->streamTitle() : QString();
}

std::chrono::milliseconds PlayerService::position() const {
    return _audioHandler ? _audioHandler->player().position() : std::chrono::milliseconds(0);
}

std::optional<std::chrono::milliseconds> PlayerService::duration() const {
    if (!_audioHandler)
        return std::nullopt;
    return _audioHandler->player().duration();
}

QMetaObject::Connection PlayerService::currentSongStream(QObject* context,
                                                         std::function<void(std::optional<Song>)> listener) {
    listener(currentSong());
    if (!_isAttached)
        return {};
    return connect(this, &PlayerService::currentSongChanged, context,
                   [this, listener = std::move(listener)]() { listener(currentSong()); });
}

QCoro::Task<> PlayerService::attachHandler(KorvaneAudioHandler* handler) {
    if (_audioHandler || _isAttached)
        throw std::logic_error("PlayerService already has an audio handler");
    if (!handler)
        throw std::invalid_argument("no audio handler to attach");
    _audioHandler = handler;
    _isAttached = true;

    AudioEngine& engine = handler->player();
    connect(&engine, &AudioEngine::currentIndexChanged, this, [this](int) {
        _saveCurrentState();
        Q_EMIT currentSongChanged();
        Q_EMIT changed();
    });
    connect(&engine, &AudioEngine::playerStateChanged, this,
            [this](bool, ProcessingState) { _saveCurrentState(); });
    connect(&engine, &AudioEngine::playerStateChanged, this, [this](bool playing, ProcessingState state) {
        if (state == ProcessingState::ready)
            _setPlaybackError(QString()); // a song plays again
        Q_EMIT playerStateChanged(playing);
    });
    connect(handler, &KorvaneAudioHandler::songFailed, this, [this](const Song& song, const QString&) {
        const QString message = Localization::instance().tr(QStringLiteral("error_could_not_play"),
                                                            {{QStringLiteral("title"), song.title}});
        _setPlaybackError(message);
        Q_EMIT playbackFailed(message);
    });
    connect(handler, &KorvaneAudioHandler::streamInterrupted, this, [this](const Song& song) {
        const QString message = Localization::instance().tr(QStringLiteral("stream_reconnecting"),
                                                            {{QStringLiteral("title"), song.title}});
        _setPlaybackError(message);
        Q_EMIT playbackFailed(message);
    });
    connect(&engine, &AudioEngine::positionChanged, this, &PlayerService::positionChanged);
    connect(&engine, &AudioEngine::durationChanged, this, &PlayerService::durationChanged);
    connect(&engine, &AudioEngine::seekCompleted, this, &PlayerService::seekCompleted);
    // The handler publishes its modes; screens bound to this facade follow them.
    connect(handler, &KorvaneAudioHandler::shuffleEnabledChanged, this, &PlayerService::changed);
    connect(handler, &KorvaneAudioHandler::repeatModeChanged, this, &PlayerService::changed);
    connect(handler, &BaseAudioHandler::mediaItemChanged, this, &PlayerService::currentSongChanged);
    connect(handler, &KorvaneAudioHandler::currentSongUpdated, this, &PlayerService::currentSongChanged);
    connect(handler, &KorvaneAudioHandler::streamTitleChanged, this, &PlayerService::streamTitleChanged);
    if (_positionSubscription)
        disconnect(_positionSubscription);
    _positionSubscription =
        connect(&engine, &AudioEngine::positionChanged, this, [this](qint64) { _savePositionThrottled(); });
    // Quitting between two throttled saves would otherwise lose up to a second of position.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &PlayerService::_saveCurrentState, Qt::UniqueConnection);
    connect(handler, &KorvaneAudioHandler::queueChanged, this, &PlayerService::_scheduleQueueSave);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &PlayerService::_saveQueue,
            Qt::UniqueConnection);
    Q_EMIT changed();
    co_return;
}

void PlayerService::_setPlaybackError(const QString& message) {
    if (message == _playbackError)
        return;
    _playbackError = message;
    Q_EMIT playbackErrorChanged();
}

void PlayerService::_savePositionThrottled() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (_lastPositionSave.msecsTo(now) < 1000)
        return;
    _lastPositionSave = now;
    _saveCurrentState();
}

// Synchronous store: each save writes a consistent pair, and the last save wins.
void PlayerService::_saveCurrentState() {
    if (!_isAttached || !_audioHandler)
        return;
    try {
        const std::optional<Song> song = currentSong();
        if (!song)
            return;
        PreferencesStore& prefs = Platform::instance().preferences();
        // The record only changes with the song, so the position saves stay one light write.
        if (_storedRecordId != song->id &&
            prefs.setString(pref_keys::lastSongRecord, json_util::dumpQ(song->toJson())))
            _storedRecordId = song->id;
        // One light write on the UI thread, about once a second while playing: a killed process keeps
        // the last save, only a power cut may lose it. A refused save is made good by the next one.
        const AudioEngine& engine = _audioHandler->player();
        (void)prefs.setMany({{pref_keys::lastSongId, PrefValue(int64_t(song->id))},
                             {pref_keys::lastPosition, PrefValue(int64_t(engine.position().count()))}},
                            PreferencesStore::Durability::light);
        // Episodes remember their own place too; nothing else is recorded there.
        if (song->sourceKind == SongSourceKind::podcast &&
            engine.processingState() != ProcessingState::loading &&
            engine.processingState() != ProcessingState::idle)
            EpisodeResumeStore::instance().record(*song, engine.position(), engine.duration());
    } catch (...) {
        // A failed save never reaches the user.
    }
}

void PlayerService::_scheduleQueueSave() {
    if (_queueSavePending)
        return;
    _queueSavePending = true;
    QTimer::singleShot(0, this, [this] {
        _queueSavePending = false;
        _saveQueue();
    });
}

void PlayerService::_saveQueue() {
    if (!_isAttached || !_audioHandler)
        return;
    const QList<Song>& queue = _audioHandler->songQueue();
    if (queue.isEmpty())
        return;
    try {
        OrderedJson songs = OrderedJson::array();
        for (const Song& song : queue) {
            if (song.sourceKind == SongSourceKind::local)
                songs.push_back(song.id);
            else
                songs.push_back(song.toJson());
        }
        OrderedJson record = OrderedJson::object();
        record["songs"] = std::move(songs);
        record["index"] = _audioHandler->currentIndex();
        if (_audioHandler->shuffleEnabled() && _audioHandler->shuffleOrder().size() == queue.size()) {
            OrderedJson order = OrderedJson::array();
            for (int i : _audioHandler->shuffleOrder())
                order.push_back(i);
            record["shuffle"] = std::move(order);
            record["shufflePosition"] = _audioHandler->shufflePosition();
        }
        (void)Platform::instance().preferences().setString(pref_keys::playerQueue, json_util::dumpQ(record));
    } catch (...) {
        // A queue that cannot be stored comes back as the library around the last song.
    }
}

std::optional<PlayerService::StoredQueue>
PlayerService::_storedQueue(const QString& text, const QList<Song>& library, int64_t songId) {
    try {
        const OrderedJson record = json_util::parse(text);
        if (!record.is_object() || !record.contains("songs") || !record["songs"].is_array())
            return std::nullopt;
        QHash<int64_t, qsizetype> byId;
        byId.reserve(library.size());
        for (qsizetype i = 0; i < library.size(); ++i)
            byId.insert(library[i].id, i);
        const int storedIndex = record.value("index", 0);
        StoredQueue out;
        // Where each stored place went; -1 for a song left out.
        QList<int> placeOf;
        int index = -1;
        const OrderedJson& songs = record["songs"];
        for (std::size_t i = 0; i < songs.size(); ++i) {
            const OrderedJson& entry = songs[i];
            std::optional<Song> song;
            if (entry.is_number_integer()) {
                const auto at = byId.constFind(entry.get<int64_t>());
                if (at != byId.constEnd())
                    song = library[*at];
            } else if (entry.is_object()) {
                Song remote = Song::fromMap(entry);
                if (remote.sourceKind != SongSourceKind::local)
                    song = std::move(remote);
            }
            if (!song) {
                placeOf.append(-1);
                continue;
            }
            if (int(i) == storedIndex && song->id == songId)
                index = int(out.songs.size());
            placeOf.append(int(out.songs.size()));
            out.songs.append(*song);
        }
        if (index < 0)
            return std::nullopt; // the stored queue is not the last song's
        out.index = index;
        if (record.contains("shuffle") && record["shuffle"].is_array()) {
            for (const OrderedJson& place : record["shuffle"]) {
                if (!place.is_number_integer())
                    return out;
                const int64_t p = place.get<int64_t>();
                if (p < 0 || p >= placeOf.size())
                    return out;
                if (placeOf[p] >= 0)
                    out.shuffleOrder.append(placeOf[p]);
            }
            const int stored = record.value("shufflePosition", 0);
            out.shufflePosition = int(out.shuffleOrder.indexOf(index));
            Q_UNUSED(stored);
        }
        return out;
    } catch (...) {
        return std::nullopt; // unreadable: the library around the last song, as before
    }
}

QCoro::Task<> PlayerService::playSong(Song song) {
    try {
        co_await _audioHandler->playSong(std::move(song));
    } catch (...) {
        debugLog(QStringLiteral("playSong failed: ") + errorText(std::current_exception()));
        _saveCurrentState();
        Q_EMIT changed();
        throw;
    }
    _saveCurrentState();
    Q_EMIT changed();
}

QCoro::Task<> PlayerService::playQueue(QList<Song> songs, int index) {
    try {
        co_await _audioHandler->playQueue(std::move(songs), index);
    } catch (...) {
        debugLog(QStringLiteral("playQueue failed: ") + errorText(std::current_exception()));
        _saveCurrentState();
        Q_EMIT changed();
        throw;
    }
    _saveCurrentState();
    Q_EMIT changed();
}

namespace {

/// Runs a transport command that only logs its failure; state is saved and listeners told either way.
template <typename F>
QCoro::Task<> loggedCommand(PlayerService& s, const QString& prefix, F command, bool save) {
    try {
        co_await command();
    } catch (...) {
        debugLog(prefix + errorText(std::current_exception()));
    }
    if (save)
        s._saveCurrentState();
    Q_EMIT s.changed();
}

} // namespace

QCoro::Task<> PlayerService::next() {
    co_await loggedCommand(
        *this, QStringLiteral("next failed: "), [this] { return _audioHandler->skipToNext(); }, true);
}

QCoro::Task<> PlayerService::previous() {
    co_await loggedCommand(
        *this, QStringLiteral("previous failed: "), [this] { return _audioHandler->skipToPrevious(); }, true);
}

QCoro::Task<> PlayerService::togglePlayPause() {
    co_await loggedCommand(
        *this, QStringLiteral("togglePlayPause failed: "),
        [this]() -> QCoro::Task<> {
            KorvaneAudioHandler* h = _audioHandler;
            if (!h)
                throw std::logic_error("no audio handler attached");
            AudioEngine& engine = h->player();
            if (h->remoteTakesTransport()) {
                // The sound plays on a TV or speaker: the toggle is its.
                if (h->playbackState().playing)
                    co_await h->pause();
                else
                    co_await h->play();
            } else if (engine.playing()) {
                co_await h->pause();
            } else if (!h->songQueue().isEmpty() && engine.processingState() == ProcessingState::idle) {
                // From idle (stopped, or a load that failed) the current song plays again. The engine's
                // own index is no help: it holds one source at a time and always says 0.
                const int index = std::clamp(h->currentIndex(), 0, int(h->songQueue().size()) - 1);
                co_await h->playQueue(h->songQueue(), index);
            } else {
                co_await h->play();
            }
        },
        true);
}

QCoro::Task<> PlayerService::stop() {
    _saveCurrentState();
    co_await _audioHandler->stop();
    Q_EMIT changed();
}

QCoro::Task<> PlayerService::cycleRepeatMode() {
    co_await loggedCommand(
        *this, QStringLiteral("cycleRepeatMode failed: "),
        [this] { return _audioHandler->cycleRepeatMode(); }, false);
}

QCoro::Task<> PlayerService::toggleShuffle() {
    co_await loggedCommand(
        *this, QStringLiteral("toggleShuffle failed: "), [this] { return _audioHandler->toggleShuffle(); },
        false);
}

QCoro::Task<> PlayerService::restoreLastPlayed() {
    if (!_isAttached)
        co_return;
    try {
        co_await _restore();
    } catch (...) {
        debugLog(QStringLiteral("restoreLastPlayed failed: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> PlayerService::_restore() {
    PreferencesStore& prefs = Platform::instance().preferences();
    const std::optional<int64_t> savedId = prefs.getInt(pref_keys::lastSongId);
    if (!savedId)
        co_return;
    const int64_t savedPosition = prefs.getInt(pref_keys::lastPosition).value_or(0);

    LocalMusicService scanner;
    QList<Song> library = co_await scanner.fetchLocalSongs();
    const QList<Song> scanned = library;
    bool outside = false;
    // Const iterators throughout: the scanner still shares the list, and a detach would move it.
    auto found =
        std::find_if(library.cbegin(), library.cend(), [&](const Song& s) { return s.id == *savedId; });
    if (found == library.cend()) {
        // Not in the library: a file played from outside its folders comes back on its own.
        const std::optional<Song> stored = storedLocalSong(prefs, *savedId);
        if (!stored)
            co_return;
        library = {*stored};
        found = library.cbegin();
        outside = true;
    }

    const Song song = *found;
    // The queue the user had, where one was stored for this song; else the library around it.
    std::optional<StoredQueue> stored;
    if (const std::optional<QString> text = prefs.getString(pref_keys::playerQueue))
        stored = _storedQueue(*text, outside ? scanned + QList<Song>{song} : scanned, song.id);
    QList<Song> window;
    int startIndex = 0;
    if (stored) {
        window = stored->songs;
        startIndex = stored->index;
    } else {
        const int n = int(library.size());
        const int i = int(found - library.cbegin());
        const int start = std::clamp(i - kRestoreWindow, 0, n - 1);
        const int end = std::clamp(i + kRestoreWindow + 1, 0, n);
        window = library.mid(start, end - start);
        startIndex = i - start;
    }

    // Loaded paused for the user to resume: starting the player is not a play, resuming it is.
    // A station has no place to go back to: it loads at its live point.
    const int64_t at = song.sourceKind == SongSourceKind::radio ? 0 : savedPosition;
    co_await withTimeout(_audioHandler->setQueue(window, startIndex, std::chrono::milliseconds(at),
                                                 KorvaneAudioHandler::PlayCount::whenPlayed),
                         restoreLimit, QStringLiteral("restoring the last played song"));
    if (stored)
        _audioHandler->restoreShuffleOrder(stored->shuffleOrder, stored->shufflePosition);

    MediaItem item;
    item.id = QString::number(song.id);
    item.title = song.title;
    item.album = QStringLiteral("Tembro Player");
    item.artist = song.displayArtist() + QStringLiteral(" • Tembro Player");
    // The engine's length once it has loaded the file; a stored 0 means "not known", never "ends at 0".
    if (const auto length = _audioHandler->player().duration())
        item.duration = *length;
    else if (song.duration >= 1)
        item.duration = std::chrono::milliseconds(song.duration);
    item.playable = true;
    _audioHandler->publishRestoredMediaItem(item);
    Q_EMIT currentSongChanged();
    Q_EMIT changed();
}
