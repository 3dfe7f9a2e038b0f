// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/playlist_detail_screen_state.h"

#include "platform/async.h"
#include "screens/screen_playback.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/playlist_service.h"

// Shows one playlist and forwards edits to the playlist service without touching its own list. The
// edits come back through the service's changed signal, on which _refresh() looks the playlist up
// again, refills the song model and notifies the view. A change of language also notifies, since
// countText() is translated.
PlaylistDetailScreenState::PlaylistDetailScreenState(QObject* parent) : QObject(parent) {
    connect(&PlaylistService::instance(), &PlaylistService::changed, this,
            &PlaylistDetailScreenState::_refresh);
    connect(&Localization::instance(), &Localization::localeChanged, this,
            &PlaylistDetailScreenState::changed);
}

void PlaylistDetailScreenState::setPlaylistId(const QString& id) {
    if (id == _opened.id)
        return;
    // An unknown id gives an empty playlist that keeps the id, so a later _refresh() can still
    // find it.
    _opened = PlaylistService::instance().playlistById(id).value_or(Playlist(id, QString(), {}));
    _refresh();
}

void PlaylistDetailScreenState::_refresh() {
    // If the service no longer has the playlist, the copy taken on opening is shown.
    _shown = PlaylistService::instance().playlistById(_opened.id).value_or(_opened);
    // The model is filled before changed() so that slots read the new songs.
    _songs.setSongs(_shown.songs);
    Q_EMIT changed();
}

QString PlaylistDetailScreenState::countText() const {
    return Localization::instance().plural(QStringLiteral("songs_count"), songCount());
}

void PlaylistDetailScreenState::playPlaylist() {
    // The whole playlist is the queue, from its first song; an empty playlist plays nothing.
    if (!_shown.songs.isEmpty())
        screen_playback::startQueue(_shown.songs, 0);
}

void PlaylistDetailScreenState::playAt(int index) {
    // The playlist is the queue from the tapped row on, so the next song follows at its end.
    if (index >= 0 && index < _songs.count())
        screen_playback::startQueue(_songs.songs(), index);
}

// The row is checked before at() uses it, and the service is given the song's id, not the row.
void PlaylistDetailScreenState::removeAt(int index) {
    if (index < 0 || index >= _songs.count())
        return;
    fireAndForget(PlaylistService::instance().removeSongFromPlaylist(_shown.id, _songs.at(index).id),
                  QStringLiteral("Playlist error: "));
}

bool PlaylistDetailScreenState::rename(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || _opened.id.isEmpty())
        return false;
    fireAndForget(PlaylistService::instance().renamePlaylist(_shown.id, trimmed),
                  QStringLiteral("Playlist error: "));
    // True means the request was sent, not that it succeeded.
    return true;
}

bool PlaylistDetailScreenState::moveSong(int from, int to) {
    const int count = _songs.count();
    // Both rows must exist now: with four songs, a target of 4 is refused and 3 is the last place.
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return false;
    fireAndForget(PlaylistService::instance().moveSongInPlaylist(_shown.id, from, to),
                  QStringLiteral("Playlist error: "));
    return true;
}
