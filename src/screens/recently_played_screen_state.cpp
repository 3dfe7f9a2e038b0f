// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/recently_played_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "screens/screen_playback.h"
#include "services/history_service.h"
#include "services/local_music_service.h"

#include <QPointer>

// Fills a song list once, starting from the constructor, and plays single rows of it. The load
// fetches the local songs, passes them to HistoryService to get the recent ones, and puts that
// answer into _songs. Success and failure both end with loading false and one changed signal.
RecentlyPlayedScreenState::RecentlyPlayedScreenState(QObject* parent)
    : QObject(parent), _scanner(std::make_unique<LocalMusicService>()) {
    fireAndForget(_loadHistory(), QStringLiteral("History load failed: "));
}

RecentlyPlayedScreenState::~RecentlyPlayedScreenState() = default;

QCoro::Task<> RecentlyPlayedScreenState::_loadHistory() {
    QPointer<RecentlyPlayedScreenState> self(this);
    try {
        const QList<Song> local = co_await _scanner->fetchLocalSongs();
        // The page can be destroyed during a co_await, so self is tested after each one before a
        // member is touched.
        if (!self)
            co_return;
        QList<Song> recent = co_await HistoryService::instance().getRecentlyPlayed(local);
        if (!self)
            co_return;
        _songs.setSongs(std::move(recent));
    } catch (...) {
        if (!self)
            co_return;
        debugLog(QStringLiteral("History load failed: ") + errorText(std::current_exception()));
    }
    _loading = false;
    Q_EMIT changed();
}

void RecentlyPlayedScreenState::playAt(int index) {
    // Checked here because SongListModel::at() does no range check.
    if (index < 0 || index >= _songs.count())
        return;
    Platform::instance().haptics().selectionClick();
    screen_playback::startQueue({_songs.at(index)}, 0);
}
