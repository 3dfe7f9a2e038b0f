// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/recent_online.h"

#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/web_address.h"

#include <QStringList>

// Keeps the online play history in the preferences as a list of JSON strings and holds no copy in
// memory. Recording reads the list through items(), moves the song to the front, cuts the list at
// kMax and writes it back, so records that no longer parse or fail the address check leave the
// store at the next write.
RecentOnline& RecentOnline::instance() {
    static RecentOnline* s = new RecentOnline();
    return *s;
}

QList<Song> RecentOnline::items() const {
    QList<Song> out;
    QStringList records;
    try {
        records =
            Platform::instance().preferences().getStringList(pref_keys::recentOnline).value_or(QStringList());
    } catch (...) {
        return out;
    }
    for (const QString& record : records) {
        try {
            Song song = Song::fromMap(json_util::parse(record));
            if (song.sourceKind != SongSourceKind::local && web_address::checked(song.playbackUri()))
                out.append(std::move(song));
        } catch (...) {
            // An unreadable record is left out.
        }
    }
    return out;
}

void RecentOnline::record(const Song& song) {
    if (song.sourceKind == SongSourceKind::local || !web_address::checked(song.playbackUri()))
        return;
    QList<Song> all = items();
    // A song already in front ends the call before the write and the signal, so repeated reports
    // of one play cost only a read.
    if (!all.isEmpty() && all.first().id == song.id)
        return;
    all.removeIf([&](const Song& s) { return s.id == song.id; });
    all.prepend(song);
    QStringList records;
    for (int i = 0; i < all.size() && i < kMax; ++i)
        records << json_util::dumpQ(all[i].toJson());
    try {
        if (!Platform::instance().preferences().set(pref_keys::recentOnline, PrefValue(records)))
            debugLog(QStringLiteral("Recent online error: the store refused the write"));
    } catch (...) {
        debugLog(QStringLiteral("Recent online error: the store failed"));
    }
    Q_EMIT changed();
}
