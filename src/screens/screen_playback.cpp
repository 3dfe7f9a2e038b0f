// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/screen_playback.h"

#include "platform/async.h"
#include "services/localization.h"
#include "services/player_service.h"

#include <stdexcept>

namespace screen_playback {

namespace {

// Hands a song queue to PlayerService in two ways. startQueue detaches playQuietly and shows the
// user nothing, while playQueueOrMessage is awaited and turns a failure into translated text. Both
// test isAttached before playQueue: without a handler the first logs and returns, the second
// throws into its own catch so that both kinds of failure give the same message.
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

QCoro::Task<QString> playQueueOrMessage(QList<Song> songs, int index) {
    // Read before songs is moved away below; value() gives a default Song when index is outside
    // the list.
    const QString title = songs.value(index).title;
    bool failed = false;
    try {
        PlayerService& player = PlayerService::instance();
        if (!player.isAttached())
            throw std::runtime_error("no audio handler");
        co_await player.playQueue(std::move(songs), index);
    } catch (...) {
        failed = true;
    }
    if (!failed)
        co_return QString();
    co_return Localization::instance().tr(QStringLiteral("error_could_not_play"),
                                          {{QStringLiteral("title"), title}});
}

} // namespace screen_playback
