// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/favorites_service.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/auth_service.h"
#include "services/cloud_library_sync.h"

#include <QJSEngine>
#include <QSet>

namespace {

/// The songs' ids as a set kept in list order.
QList<int64_t> idsOf(const QList<Song>& songs) {
    QList<int64_t> ids;
    ids.reserve(songs.size());
    QSet<int64_t> seen;
    seen.reserve(songs.size());
    for (const Song& s : songs) {
        // The first occurrence keeps its place: 7, 3, 7 gives 7, 3.
        if (!seen.contains(s.id)) {
            seen.insert(s.id);
            ids.append(s.id);
        }
    }
    return ids;
}

} // namespace

// The object is never deleted, so C++ callers and QML, which gets it through create(), share one
// revision and one queue of changes.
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
    const QStringList texts = _prefs().getStringList(pref_keys::favoriteIds).value_or(QStringList());
    QList<int64_t> ids;
    ids.reserve(texts.size());
    QSet<int64_t> seen;
    seen.reserve(texts.size());
    for (const QString& t : texts) {
        bool ok = false;
        const qlonglong id = t.toLongLong(&ok, 10);
        // Texts "5", "x", "5", "8" give 5, 8.
        if (ok && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    return ids;
}

std::shared_ptr<const FavoritesService::DecodedMeta> FavoritesService::_decodedMeta() const {
    // The store is read every time; only the decoding is skipped while its text is unchanged, since
    // every heart on screen asks after each change.
    const QString text = _prefs().getString(pref_keys::favoriteMeta).value_or(QString());
    // Callers hold the snapshot through the shared pointer, so one already handed out stays valid
    // when a later call replaces _decoded.
    if (_decoded && _decoded->text == text)
        return _decoded;
    auto decoded = std::make_shared<DecodedMeta>();
    decoded->text = text;
    decoded->records = CloudLibrarySync::decodeFavoritesMeta(text);
    decoded->keys.reserve(decoded->records.size());
    decoded->addresses.reserve(decoded->records.size());
    // Both lists grow in step with the records: index i means the same favorite in all three, and
    // _matchingRecords() relies on it.
    for (const Song& r : decoded->records) {
        decoded->keys.append(CloudLibrarySync::songKey(r));
        decoded->addresses.append(_addressOf(r));
    }
    _decoded = std::move(decoded);
    return _decoded;
}

QList<Song> FavoritesService::_loadMeta() const {
    return _decodedMeta()->records;
}

// The empty text for a local song makes _sameMeta() fall back to comparing keys. Trimming lets
// addresses match that differ only in surrounding spaces.
QString FavoritesService::_addressOf(const Song& song) {
    return song.sourceKind == SongSourceKind::local ? QString() : song.playbackUri().trimmed();
}

bool FavoritesService::_sameMeta(const Song& a, const Song& b) {
    return _sameMeta(a, CloudLibrarySync::songKey(a), _addressOf(a), b, CloudLibrarySync::songKey(b),
                     _addressOf(b));
}

bool FavoritesService::_sameMeta(const Song& a, const QString& keyA, const QString& addressA, const Song& b,
                                 const QString& keyB, const QString& addressB) {
    // Kind comes first: a station and an episode do not match even when they share an address.
    if (a.sourceKind != b.sourceKind)
        return false;
    // Stations and episodes are the same when their addresses are; without both addresses, and for
    // local files, title, artist and (when known) duration decide.
    if (!addressA.isEmpty() && !addressB.isEmpty())
        return addressA == addressB;
    return keyA == keyB;
}

QList<bool> FavoritesService::_matchingRecords(const Song& song, const DecodedMeta& meta) {
    const QString key = CloudLibrarySync::songKey(song);
    const QString address = _addressOf(song);
    QList<bool> out(meta.records.size(), false);
    for (qsizetype i = 0; i < meta.records.size(); ++i) {
        const Song& r = meta.records[i];
        // An equal id settles it without looking at the description; otherwise the record may
        // still match under another id, as after a file has moved.
        out[i] = r.id == song.id || _sameMeta(song, key, address, r, meta.keys[i], meta.addresses[i]);
    }
    return out;
}

QCoro::Task<QList<int64_t>> FavoritesService::getFavoriteIds() {
    co_return _readIds();
}

QCoro::Task<bool> FavoritesService::isFavorite(Song song) {
    // The id list is tried first because a hit there spares decoding the records.
    if (_readIds().contains(song.id))
        co_return true;
    co_return _matchingRecords(song, *_decodedMeta()).contains(true);
}

QCoro::Task<bool> FavoritesService::toggleFavorite(Song song) {
    // Held until the coroutine ends, so reading, deciding and writing finish before the next
    // queued change starts. Without it, two quick clicks could both read the same old state and
    // both add the song.
    const auto turn = co_await _changes.next();
    QList<int64_t> ids = _readIds();
    // This pointer must outlive meta, which is only a reference into the snapshot.
    const std::shared_ptr<const DecodedMeta> decoded = _decodedMeta();
    const DecodedMeta& meta = *decoded;
    const QList<bool> matching = _matchingRecords(song, meta);
    QList<Song> records;
    records.reserve(meta.records.size());
    // Every matching record is left out, not just the first, so a song recorded twice under
    // different ids leaves no record behind.
    for (qsizetype i = 0; i < meta.records.size(); ++i) {
        if (!matching[i])
            records.append(meta.records[i]);
    }
    // removeAll() also takes the id out of the list, so it has to stay left of ||, where it runs
    // whatever the records say. A stored id or a matching record is enough to make the song a
    // favorite.
    const bool wasFavorite = ids.removeAll(song.id) > 0 || matching.contains(true);
    if (!wasFavorite) {
        ids.append(song.id);
        records.append(song);
    }
    const bool saved = _persist(ids, records);
    // After a refused write the store still holds the old state, so the old answer is returned.
    co_return saved ? !wasFavorite : wasFavorite;
}

QCoro::Task<QList<Song>> FavoritesService::allFavorites(QList<Song> localSongs) {
    // Reading takes no turn in _changes: the records come from one read of the store and nothing
    // is written back.
    co_return CloudLibrarySync::rematchFavorites(_loadMeta(), localSongs);
}

QCoro::Task<QString> FavoritesService::encodeFavoritesForCloud(QList<Song> localSongs) {
    // A turn is needed although the caller only asks for a text, since two of the three cases
    // below write to the store.
    const auto turn = co_await _changes.next();
    const QList<Song> records = _loadMeta();
    const QList<Song> rematched = CloudLibrarySync::rematchFavorites(records, localSongs);
    QList<Song> used;
    if (!rematched.isEmpty()) {
        // Saved without sync because the caller gets the same favorites as the text to upload.
        _persist(idsOf(rematched), rematched, false);
        used = rematched;
    } else if (records.isEmpty()) {
        // Favorites saved before records were kept: rebuild the records from the songs on this device.
        const QList<int64_t> ids = _readIds();
        // The songs found follow the order of localSongs, while the id list is written back
        // unchanged, so ids with no song on this device are kept.
        const QSet<int64_t> idSet(ids.begin(), ids.end());
        for (const Song& s : localSongs) {
            if (idSet.contains(s.id))
                used.append(s);
        }
        if (!used.isEmpty())
            _persist(ids, used, false);
    } else {
        // Records exist but rematching gave nothing: they are encoded as stored, and the store is
        // left alone.
        used = records;
    }
    co_return CloudLibrarySync::encodeFavoritesMeta(used);
}

QCoro::Task<> FavoritesService::replaceAll(QList<Song> songs) {
    const auto turn = co_await _changes.next();
    // The ids are derived from the same songs as the records, so the two keys describe one set. A
    // repeated id is stored once in the id list.
    _persist(idsOf(songs), songs, false);
}

QCoro::Task<> FavoritesService::clearFavorites(bool syncCloud) {
    const auto turn = co_await _changes.next();
    // Both keys go in one call, so that ids and records are cleared together.
    const bool cleared = _prefs().erase({pref_keys::favoriteIds, pref_keys::favoriteMeta}) !=
                         PreferencesStore::WriteResult::failed;
    if (!cleared)
        debugLog(QStringLiteral("Favorites save failed: the preferences store refused the write"));
    // Raised after a refusal too, so that listeners show what the store still holds.
    _bump();
    // The empty list is sent only once the local erase was accepted; otherwise the account would
    // lose favorites this device still keeps.
    if (cleared && syncCloud && !AuthService::suppressCloudSync)
        _syncToCloud(QStringLiteral("[]"));
}

bool FavoritesService::_persist(const QList<int64_t>& ids, const QList<Song>& records, bool syncCloud) {
    QStringList idTexts;
    idTexts.reserve(ids.size());
    for (int64_t id : ids)
        idTexts.append(QString::number(id));
    const QString meta = CloudLibrarySync::encodeFavoritesMeta(records);
    // Both keys in one write: the store holds, now and on disk, the ids and records of one state. A
    // pending write is in use already and reaches the disk with both keys together.
    const PreferencesStore::WriteResult result = _prefs().write(
        {{pref_keys::favoriteIds, PrefValue(idTexts)}, {pref_keys::favoriteMeta, PrefValue(meta)}});
    const bool saved = result != PreferencesStore::WriteResult::failed;
    if (!saved)
        debugLog(QStringLiteral("Favorites save failed: the preferences store refused the write"));
    _bump(); // listeners re-read the store, which now holds the new state or still the old one
    // Only a state the store accepted is uploaded, and both the caller and the global switch can
    // hold the upload back.
    if (saved && syncCloud && !AuthService::suppressCloudSync)
        _syncToCloud(meta);
    return saved;
}

void FavoritesService::_bump() {
    // Raised before the signal, so a handler already reads the new number.
    ++_revision;
    Q_EMIT revisionChanged();
}

void FavoritesService::_syncToCloud(const QString& favoritesJson) {
    AuthService::ProfilePatch patch;
    patch.favoritesJson = favoritesJson;
    // Not awaited: a toggle answers without waiting for the account service, and the local save
    // stands however the upload ends.
    fireAndForget(AuthService::syncProfileToCloud(std::move(patch)),
                  QStringLiteral("syncProfileToCloud failed: "));
}
