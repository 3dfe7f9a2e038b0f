// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/screen_playback.h"

#include "platform/async.h"
#include "platform/native_path.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "widgets/snack_bar_service.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

namespace screen_playback {

namespace {

// Starts song queues on the player for the screens and decides how a failure surfaces. startQueue
// first checks the tapped song's file, then runs the coroutine below detached, and exceptions end
// there. playQueueOrMessage makes the same playQueue call but lets its caller wait and hands back
// a message instead of throwing. Both ask isAttached before they touch the queue.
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

bool reportMissingFile(const Song& song) {
    if (song.sourceKind != SongSourceKind::local || song.data.isEmpty() ||
        song.data.startsWith(QStringLiteral("content:")))
        return false;
    struct stat st {};
    // Only ENOENT (no such entry) and ENOTDIR (a parent in the path is no directory) count as
    // missing. Another error, such as a denied permission, returns false, so the player still gets
    // its try.
    if (::stat(native_path::encode(song.data).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return false;
    debugLog(QStringLiteral("playQueue failed: file not found: ") + song.data);
    SnackBarService::instance().show(Localization::instance().tr(QStringLiteral("error_file_not_found"),
                                                                 {{QStringLiteral("title"), song.title}}),
                                     SnackBarService::Error);
    return true;
}

void startQueue(QList<Song> songs, int index) {
    // An index outside the list skips the file check, since at() needs a valid one, and is passed
    // on unchanged.
    if (index >= 0 && index < songs.size() && reportMissingFile(songs.at(index)))
        return;
    fireAndForget(playQuietly(std::move(songs), index), QStringLiteral("playQueue failed: "));
}

QCoro::Task<QString> playQueueOrMessage(QList<Song> songs, int index) {
    // Read before the list is moved away below; value() yields a default Song for an index out of
    // range.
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
