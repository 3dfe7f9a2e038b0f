// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/add_to_playlist_sheet_state.h"

#include "platform/async.h"
#include "services/localization.h"
#include "services/playlist_service.h"
#include "widgets/snack_bar_service.h"
#include "widgets/song_values.h"

#include <QVariantMap>

// Holds the sheet's song and runs its two actions as detached playlist service coroutines. addTo()
// does nothing unless setSong() could read a song; _add() then reports success through added() and
// a snack bar.
AddToPlaylistSheetState::AddToPlaylistSheetState(QObject* parent) : QObject(parent) {}

void AddToPlaylistSheetState::setSong(const QVariant& value) {
    _songValue = value;
    _song = SongValues::fromVariant(value);
    Q_EMIT songChanged();
}

void AddToPlaylistSheetState::addTo(const QString& playlistId) {
    if (!_song)
        return;
    fireAndForget(_add(playlistId), QStringLiteral("Playlist error: "));
}

QCoro::Task<> AddToPlaylistSheetState::_add(QString playlistId) {
    // Taken before the wait: afterwards this object may be gone, and the ticket is a local that
    // can be asked without touching a member.
    const RequestTicket alive = _lifetime.ticket();
    co_await PlaylistService::instance().addSongToPlaylist(playlistId, *_song);
    if (!alive)
        co_return; // the sheet was closed meanwhile
    const QString name = PlaylistService::instance().playlistById(playlistId).value_or(Playlist()).name;
    Q_EMIT added(name);
    SnackBarService::instance().show(
        Localization::instance().tr(QStringLiteral("added_to_playlist"), {{QStringLiteral("name"), name}}),
        SnackBarService::Success);
}

void AddToPlaylistSheetState::createPlaylist(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // The name is a parameter, not a capture: the lambda object dies with this statement, while
    // the coroutine keeps its parameters.
    fireAndForget(
        [](QString n) -> QCoro::Task<> { co_await PlaylistService::instance().createPlaylist(n); }(trimmed),
        QStringLiteral("Playlist error: "));
}
