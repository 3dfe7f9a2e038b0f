// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/open_requests.h"

#include "models/song.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"
#include "services/local_music_paths.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/player_service.h"
#include "services/playlist_files.h"
#include "services/playlist_service.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>

#include <sys/stat.h>

namespace {

// Takes paths and file addresses from outside, sorts them by kind and handles each kind in its own
// way. open() is the main route: sort() resolves and groups the entries, queueForLibrary() leaves
// audio files and folders as pending paths for the library, and importPlaylists() turns playlist
// files into stored playlists. openUrls() feeds a drop into open(), while canOpen() asks kindOf()
// beforehand whether the drop is worth accepting.
QString pathOf(const QString& entry) {
    if (entry.startsWith(QLatin1String("file:"))) {
        const QUrl url(entry);
        return url.isLocalFile() ? url.toLocalFile() : entry;
    }
    return local_music::resolveOpenedPath(entry);
}

QString extensionOf(const QString& path) {
    // The dot must come after the last slash: "/a.b/song" has no extension, while "/m/Song.FLAC"
    // gives "flac".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

} // namespace

OpenRequests& OpenRequests::instance() {
    // Created on first use and never deleted, so no destructor runs at exit and coroutines can go
    // on using the object.
    static OpenRequests* s = new OpenRequests();
    return *s;
}

OpenRequests* OpenRequests::create(QQmlEngine*, QJSEngine*) {
    OpenRequests* s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership); // lives for the whole process
    return s;
}

OpenRequests::Kind OpenRequests::kindOf(const QString& entry) {
    const QString path = pathOf(entry);
    // The disk is asked before the extension, so a folder named "live.mp3" is a folder, and so is
    // a symbolic link to one. A path that stat() cannot reach is judged by its extension alone.
    struct stat info {};
    // Through the exact bytes: a name that is not UTF-8 is still found.
    if (::stat(native_path::encode(path).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return Kind::folder;
    const QString ext = extensionOf(path);
    if (PlaylistFiles::importExtensions().contains(ext))
        return Kind::playlist;
    // These extensions are compared with their dot, the playlist ones above without it. An
    // extension found in both lists counts as a playlist.
    if (LocalMusicService::audioExtensions().contains(QLatin1Char('.') + ext))
        return Kind::audio;
    return Kind::unsupported;
}

OpenRequests::Sorted OpenRequests::sort(const QStringList& paths) {
    Sorted out;
    for (const QString& entry : paths) {
        if (entry.trimmed().isEmpty())
            continue;
        const QString path = pathOf(entry);
        switch (kindOf(path)) {
        case Kind::audio:
            out.audio << path;
            break;
        case Kind::folder:
            // Cleaning makes "/music/" and "/music" the same text, which the plain string
            // comparison in queueForLibrary() needs to store a folder only once.
            out.folders << QDir::cleanPath(path);
            break;
        case Kind::playlist:
            out.playlists << path;
            break;
        case Kind::unsupported:
            out.unsupported << path;
            break;
        }
    }
    return out;
}

bool OpenRequests::queueForLibrary(const Sorted& sorted) {
    if (!sorted.folders.isEmpty()) {
        PreferencesStore& prefs = Platform::instance().preferences();
        QStringList stored = prefs.getStringList(pref_keys::musicFolders).value_or(QStringList());
        const qsizetype before = stored.size();
        for (const QString& folder : sorted.folders)
            if (!stored.contains(folder))
                stored.append(folder);
        // The preference is written only when a folder was added. A failed write is just logged,
        // and the folders are still queued to play below.
        if (stored.size() != before && !prefs.setStringList(pref_keys::musicFolders, stored))
            debugLog(QStringLiteral("Open error: the folders could not be stored"));
    }
    // Audio files come first and folders after them, whatever order they were given in.
    const QStringList wanted = sorted.audio + sorted.folders;
    if (wanted.isEmpty())
        return false;
    // This replaces the paths of an earlier request rather than adding to them.
    LocalMusicService::pendingOpenPaths = wanted;
    return true;
}

QCoro::Task<QList<Song>> OpenRequests::importPlaylists(QStringList playlists) {
    QList<Song> first;
    if (playlists.isEmpty())
        co_return first;
    // Local entries are matched to the songs on this computer by path.
    LocalMusicService scanner;
    QList<Song> library;
    try {
        library = co_await scanner.fetchLocalSongs();
    } catch (...) {
        // Without a library every local entry plays from its path.
    }
    for (const QString& path : playlists) {
        const QString fileName = QFileInfo(path).fileName();
        try {
            const PlaylistImport imported = PlaylistFiles::importFile(path, library);
            // A file that yields no songs counts as a failed import, so no empty playlist is
            // created.
            if (imported.songs.isEmpty()) {
                SnackBarService::instance().show(
                    translated("playlist_import_failed", {{QStringLiteral("name"), fileName}}),
                    SnackBarService::Error);
                continue;
            }
            // Each playlist is awaited before the next file is read, so they are created in the
            // given order.
            co_await PlaylistService::instance().createPlaylist(imported.name, imported.songs);
            SnackBarService::instance().show(
                Localization::instance().plural(QStringLiteral("playlist_imported"), imported.songs.size(),
                                                {{QStringLiteral("name"), imported.name}}),
                SnackBarService::Success);
            // Reached only once the playlist has been created: if the first file fails and the
            // second succeeds, the second one's songs are returned.
            if (first.isEmpty())
                first = imported.songs;
        } catch (...) {
            // Caught for each file, so one bad playlist does not stop the ones after it.
            debugLog(QStringLiteral("Playlist import failed: ") + errorText(std::current_exception()));
            SnackBarService::instance().show(
                translated("playlist_import_failed", {{QStringLiteral("name"), fileName}}),
                SnackBarService::Error);
        }
    }
    co_return first;
}

// The list is taken by value because openUrls() passes a local one, which is gone once this
// coroutine is suspended and its caller returns.
QCoro::Task<> OpenRequests::open(QStringList paths, bool playPlaylists) {
    const Sorted sorted = sort(paths);
    for (const QString& path : sorted.unsupported)
        SnackBarService::instance().show(
            translated("open_unsupported", {{QStringLiteral("name"), QFileInfo(path).fileName()}}),
            SnackBarService::Error);
    const bool queued = queueForLibrary(sorted);
    // The pending paths are set before the tick is raised, so whatever reacts to it already finds
    // them.
    if (queued)
        LocalMusicService::libraryTick().raise();
    const QList<Song> imported = co_await importPlaylists(sorted.playlists);
    // Files and folders given beside a playlist play; the playlist is kept for later.
    if (!queued && playPlaylists && !imported.isEmpty()) {
        try {
            co_await PlayerService::instance().playQueue(imported, 0);
        } catch (...) {
            // PlayerService has logged it and the snack bar has said it.
        }
    }
    // Also emitted when nothing could be opened or when playback failed.
    Q_EMIT opened();
}

void OpenRequests::openUrls(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths << url.toLocalFile();
    fireAndForget(open(paths), QStringLiteral("Open error: "));
}

bool OpenRequests::canOpen(const QList<QUrl>& urls) const {
    // One file that can be opened is enough: a song dropped together with a text document is
    // accepted, and open() then reports the document as unsupported.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && kindOf(url.toLocalFile()) != Kind::unsupported)
            return true;
    return false;
}
