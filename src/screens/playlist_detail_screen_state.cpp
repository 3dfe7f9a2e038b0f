// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/playlist_detail_screen_state.h"

#include "platform/async.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/playlist_service.h"

namespace {

void playAlone(const Song& song) {
    PlayerService& player = PlayerService::instance();
    if (!player.isAttached()) {
        debugLog(QStringLiteral("playSong failed: no audio handler"));
        return;
    }
    // playSong logs its own failure; nothing more to say here.
    fireAndForget(
        [](Song s) -> QCoro::Task<> {
            try {
                co_await PlayerService::instance().playSong(std::move(s));
            } catch (...) {
            }
        }(song),
        QStringLiteral("playSong failed: "));
}

} // namespace

PlaylistDetailScreenState::PlaylistDetailScreenState(QObject* parent) : QObject(parent) {
    connect(&PlaylistService::instance(), &PlaylistService::changed, this,
            &PlaylistDetailScreenState::_refresh);
    connect(&Localization::instance(), &Localization::localeChanged, this,
            &PlaylistDetailScreenState::changed);
}

void PlaylistDetailScreenState::setPlaylistId(const QString& id) {
    if (id == _opened.id)
        return;
    _opened = PlaylistService::instance().playlistById(id).value_or(Playlist(id, QString(), {}));
    _refresh();
}

void PlaylistDetailScreenState::_refresh() {
    _shown = PlaylistService::instance().playlistById(_opened.id).value_or(_opened);
    _songs.setSongs(_shown.songs);
    Q_EMIT changed();
}

QString PlaylistDetailScreenState::countText() const {
    // English reads "1 song", "0 songs", "2 songs".
    const int n = songCount();
    return Localization::instance().tr(n == 1 ? QStringLiteral("song_count_one")
                                              : QStringLiteral("song_count_other"),
                                       {{QStringLiteral("count"), n}});
}

void PlaylistDetailScreenState::playPlaylist() {
    if (!_shown.songs.isEmpty())
        playAlone(_shown.songs.first());
}

void PlaylistDetailScreenState::playAt(int index) {
    if (index >= 0 && index < _songs.count())
        playAlone(_songs.at(index));
}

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
    return true;
}

bool PlaylistDetailScreenState::moveSong(int from, int to) {
    const int count = _songs.count();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return false;
    fireAndForget(PlaylistService::instance().moveSongInPlaylist(_shown.id, from, to),
                  QStringLiteral("Playlist error: "));
    return true;
}
