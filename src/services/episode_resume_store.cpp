// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/episode_resume_store.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"

#include <QStringList>

namespace {

// Keeps two lists in the preferences store, newest first: resume points as "id=milliseconds" and
// the ids of played episodes. Each call reads its list afresh, edits that copy and writes it back
// whole, so nothing is held between calls. record() ignores songs that are not podcasts, hands an
// episode near its end to forget() and setPlayed(), and otherwise moves its entry to the front. A
// read that throws counts as an empty list, and a failed write does not reach the caller.
QStringList load() {
    try {
        return Platform::instance()
            .preferences()
            .getStringList(pref_keys::episodeResume)
            .value_or(QStringList());
    } catch (...) {
        return {};
    }
}

void save(const QStringList& entries) {
    try {
        // Rewritten about once a second while an episode plays, like the playback position: a light
        // write, which a killed process keeps. A refused one is made good by the next.
        (void)Platform::instance().preferences().setMany({{pref_keys::episodeResume, PrefValue(entries)}},
                                                         PreferencesStore::Durability::light);
    } catch (...) {
        // Only the resume point is lost; playback goes on.
    }
}

// The "=" closes the id, so a search for 12 finds "12=90000" but not "123=90000".
QString prefixOf(int64_t id) {
    return QString::number(id) + QLatin1Char('=');
}

/// Removes @p id's entry; answers whether there was one.
bool removeEntry(QStringList& entries, int64_t id) {
    const QString prefix = prefixOf(id);
    return entries.removeIf([&](const QString& e) { return e.startsWith(prefix); }) > 0;
}

} // namespace

EpisodeResumeStore& EpisodeResumeStore::instance() {
    static EpisodeResumeStore s;
    return s;
}

std::optional<EpisodeResumeStore::Ms> EpisodeResumeStore::positionFor(int64_t episodeId) const {
    const QString prefix = prefixOf(episodeId);
    for (const QString& entry : load()) {
        if (!entry.startsWith(prefix))
            continue;
        bool ok = false;
        const qlonglong ms = entry.mid(prefix.size()).toLongLong(&ok);
        // A damaged, zero or negative position answers none, like a missing entry.
        if (ok && ms > 0)
            return Ms(ms);
        return std::nullopt;
    }
    return std::nullopt;
}

void EpisodeResumeStore::record(const Song& song, Ms position, std::optional<Ms> duration) {
    if (song.sourceKind != SongSourceKind::podcast)
        return;
    if (!duration && song.duration > 0)
        duration = Ms(song.duration);
    // An episode of 1,800,000 ms counts as finished from 1,770,000 ms on. With no known length
    // this test is skipped.
    if (duration && *duration > Ms(0) && position >= *duration - kMargin) {
        forget(song.id);
        // Heard to its end: the episode list shows it played.
        if (position > kMargin && !isPlayed(song.id))
            setPlayed(song.id, true);
        return;
    }
    // An entry left by an earlier listen stays as it is until playback passes the margin.
    if (position <= kMargin)
        return;
    QStringList entries = load();
    const QString entry = prefixOf(song.id) + QString::number(position.count());
    if (!entries.isEmpty() && entries.first() == entry)
        return;
    // Removing before prepending keeps one entry per episode, so the trim below drops those left
    // untouched longest.
    removeEntry(entries, song.id);
    entries.prepend(entry);
    while (entries.size() > kMaxEpisodes)
        entries.removeLast();
    save(entries);
}

void EpisodeResumeStore::forget(int64_t episodeId) {
    QStringList entries = load();
    if (removeEntry(entries, episodeId))
        save(entries);
}

namespace {

QStringList loadPlayed() {
    try {
        return Platform::instance()
            .preferences()
            .getStringList(pref_keys::podcastPlayed)
            .value_or(QStringList());
    } catch (...) {
        return {};
    }
}

} // namespace

bool EpisodeResumeStore::isPlayed(int64_t episodeId) const {
    return loadPlayed().contains(QString::number(episodeId));
}

void EpisodeResumeStore::setPlayed(int64_t episodeId, bool played) {
    QStringList ids = loadPlayed();
    const QString id = QString::number(episodeId);
    // The removal stands left of || so that it runs in both cases. Marking counts as a change
    // because the id moves to the front; unmarking an absent id writes nothing.
    const bool changed = ids.removeAll(id) > 0 || played;
    if (played) {
        ids.prepend(id);
        while (ids.size() > kMaxPlayed)
            ids.removeLast();
        forget(episodeId);
    }
    if (!changed)
        return;
    try {
        if (!Platform::instance().preferences().set(pref_keys::podcastPlayed, PrefValue(ids)))
            debugLog(QStringLiteral("Podcast played marks error: the store refused the write"));
    } catch (...) {
        debugLog(QStringLiteral("Podcast played marks error: ") + errorText(std::current_exception()));
    }
}
