// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

/// Finds the user's audio files. Instances are not shared; the pending paths are.
class LocalMusicService {
public:
    /// Audio files that should start playing once the library has loaded (command line, opened files).
    /// Only ever replaced as a whole.
    static QStringList pendingOpenPaths;
};
