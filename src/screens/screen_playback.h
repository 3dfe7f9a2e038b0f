// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QList>

namespace screen_playback {

/// Starts playing @p songs from @p index without waiting. PlayerService logs a failure itself
/// ("playQueue failed: "), so nothing more is written here; without an audio handler nothing plays.
void startQueue(QList<Song> songs, int index);

} // namespace screen_playback
