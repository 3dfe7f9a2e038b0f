// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"

#include <QString>

#include <QCoroTask>

/// Hands the current song's web stream to a native cast implementation over the cast channel, so a
/// television or speaker can play it. Local files are never cast. Stateless.
class CastService {
public:
    static CastService& instance();

    static inline const QString kLocalSongMessage = QStringLiteral(
        "Cast works for Radio & Podcasts. Local songs stay on this device — open Tembro Player on your TV "
        "for Radio/Podcasts, or cast from Google Home with a stream URL.");
    static inline const QString kStartedMessage = QStringLiteral("Cast started");
    static inline const QString kCouldNotStartMessage = QStringLiteral("Could not start Cast");
    static inline const QString kUnavailableMessage = QStringLiteral("Cast is unavailable on this device");
    static inline const QString kChannel = QStringLiteral("com.tembrolabs.tembroplayer/cast");

    /// The message to show for casting @p song (empty when a later cast gives the answer instead);
    /// never throws.
    QCoro::Task<QString> castSong(Song song);

private:
    CastService() = default;
};
