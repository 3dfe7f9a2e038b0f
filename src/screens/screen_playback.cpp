// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/screen_playback.h"

#include "platform/async.h"
#include "services/player_service.h"

namespace screen_playback {

namespace {

QCoro::Task<> playQuietly(QList<Song> songs, int index) {
    PlayerService& player = PlayerService::instance();
    if (!player.isAttached()) {
        debugLog(QStringLiteral("playQueue failed: no audio handler"));
        co_return;
    }
    try {
        co_await player.playQueue(std::move(songs), index);
    } catch (...) {
        // Already in the log.
    }
}

} // namespace

void startQueue(QList<Song> songs, int index) {
    fireAndForget(playQuietly(std::move(songs), index), QStringLiteral("playQueue failed: "));
}

} // namespace screen_playback
