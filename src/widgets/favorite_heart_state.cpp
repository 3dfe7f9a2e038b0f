// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/favorite_heart_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/favorites_service.h"
#include "widgets/song_values.h"

// Keeps a heart in step with the favorites store. A new song or a store revision change starts an
// asynchronous question, and a tap starts an asynchronous toggle. Both draw their ticket from the
// same counter, so a later question or tap makes the answer to an earlier one void. Valid answers
// end in _show, which signals only when the value really changes.
FavoriteHeartState::FavoriteHeartState(QObject* parent) : QObject(parent) {
    // The connection ends with this object, so a removed heart stops listening by itself.
    connect(&FavoritesService::instance(), &FavoritesService::revisionChanged, this,
            &FavoriteHeartState::_reload);
}

void FavoriteHeartState::setSong(const QVariant& song) {
    const std::optional<Song> next = SongValues::fromVariant(song);
    // Two songs match on id and uri together. A match still stores and announces the new value,
    // but the store is not asked again.
    const bool sameSong = next && _song && next->id == _song->id && next->uri == _song->uri;
    _songValue = song;
    _song = next;
    Q_EMIT songChanged();
    if (sameSong)
        return;
    if (!_song) {
        _question.supersede(); // an answer still on its way is for a song no longer shown
        _show(false);
        return;
    }
    _reload();
}

void FavoriteHeartState::toggle() {
    if (!_song)
        return;
    Platform::instance().haptics().lightImpact();
    fireAndForget(_toggleTask(*_song, _question.next()), QStringLiteral("toggleFavorite failed: "));
}

void FavoriteHeartState::_reload() {
    if (!_song)
        return;
    // The task takes its own copy of the song, since setSong may replace _song while the task
    // waits for the store.
    fireAndForget(_reloadTask(*_song, _question.next()), QStringLiteral("isFavorite failed: "));
}

QCoro::Task<> FavoriteHeartState::_reloadTask(Song song, RequestTicket ticket) {
    const bool favorite = co_await FavoritesService::instance().isFavorite(song);
    if (ticket)
        _show(favorite);
}

QCoro::Task<> FavoriteHeartState::_toggleTask(Song song, RequestTicket ticket) {
    const bool favorite = co_await FavoritesService::instance().toggleFavorite(song);
    if (ticket)
        _show(favorite);
}

void FavoriteHeartState::_show(bool favorite) {
    if (favorite == _favorite)
        return;
    _favorite = favorite;
    Q_EMIT favoriteChanged();
}
