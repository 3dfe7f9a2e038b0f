// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/favorites_service.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/auth_service.h"
#include "services/cloud_library_sync.h"

#include <QJSEngine>
#include <QSet>

#include <algorithm>

namespace {

const QString kIdsKey = QStringLiteral("favorite_song_ids");
const QString kMetaKey = QStringLiteral("favorite_song_meta");

void appendOnce(QList<int64_t>& ids, int64_t id) {
    if (!ids.contains(id))
        ids.append(id);
}

} // namespace

FavoritesService& FavoritesService::instance() {
    static FavoritesService* s = new FavoritesService();
    return *s;
}

FavoritesService* FavoritesService::create(QQmlEngine*, QJSEngine*) {
    FavoritesService* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

PreferencesStore& FavoritesService::_prefs() {
    return Platform::instance().preferences();
}

QList<int64_t> FavoritesService::_readIds() const {
    const QStringList texts = _prefs().getStringList(kIdsKey).value_or(QStringList());
    QList<int64_t> ids;
    ids.reserve(texts.size());
    for (const QString& t : texts) {
        bool ok = false;
        const qlonglong id = t.toLongLong(&ok, 10);
        if (ok)
            appendOnce(ids, id);
    }
    return ids;
}

QList<Song> FavoritesService::_loadMeta() const {
    return CloudLibrarySync::decodeFavoritesMeta(_prefs().getString(kMetaKey));
}

bool FavoritesService::_sameMeta(const Song& a, const Song& b) {
    if (a.sourceKind != b.sourceKind)
        return false;
    if (a.sourceKind != SongSourceKind::local) {
        const QString ua = a.playbackUri().trimmed();
        const QString ub = b.playbackUri().trimmed();
        if (!ua.isEmpty() && !ub.isEmpty())
            return ua == ub;
    }
    return CloudLibrarySync::songKey(a) == CloudLibrarySync::songKey(b);
}

bool FavoritesService::_matches(const Song& song, const Song& record) {
    return song.id == record.id || _sameMeta(song, record);
}

QCoro::Task<QList<int64_t>> FavoritesService::getFavoriteIds() {
    co_return _readIds();
}

QCoro::Task<bool> FavoritesService::isFavorite(Song song) {
    if (_readIds().contains(song.id))
        co_return true;
    const QList<Song> records = _loadMeta();
    co_return std::any_of(records.begin(), records.end(), [&](const Song& r) { return _matches(song, r); });
}

QCoro::Task<bool> FavoritesService::toggleFavorite(Song song) {
    const auto turn = co_await _changes.next();
    QList<int64_t> ids = _readIds();
    QList<Song> records = _loadMeta();
    const qsizetype before = records.size();
    records.removeIf([&](const Song& r) { return _matches(song, r); });
    const bool wasFavorite = ids.removeAll(song.id) > 0 || records.size() != before;
    if (!wasFavorite) {
        ids.append(song.id);
        records.append(song);
    }
    _persist(ids, records);
    co_return !wasFavorite;
}

QCoro::Task<QList<Song>> FavoritesService::allFavorites(QList<Song> localSongs) {
    co_return CloudLibrarySync::rematchFavorites(_loadMeta(), localSongs);
}

QCoro::Task<QString> FavoritesService::encodeFavoritesForCloud(QList<Song> localSongs) {
    const auto turn = co_await _changes.next();
    const QList<Song> records = _loadMeta();
    const QList<Song> rematched = CloudLibrarySync::rematchFavorites(records, localSongs);
    QList<Song> used;
    if (!rematched.isEmpty()) {
        QList<int64_t> ids;
        for (const Song& s : rematched)
            appendOnce(ids, s.id);
        _persist(ids, rematched, false);
        used = rematched;
    } else if (records.isEmpty()) {
        // Favorites saved before records were kept: rebuild the records from the songs on this device.
        const QList<int64_t> ids = _readIds();
        const QSet<int64_t> idSet(ids.begin(), ids.end());
        for (const Song& s : localSongs) {
            if (idSet.contains(s.id))
                used.append(s);
        }
        if (!used.isEmpty())
            _persist(ids, used, false);
    } else {
        used = records;
    }
    co_return CloudLibrarySync::encodeFavoritesMeta(used);
}

QCoro::Task<> FavoritesService::replaceAll(QList<Song> songs) {
    const auto turn = co_await _changes.next();
    QList<int64_t> ids;
    for (const Song& s : songs)
        appendOnce(ids, s.id);
    _persist(ids, songs, false);
}

QCoro::Task<> FavoritesService::clearFavorites(bool syncCloud) {
    const auto turn = co_await _changes.next();
    _prefs().remove(kIdsKey);
    _prefs().remove(kMetaKey);
    _bump();
    if (syncCloud && !AuthService::suppressCloudSync)
        _syncToCloud(QStringLiteral("[]"));
}

void FavoritesService::_persist(const QList<int64_t>& ids, const QList<Song>& records, bool syncCloud) {
    QStringList idTexts;
    idTexts.reserve(ids.size());
    for (int64_t id : ids)
        idTexts.append(QString::number(id));
    const QString meta = CloudLibrarySync::encodeFavoritesMeta(records);
    _prefs().setStringList(kIdsKey, idTexts);
    _prefs().setString(kMetaKey, meta);
    _bump();
    if (syncCloud && !AuthService::suppressCloudSync)
        _syncToCloud(meta);
}

void FavoritesService::_bump() {
    ++_revision;
    Q_EMIT revisionChanged();
}

void FavoritesService::_syncToCloud(const QString& favoritesJson) {
    AuthService::ProfilePatch patch;
    patch.favoritesJson = favoritesJson;
    fireAndForget(AuthService::syncProfileToCloud(std::move(patch)),
                  QStringLiteral("syncProfileToCloud failed: "));
}
