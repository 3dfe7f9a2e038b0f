// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/local_music_service.h"

#include "services/local_music_paths.h"

#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/localization.h"
#include "services/tag_service.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

// Turns scans of the disk into songs and albums, and handles the two picker actions that extend
// the library. fetchLocalSongs keeps its result in _songs; fetchAlbums and fetchSongsFromAlbum
// work from that list and scan only when it is empty. The pickers store the chosen paths in the
// preferences and raise libraryTick to tell views to reload. Opened files also wait in
// pendingOpenPaths until takePendingOpenSongs is given a song list to find them in.
QStringList LocalMusicService::pendingOpenPaths;

void LibraryTick::raise() {
    ++_value;
    Q_EMIT changed();
}

using namespace local_music;

LibraryTick& LocalMusicService::libraryTick() {
    static LibraryTick tick;
    return tick;
}

const QStringList& LocalMusicService::audioExtensions() {
    static const QStringList all = {QStringLiteral(".mp3"),  QStringLiteral(".m4a"),  QStringLiteral(".aac"),
                                    QStringLiteral(".wav"),  QStringLiteral(".flac"), QStringLiteral(".ogg"),
                                    QStringLiteral(".opus"), QStringLiteral(".wma"),  QStringLiteral(".aiff"),
                                    QStringLiteral(".aif")};
    return all;
}

LocalMusicService::LocalMusicService() : _songs(std::make_shared<QList<Song>>()) {}

QCoro::Task<QList<Song>> LocalMusicService::fetchLocalSongs() {
    auto held = _songs; // taken before the first wait: the instance may be gone when the scan ends
    TagService& tags = TagService::instance();
    // Noted before the scan starts, so the comparison afterwards can tell whether tags arrived in
    // the meantime.
    const uint64_t arrivedBefore = tags.arrivals();
    QList<Song> songs = co_await _fetchDesktopSongs();
    // Tags that arrived while the scan sorted were announced before anyone held these songs.
    if (tags.arrivals() != arrivedBefore)
        tags.applyArrivedSince(songs, arrivedBefore);
    *held = songs;
    co_return songs;
}

QCoro::Task<QList<Album>> LocalMusicService::fetchAlbums() {
    auto held = _songs;
    // Empty means either that no scan has run or that the last one found nothing; both lead to a
    // scan. held shares the list that fetchLocalSongs fills, so it is up to date after the wait.
    if (held->isEmpty())
        co_await fetchLocalSongs();
    co_return _albumsFromSongs(*held);
}

QCoro::Task<QList<Song>> LocalMusicService::fetchSongsFromAlbum(int64_t albumId) {
    auto held = _songs;
    if (held->isEmpty())
        co_await fetchLocalSongs();
    QList<Song> result;
    for (const Song& song : *held) {
        if (song.albumId.value_or(0) == albumId)
            result.append(song);
    }
    co_return result;
}

QList<Album> LocalMusicService::_albumsFromSongs(const QList<Song>& songs) {
    QList<Album> albums;
    QHash<int64_t, qsizetype> indexByKey;
    for (const Song& song : songs) {
        // Songs without an album id are grouped by a hash of their album text. _stableId
        // lower-cases it, so "Live" and "live" share a group.
        const int64_t key = song.albumId
                                ? *song.albumId
                                : _stableId(QStringLiteral("album:") + song.album.value_or(QString()));
        auto it = indexByKey.constFind(key);
        if (it != indexByKey.constEnd()) {
            ++albums[*it].songCount;
            continue;
        }
        // Empty texts and the unknown tag both count as missing. The first song of a group decides
        // the album's name and artist; later ones only raise the count.
        const bool hasAlbum = song.album && !song.album->isEmpty() && *song.album != kUnknownTag;
        const bool hasArtist = !song.artist.isEmpty() && song.artist != kUnknownTag;
        indexByKey.insert(key, albums.size());
        albums.append(Album(key, hasAlbum ? *song.album : QStringLiteral("Unknown Album"),
                            hasArtist ? song.artist : QStringLiteral("Unknown Artist"), std::nullopt, 1,
                            std::nullopt, song.id));
    }
    // Names are lower-cased once per album instead of at every comparison. The stable sort keeps
    // albums with equal names in order of first appearance: "b", "A", "B" becomes "A", "b", "B".
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(albums.size());
    for (qsizetype i = 0; i < albums.size(); ++i)
        keys.emplace_back(albums[i].name.toLower(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Album> sorted;
    sorted.reserve(albums.size());
    for (const auto& key : keys)
        sorted.append(albums[key.second]);
    return sorted;
}

// ---- picker actions ----

QCoro::Task<bool> LocalMusicService::openAudioFiles() {
    QStringList filter;
    for (const QString& ext : audioExtensions())
        filter.append(ext.mid(1));
    std::optional<QList<PickedFile>> picked;
    try {
        picked = co_await Platform::instance().filePicker().pickFiles(
            QStringLiteral("Open audio files"), true, filter,
            Localization::instance().tr(QStringLiteral("audio_files_filter")));
    } catch (...) {
        debugLog(QStringLiteral("openAudioFiles failed: ") + errorText(std::current_exception()));
        co_return false;
    }
    if (!picked || picked->isEmpty())
        co_return false;

    QStringList paths;
    for (const PickedFile& file : *picked) {
        if (file.path && !file.path->trimmed().isEmpty())
            paths.append(*file.path);
    }
    if (paths.isEmpty())
        co_return false;

    PreferencesStore& prefs = Platform::instance().preferences();
    QStringList stored = prefs.getStringList(pref_keys::musicFiles).value_or(QStringList());
    const qsizetype before = stored.size();
    for (const QString& path : paths) {
        if (!stored.contains(path))
            stored.append(path);
    }
    // The files still play now when they cannot be remembered; the log says why they are gone next time.
    if (stored.size() != before && !prefs.setStringList(pref_keys::musicFiles, stored))
        debugLog(QStringLiteral("openAudioFiles failed: the opened files could not be stored"));

    pendingOpenPaths = paths;
    libraryTick().raise();
    co_return true;
}

QCoro::Task<bool> LocalMusicService::addMusicFolder() {
    std::optional<QString> folder;
    try {
        folder =
            co_await Platform::instance().filePicker().getDirectoryPath(QStringLiteral("Add music folder"));
    } catch (...) {
        debugLog(QStringLiteral("addMusicFolder failed: ") + errorText(std::current_exception()));
        co_return false;
    }
    if (!folder || folder->trimmed().isEmpty())
        co_return false;

    PreferencesStore& prefs = Platform::instance().preferences();
    QStringList stored = prefs.getStringList(pref_keys::musicFolders).value_or(QStringList());
    if (!stored.contains(*folder)) {
        stored.append(*folder);
        // Scans read the folders from the store only: a folder that could not be stored is not added.
        if (!prefs.setStringList(pref_keys::musicFolders, stored)) {
            debugLog(QStringLiteral("addMusicFolder failed: the folder could not be stored"));
            co_return false;
        }
    }
    libraryTick().raise();
    co_return true;
}

QStringList LocalMusicService::libraryFolders() {
    QStringList roots;
    QStringList stored;
    try {
        stored =
            Platform::instance().preferences().getStringList(pref_keys::musicFolders).value_or(QStringList());
    } catch (...) {
        // Unreadable: the default folders alone, as a scan would find them.
    }
    for (const QString& folder : _defaultMusicFolders() + stored) {
        if (!roots.contains(folder))
            roots.append(folder);
    }
    return roots;
}

bool LocalMusicService::isAddedFolder(const QString& folder) {
    if (_defaultMusicFolders().contains(folder))
        return false;
    try {
        return Platform::instance()
            .preferences()
            .getStringList(pref_keys::musicFolders)
            .value_or(QStringList())
            .contains(folder);
    } catch (...) {
        return false;
    }
}

bool LocalMusicService::removeMusicFolder(const QString& folder) {
    if (!isAddedFolder(folder))
        return false;
    PreferencesStore& prefs = Platform::instance().preferences();
    QStringList stored = prefs.getStringList(pref_keys::musicFolders).value_or(QStringList());
    stored.removeAll(folder);
    if (!prefs.setStringList(pref_keys::musicFolders, stored)) {
        debugLog(QStringLiteral("removeMusicFolder failed: the folder list could not be stored"));
        return false;
    }
    libraryTick().raise();
    return true;
}

QList<Song> LocalMusicService::takePendingOpenSongs(const QList<Song>& songs) {
    if (pendingOpenPaths.isEmpty())
        return {};
    QSet<QString> wanted;
    // A folder handed over (by "Open with" or a drop) plays every song under it, in the order of
    // their paths (an album's files are numbered).
    QStringList folders;
    for (const QString& path : pendingOpenPaths) {
        const QString resolved = resolveOpenedPath(path);
        struct stat st {};
        if (::stat(native_path::encode(resolved).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            folders << _normalizePath(resolved + QLatin1Char('/'));
        else
            wanted.insert(_normalizePath(resolved));
    }
    pendingOpenPaths = QStringList();

    QList<Song> result;
    QList<Song> inFolders;
    for (const Song& song : songs) {
        const QString path = _normalizePath(song.data);
        if (wanted.contains(path))
            result.append(song);
        else if (std::any_of(folders.cbegin(), folders.cend(),
                             [&](const QString& folder) { return path.startsWith(folder); }))
            inFolders.append(song);
    }
    std::stable_sort(inFolders.begin(), inFolders.end(),
                     [](const Song& a, const Song& b) { return a.data < b.data; });
    return result + inFolders;
}

QCoro::Task<LibraryAccessState> LocalMusicService::checkLibraryAccess() {
    co_return LibraryAccessState::granted;
}
