// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/playlist_service.h"

#include "models/json.h"
#include "platform/async.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/auth_service.h"
#include "services/cloud_library_sync.h"

#include <QDateTime>
#include <QJSEngine>
#include <QVariantMap>

#include <utility>

// Keeps the playlists in one list in memory and writes that list as a single JSON text to the
// preferences store. A change waits for its turn in _changes, makes sure the stored list has been
// read, edits a copy and hands it to _commit. That swaps the copy in, lets _save write it, and
// puts the old list back when the store refuses. replaceAll and clearAll skip the reading because
// they discard the old content. After a successful write, _save may also start an upload of the
// same text.
PlaylistService& PlaylistService::instance() {
    static PlaylistService* s = new PlaylistService();
    return *s;
}

PlaylistService* PlaylistService::create(QQmlEngine*, QJSEngine*) {
    PlaylistService* s = &instance();
    // The engine would otherwise own the object and could delete it while C++ callers of
    // instance() still use it.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

PreferencesStore& PlaylistService::_prefs() {
    return Platform::instance().preferences();
}

QVariantList PlaylistService::playlistsVariant() const {
    QVariantList out;
    out.reserve(_playlists.size());
    for (const Playlist& p : _playlists)
        out.append(QVariantMap{{QStringLiteral("id"), p.id},
                               {QStringLiteral("name"), p.name},
                               {QStringLiteral("count"), int(p.songs.size())}});
    return out;
}

// Answers a copy, which stays valid when a later change replaces the list.
std::optional<Playlist> PlaylistService::playlistById(const QString& id) const {
    for (const Playlist& p : _playlists) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

void PlaylistService::_readStore() {
    const std::optional<QString> text = _prefs().getString(pref_keys::playlists);
    if (!text)
        return;                                          // nothing stored: the list stays as it is
    const OrderedJson decoded = json_util::parse(*text); // throws FormatException on bad JSON
    if (!decoded.is_array())
        throw FormatException("the stored playlists are not a list");
    // Filled separately and moved in last, so an element that throws halfway leaves _playlists
    // untouched. Setting _loaded and notifying are left to the callers.
    QList<Playlist> read;
    read.reserve(qsizetype(decoded.size()));
    for (const auto& element : decoded)
        read.append(Playlist::fromJson(element));
    _playlists = std::move(read);
}

// Nothing here suspends, so no queued change on this thread can run between the read and the flag.
// Once a change has done the first load, this returns early and cannot read over it.
QCoro::Task<> PlaylistService::loadPlaylists() {
    if (_loaded)
        co_return;
    _readStore();
    _loaded = true;
    Q_EMIT changed();
}

// Called with the turn held. It does not throw for unreadable text, so the change that asked for
// it can go on.
void PlaylistService::_loadBeforeChange() {
    if (_loaded)
        return;
    try {
        _readStore();
    } catch (...) {
        // The change would otherwise overwrite a text nobody can read any more; keep a copy of it.
        debugLog(QStringLiteral("Playlist error: ") + errorText(std::current_exception()));
        if (const auto text = _prefs().getString(pref_keys::playlists))
            (void)_prefs().setString(pref_keys::playlistsUnreadable,
                                     *text); // a best-effort copy; the log has the error

        _playlists.clear();
    }
    // Set after a failed read too; the next change then builds on the list in memory instead of
    // reading the bad text again.
    _loaded = true;
}

QString PlaylistService::_newId() const {
    qint64 id = QDateTime::currentMSecsSinceEpoch();
    // Two playlists made within one millisecond would share an id, and deleting one would delete both.
    for (bool taken = true; taken;) {
        // The scan restarts after each step because the list is not sorted by id: with "1001" and
        // "1000" stored and the clock at 1000, 1000 moves to 1001, which only a new pass finds
        // taken, and the result is 1002.
        taken = false;
        for (const Playlist& p : _playlists) {
            if (p.id == QString::number(id)) {
                taken = true;
                ++id;
                break;
            }
        }
    }
    return QString::number(id);
}

QCoro::Task<QString> PlaylistService::createPlaylist(QString name, QList<Song> songs) {
    // Kept in a variable so that the turn lasts until the coroutine ends; the next change then
    // starts from this one's result.
    const auto turn = co_await _changes.next();
    _loadBeforeChange();
    // The id is chosen after loading, so it is also checked against the stored playlists.
    const QString id = _newId();
    QList<Playlist> next = _playlists;
    next.append(Playlist(id, name, std::move(songs)));
    _commit(std::move(next));
    co_return QString(id);
}

QCoro::Task<> PlaylistService::_editPlaylist(QString playlistId, std::function<bool(Playlist&)> edit) {
    const auto turn = co_await _changes.next();
    _loadBeforeChange();
    // The edit works on a copy, so a refused edit is simply dropped and _playlists never shows a
    // half-made change.
    QList<Playlist> next = _playlists;
    for (Playlist& p : next) {
        if (p.id != playlistId)
            continue;
        if (edit(p))
            _commit(std::move(next));
        // The list may have been moved away by _commit, so the loop must not touch it again.
        co_return;
    }
}

QCoro::Task<> PlaylistService::addSongToPlaylist(QString playlistId, Song song) {
    // Capturing by reference works because the parameters live in this coroutine's frame, which
    // waits here until the edit is done.
    co_await _editPlaylist(std::move(playlistId), [&](Playlist& p) {
        for (const Song& s : p.songs) {
            if (s.id == song.id)
                return false; // already there: nothing saved, nobody told
        }
        p.songs.append(std::move(song));
        return true;
    });
}

QCoro::Task<> PlaylistService::removeSongFromPlaylist(QString playlistId, int64_t songId) {
    co_await _editPlaylist(std::move(playlistId), [&](Playlist& p) {
        p.songs.removeIf([&](const Song& s) { return s.id == songId; });
        // Answers true even if no song matched, so the list is saved and announced either way.
        return true;
    });
}

QCoro::Task<> PlaylistService::renamePlaylist(QString playlistId, QString name) {
    co_await _editPlaylist(std::move(playlistId), [&](Playlist& p) {
        if (p.name == name)
            return false;
        p.name = std::move(name);
        return true;
    });
}

QCoro::Task<> PlaylistService::moveSongInPlaylist(QString playlistId, int from, int to) {
    co_await _editPlaylist(std::move(playlistId), [&](Playlist& p) {
        const int count = int(p.songs.size());
        // The rows are checked against the list as it is when the turn comes, which earlier queued
        // changes may have shortened.
        if (from == to || from < 0 || to < 0 || from >= count || to >= count)
            return false;
        // The target is the final row: moving 0 to 2 in A, B, C, D gives B, C, A, D.
        p.songs.move(from, to);
        return true;
    });
}

QCoro::Task<> PlaylistService::deletePlaylist(QString id) {
    const auto turn = co_await _changes.next();
    _loadBeforeChange();
    QList<Playlist> next = _playlists;
    next.removeIf([&](const Playlist& p) { return p.id == id; });
    _commit(std::move(next));
}

QCoro::Task<> PlaylistService::replaceAll(QList<Playlist> playlists) {
    const auto turn = co_await _changes.next();
    // The stored list is about to be replaced, so it need not be read. Setting the flag first also
    // lets listeners of changed() see loaded as true.
    _loaded = true;
    _commit(std::move(playlists), false);
}

QCoro::Task<> PlaylistService::clearAll() {
    const auto turn = co_await _changes.next();
    _loaded = true;
    _commit({}, false);
}

void PlaylistService::_commit(QList<Playlist> next, bool syncCloud) {
    // The swap comes before the save because _save encodes _playlists itself.
    QList<Playlist> previous = std::exchange(_playlists, std::move(next));
    if (!_save(syncCloud))
        _playlists = std::move(previous); // memory keeps matching the store
    Q_EMIT changed();
}

bool PlaylistService::_save(bool syncCloud) {
    const QString text = CloudLibrarySync::encodePlaylistsJson(_playlists);
    if (!_prefs().setString(pref_keys::playlists, text)) {
        debugLog(QStringLiteral("Playlist save failed: the preferences store refused the write"));
        return false;
    }
    // Reached only after the store took the text, so a refused change is not uploaded.
    if (syncCloud && !AuthService::suppressCloudSync) {
        AuthService::ProfilePatch patch;
        patch.playlistsJson = text;
        // The upload is not awaited; if it fails, the local save stands and the result is still
        // true.
        fireAndForget(AuthService::syncProfileToCloud(std::move(patch)),
                      QStringLiteral("syncProfileToCloud failed: "));
    }
    return true;
}

// Clears memory only. The stored text stays, and the next load reads it again.
void PlaylistService::resetForTest() {
    _playlists.clear();
    _loaded = false;
}
