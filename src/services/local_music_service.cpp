// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/local_music_service.h"

QStringList LocalMusicService::pendingOpenPaths;
