// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/play_queue_state.h"

#include "platform/async.h"
#include "services/audio_handler.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/playlist_service.h"
#include "widgets/snack_bar_service.h"
#include "widgets/song_values.h"

#include <QJSValue>
#include <QQmlEngine>

// Shows QML the upcoming songs of the play queue and passes edits on to the audio handler.
// _follow() connects to the handler PlayerService has at the moment, and each queueChanged from it
// makes _rebuild() fill _upcoming afresh. The editing methods leave _upcoming alone, so an edit
// shows up only through that signal. Without a handler they do nothing.
PlayQueueState& PlayQueueState::instance() {
    static PlayQueueState* s = new PlayQueueState();
    return *s;
}

PlayQueueState* PlayQueueState::create(QQmlEngine*, QJSEngine*) {
    PlayQueueState* s = &instance();
    // C++ stays the owner, because instance() goes on returning this object and QML must not
    // delete it.
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

PlayQueueState::PlayQueueState() {
    connect(&PlayerService::instance(), &PlayerService::changed, this, &PlayQueueState::_follow);
    // A handler may have been attached before this object existed, so the present one is looked up
    // once without waiting for a signal.
    _follow();
}

KorvaneAudioHandler* PlayQueueState::_handler() const {
    return PlayerService::instance().audioHandler();
}

void PlayQueueState::_follow() {
    KorvaneAudioHandler* handler = _handler();
    // Other changes of the service end here, so the list is rebuilt only for a new or lost
    // handler.
    if (handler == _followed)
        return;
    // The old connection is cut first, or a replaced handler could still trigger rebuilds.
    disconnect(_connection);
    _followed = handler;
    if (handler)
        _connection = connect(handler, &KorvaneAudioHandler::queueChanged, this, &PlayQueueState::_rebuild);
    _rebuild();
}

void PlayQueueState::_rebuild() {
    KorvaneAudioHandler* handler = _handler();
    if (!handler) {
        _upcoming.setSongs({});
    } else {
        // The model gets its own read-only copy of the queue, so the indexes given with it keep
        // fitting until the next rebuild.
        _upcoming.setRows(std::make_shared<const QList<Song>>(handler->songQueue()),
                          handler->upcomingIndices());
    }
    Q_EMIT queueChanged();
}

bool PlayQueueState::hasQueue() const {
    KorvaneAudioHandler* handler = _handler();
    return handler && !handler->songQueue().isEmpty();
}

bool PlayQueueState::shuffled() const {
    KorvaneAudioHandler* handler = _handler();
    return handler && handler->shuffleEnabled();
}

// Accepts a song list model, a map with a playlist id, a list of songs or a single song, tried in
// that order. Anything else gives an empty list, which the callers treat as nothing to add.
QList<Song> PlayQueueState::songsOf(const QVariant& value) {
    QList<Song> out;
    if (auto* model = qobject_cast<SongListModel*>(value.value<QObject*>()))
        return model->songs();
    QVariant plain = value;
    // A value from QML can arrive wrapped in a QJSValue, which hides a model from the cast above.
    // It is unwrapped here and tested for a model again.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue js = value.value<QJSValue>();
        if (auto* model = qobject_cast<SongListModel*>(js.toQObject()))
            return model->songs();
        plain = js.toVariant();
    }
    // A playlist by its id: its songs as they are now.
    if (plain.metaType() == QMetaType::fromType<QVariantMap>() &&
        plain.toMap().contains(QStringLiteral("playlistId"))) {
        const auto playlist = PlaylistService::instance().playlistById(
            plain.toMap().value(QStringLiteral("playlistId")).toString());
        // An id that matches no playlist gives an empty list.
        return playlist ? playlist->songs : out;
    }
    // Items that cannot be read as songs are skipped: three items with one unreadable give two
    // songs, and the snack bar then counts two.
    if (plain.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : plain.toList())
            if (const auto song = SongValues::fromVariant(item))
                out.append(*song);
        return out;
    }
    if (const auto song = SongValues::fromVariant(plain))
        out.append(*song);
    return out;
}

void PlayQueueState::playNext(const QVariant& songs) {
    KorvaneAudioHandler* handler = _handler();
    const QList<Song> list = songsOf(songs);
    if (!handler || list.isEmpty())
        return;
    fireAndForget(handler->insertNext(list), QStringLiteral("playNext failed: "));
    const int n = int(list.size());
    // Shown without waiting for the insertion to finish.
    SnackBarService::instance().show(Localization::instance().plural(QStringLiteral("queue_play_next_added"),
                                                                     n, {{QStringLiteral("count"), n}}));
}

void PlayQueueState::addToQueue(const QVariant& songs) {
    KorvaneAudioHandler* handler = _handler();
    const QList<Song> list = songsOf(songs);
    if (!handler || list.isEmpty())
        return;
    fireAndForget(handler->appendToQueue(list), QStringLiteral("addToQueue failed: "));
    const int n = int(list.size());
    SnackBarService::instance().show(
        Localization::instance().plural(QStringLiteral("queue_added"), n, {{QStringLiteral("count"), n}}));
}

bool PlayQueueState::move(int from, int to) {
    KorvaneAudioHandler* handler = _handler();
    // Positions are passed on unchecked; false also means that there is no handler.
    return handler && handler->moveUpcoming(from, to);
}

bool PlayQueueState::remove(int position) {
    KorvaneAudioHandler* handler = _handler();
    return handler && handler->removeUpcoming(position);
}

void PlayQueueState::clear() {
    if (KorvaneAudioHandler* handler = _handler())
        handler->clearUpcoming();
}

void PlayQueueState::playAt(int position) {
    if (KorvaneAudioHandler* handler = _handler())
        fireAndForget(handler->playUpcoming(position), QStringLiteral("playUpcoming failed: "));
}
