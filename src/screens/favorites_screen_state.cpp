// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/favorites_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "screens/screen_playback.h"
#include "services/favorites_service.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "widgets/snack_bar_service.h"

#include <stdexcept>

// Gathers the favorites into three lists by source and shows the list of the open folder.
// Construction and each revision change start _loadFavorites, which scans the local songs, matches
// the favorites against them and refills the lists. _openFolder chooses the list: _folderSongs
// maps it, _showFolder copies that choice into the model, and playAt takes its queue from the same
// place, so a row index means the same song in both. Whatever changes the folder or the lists must
// call _showFolder before emitting changed.
FavoritesScreenState::FavoritesScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()) {
    connect(&FavoritesService::instance(), &FavoritesService::revisionChanged, this,
            [this] { fireAndForget(_loadFavorites(), QStringLiteral("Favorites load failed: ")); });
    fireAndForget(_loadFavorites(), QStringLiteral("Favorites load failed: "));
}

FavoritesScreenState::~FavoritesScreenState() = default;

QCoro::Task<> FavoritesScreenState::_loadFavorites() {
    // Each reload takes a new ticket, which ends the earlier ones, so of two overlapping reloads
    // only the later fills the lists.
    const RequestTicket ticket = _load.next();
    QList<Song> local;
    try {
        local = co_await _scanner->fetchLocalSongs();
    } catch (...) {
        // A library that cannot be read counts as empty: the stations and episodes still show.
    }
    if (!ticket)
        co_return;
    const QList<Song> favorites = co_await FavoritesService::instance().allFavorites(local);
    // A newer reload overtook this one, or the page was closed.
    if (!ticket)
        co_return;
    // Cleared only after both waits: the old favorites stay on show until the new ones are ready,
    // and nothing can run between emptying and refilling.
    _local.clear();
    _radio.clear();
    _podcast.clear();
    for (const Song& s : favorites) {
        switch (s.sourceKind) {
        case SongSourceKind::local:
            _local.append(s);
            break;
        case SongSourceKind::radio:
            _radio.append(s);
            break;
        case SongSourceKind::podcast:
            _podcast.append(s);
            break;
        }
    }
    _loading = false;
    _showFolder();
    Q_EMIT changed();
}

const QList<Song>& FavoritesScreenState::_folderSongs() const {
    static const QList<Song> none;
    switch (_openFolder) {
    case 0:
        return _local;
    case 1:
        return _radio;
    case 2:
        return _podcast;
    default:
        return none;
    }
}

void FavoritesScreenState::_showFolder() {
    _shown.setSongs(_folderSongs());
}

void FavoritesScreenState::selectFolder(int kind) {
    if (kind < 0 || kind > 2)
        return;
    Platform::instance().haptics().selectionClick();
    _openFolder = kind;
    _showFolder();
    Q_EMIT changed();
}

void FavoritesScreenState::closeFolder() {
    if (_openFolder < 0)
        return;
    Platform::instance().haptics().selectionClick();
    _openFolder = -1;
    _showFolder();
    Q_EMIT changed();
}

bool FavoritesScreenState::handleBack() {
    if (_openFolder < 0)
        return false;
    _openFolder = -1; // the system back closes the folder without a tap feedback
    _showFolder();
    Q_EMIT changed();
    return true;
}

void FavoritesScreenState::playAt(int index) {
    // A copy, so the queue does not depend on _local, _radio or _podcast staying unchanged.
    const QList<Song> songs = _folderSongs();
    if (index < 0 || index >= songs.size())
        return;
    // Only the radio and podcast folders go through _playRemote, which tells the user when playing
    // fails.
    if (_openFolder == 0)
        screen_playback::startQueue(songs, index);
    else
        fireAndForget(_playRemote(songs, index), QStringLiteral("playQueue failed: "));
}

// The songs are taken by value because the coroutine outlives the call in playAt, and a reload may
// clear the folder's list meanwhile. The index must already be in range.
QCoro::Task<> FavoritesScreenState::_playRemote(QList<Song> songs, int index) {
    const RequestTicket alive = _lifetime.ticket();
    const QString title = songs[index].title;
    try {
        // Thrown inside the try, so a missing handler ends in the same message as a failed start.
        if (!PlayerService::instance().isAttached())
            throw std::runtime_error("no audio handler");
        co_await PlayerService::instance().playQueue(songs, index);
    } catch (...) {
        if (alive)
            SnackBarService::instance().show(
                Localization::instance().tr(QStringLiteral("error_could_not_play"),
                                            {{QStringLiteral("title"), title}}),
                SnackBarService::Error);
    }
}
