// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace screen_playback {

/// True when @p song is a local file that is no longer on the disk; then a snack bar says so, and the
/// caller plays nothing (the player would only fail to load it).
bool reportMissingFile(const Song& song);

/// Starts playing @p songs from @p index without waiting; a tapped song whose file is gone is reported
/// instead. PlayerService logs a failure itself
/// ("playQueue failed: "), so nothing more is written here; without an audio handler nothing plays.
void startQueue(QList<Song> songs, int index);

/// Plays @p songs from @p index and waits. Answers empty when it plays, else the translated
/// "could not play" message about the tapped song, for the screen's snack bar.
QCoro::Task<QString> playQueueOrMessage(QList<Song> songs, int index);

} // namespace screen_playback
