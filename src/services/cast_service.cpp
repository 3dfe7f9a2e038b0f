// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/cast_service.h"

#include "platform/async.h"
#include "platform/channels.h"
#include "platform/debug_log.h"
#include "platform/platform.h"

#include <QVariantMap>

// Hands a song's web address and display details to the platform through a method channel and
// turns the outcome into a text for the caller. A failed channel call also comes back as text
// rather than as an exception. The single instance is created on first use.
CastService& CastService::instance() {
    static CastService* service = new CastService(); // lives as long as the process
    return *service;
}

QCoro::Task<QString> CastService::castSong(Song song) {
    const QString url = song.playbackUri().trimmed();
    // Anything but an http or https address, an empty one included, is answered here without
    // calling the channel.
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        co_return kLocalSongMessage;

    const QVariantMap arguments{
        {QStringLiteral("url"), url},
        {QStringLiteral("title"), song.title},
        {QStringLiteral("artist"), song.displayArtist()},
        {QStringLiteral("artworkUrl"), song.artworkUrl.value_or(QString())},
        {QStringLiteral("isLive"), song.sourceKind == SongSourceKind::radio},
    };
    QString answer;
    try {
        const QVariant result = co_await Platform::instance().channels().invokeMethod(
            kChannel, QStringLiteral("castMedia"), arguments);
        // A null result also converts to an empty text, so the choice below tests the result
        // itself.
        const QString text = result.toString();
        // No answer means it started; an empty text, that a later cast answers instead.
        answer = result.isNull() || !result.isValid() ? kStartedMessage : text;
    } catch (const PlatformException& e) {
        debugLog(QStringLiteral("cast error: ") + e.message);
        // The platform's own message is preferred; the fixed text stands in when it is empty.
        answer = e.message.isEmpty() ? kCouldNotStartMessage : e.message;
    } catch (...) {
        debugLog(QStringLiteral("cast error: ") + errorText(std::current_exception()));
        answer = kUnavailableMessage;
    }
    co_return answer;
}
