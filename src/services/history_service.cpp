// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/history_service.h"

#include "models/json.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"

#include <QHash>

#include <cmath>

namespace {

/// The stored counts object; absent gives an empty object, anything but an object is a format error.
OrderedJson readCounts(const PreferencesStore& prefs) {
    const auto text = prefs.getString(pref_keys::playCounts);
    if (!text)
        return OrderedJson::object();
    OrderedJson counts = json_util::parse(*text);
    if (!counts.is_object())
        throw FormatException("\"play_counts\" is not an object");
    return counts;
}

} // namespace

HistoryService& HistoryService::instance() {
    static HistoryService* s = new HistoryService();
    return *s;
}

// Each step reads and writes its key with no wait in between, so plays recorded in quick succession
// never interleave inside a step: no count and no list entry is lost.
QCoro::Task<> HistoryService::recordPlay(int64_t songId) {
    PreferencesStore& prefs = Platform::instance().preferences();
    const QString id = QString::number(songId);

    QStringList recent = prefs.getStringList(pref_keys::recentlyPlayed).value_or(QStringList());
    recent.removeOne(id);
    recent.prepend(id);
    if (recent.size() > kMaxRecent)
        recent.erase(recent.begin() + kMaxRecent, recent.end());
    // History is a convenience: an unsaved entry is missing from the list, nothing else breaks.
    (void)prefs.setStringList(pref_keys::recentlyPlayed, recent);
    Q_EMIT changed();

    OrderedJson counts = readCounts(prefs);
    const std::string key = id.toStdString();
    int64_t count = 0;
    if (auto it = counts.find(key); it != counts.end()) {
        if (it->is_number_integer())
            count = it->get<int64_t>();
        else if (it->is_number_float() && std::isfinite(it->get<double>()))
            count = int64_t(std::trunc(it->get<double>()));
        else
            throw FormatException("a play count is not a number");
    }
    counts[key] = count + 1;
    // As with the list above: an unsaved count only leaves this play uncounted.
    (void)prefs.setString(pref_keys::playCounts, json_util::dumpQ(counts));
    Q_EMIT changed();
    co_return;
}

QCoro::Task<QList<Song>> HistoryService::getRecentlyPlayed(QList<Song> localSongs) {
    const QStringList recent =
        Platform::instance().preferences().getStringList(pref_keys::recentlyPlayed).value_or(QStringList());
    QHash<QString, qsizetype> byId;
    byId.reserve(localSongs.size());
    for (qsizetype i = 0; i < localSongs.size(); ++i)
        byId.insert(QString::number(localSongs[i].id), i); // a later song with the same id wins
    QList<Song> out;
    for (const QString& id : recent) {
        auto it = byId.constFind(id);
        if (it == byId.constEnd())
            continue;
        out.append(localSongs[*it]);
        if (out.size() == kMaxRecent)
            break;
    }
    co_return out;
}

QCoro::Task<> HistoryService::clearHistory() {
    PreferencesStore& prefs = Platform::instance().preferences();
    // Refused, the history simply stays, as after no clearing.
    (void)prefs.remove(pref_keys::recentlyPlayed);
    (void)prefs.remove(pref_keys::playCounts);
    Q_EMIT changed();
    co_return;
}

int64_t HistoryService::playCount(int64_t songId) const {
    try {
        const OrderedJson counts = readCounts(Platform::instance().preferences());
        auto it = counts.find(QString::number(songId).toStdString());
        // A value that is not a number reads as 0 here, whereas recordPlay throws on it. Fractions
        // are cut: 4.9 reads as 4.
        if (it != counts.end() && it->is_number())
            return int64_t(it->get<double>());
    } catch (const FormatException&) {
    }
    return 0;
}
