// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/playlists_screen_state.h"

#include "platform/async.h"
#include "platform/platform.h"
#include "services/local_music_service.h"
#include "services/localization.h"
#include "services/playlist_files.h"
#include "services/playlist_service.h"
#include "widgets/snack_bar_service.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace {

// Creates, deletes, imports and exports playlists for the playlists tab; imports and exports
// report their outcome in snack bars. The import and export entry points do nothing while busy is
// set; otherwise they ask through the platform's file picker and hand over to importFiles or
// exportTo, which need no dialog. After the picker returns, a QPointer tells whether this object
// still exists, as it may have been destroyed during the wait. The playlists themselves stay in
// PlaylistService, so no list is kept here.
QString translated(const char* key, const QVariantMap& args = {}) {
    return Localization::instance().tr(QString::fromLatin1(key), args);
}

} // namespace

PlaylistsScreenState::PlaylistsScreenState(QObject* parent) : QObject(parent) {}

// The flag is stored before the signal goes out, so a reader reacting to busyChanged sees the new
// value.
void PlaylistsScreenState::_setBusy(bool busy) {
    if (busy == _busy)
        return;
    _busy = busy;
    Q_EMIT busyChanged();
}

void PlaylistsScreenState::createPlaylist(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // The name is passed by value into the coroutine, so it stays valid after this method has
    // returned.
    fireAndForget(
        [](QString n) -> QCoro::Task<> { co_await PlaylistService::instance().createPlaylist(n); }(trimmed),
        QStringLiteral("Playlist error: "));
}

void PlaylistsScreenState::deletePlaylist(const QString& id) {
    fireAndForget(PlaylistService::instance().deletePlaylist(id), QStringLiteral("Playlist error: "));
}

void PlaylistsScreenState::importPlaylists() {
    if (!_busy)
        fireAndForget(_pickAndImport(), QStringLiteral("Playlist import failed: "));
}

void PlaylistsScreenState::exportPlaylist(const QString& id) {
    if (!_busy)
        fireAndForget(_pickAndExport(id), QStringLiteral("Playlist export failed: "));
}

QCoro::Task<> PlaylistsScreenState::_pickAndImport() {
    QPointer<PlaylistsScreenState> self(this);
    const auto picked = co_await Platform::instance().filePicker().pickFiles(
        translated("import_playlist"), true, PlaylistFiles::importExtensions());
    // An empty optional ends the import quietly, without a snack bar.
    if (!self || !picked)
        co_return;
    QStringList paths;
    // Files without a path are left out; if none has one, importFiles gets an empty list and
    // returns before touching busy.
    for (const PickedFile& f : *picked) {
        if (f.path)
            paths.append(*f.path);
    }
    co_await importFiles(paths);
}

// Imports the files one after another, each in its own try block, so a bad file costs only its own
// playlist: if the second of three throws, it gets an error message and the third is still tried.
// The loop uses only locals and service singletons, so it runs to its end even if this object is
// destroyed meanwhile.
QCoro::Task<> PlaylistsScreenState::importFiles(QStringList paths) {
    if (paths.isEmpty())
        co_return;
    QPointer<PlaylistsScreenState> self(this);
    _setBusy(true);
    // Local entries are matched to the songs on this computer by path.
    LocalMusicService scanner;
    QList<Song> library;
    try {
        // Scanned once before the loop, and the result serves every file.
        library = co_await scanner.fetchLocalSongs();
    } catch (...) {
        // Without a library every local entry plays from its path.
    }
    for (const QString& path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        try {
            const PlaylistImport imported = PlaylistFiles::importFile(path, library);
            // A file that yields no songs counts as failed, so no empty playlist is created.
            if (imported.songs.isEmpty()) {
                SnackBarService::instance().show(
                    translated("playlist_import_failed", {{QStringLiteral("name"), fileName}}),
                    SnackBarService::Error);
                continue;
            }
            co_await PlaylistService::instance().createPlaylist(imported.name, imported.songs);
            // Skipped entries do not undo the import: with 10 songs found and 2 skipped, the
            // playlist is kept with 10, but the message uses the error style.
            if (imported.skipped > 0)
                SnackBarService::instance().show(
                    translated("playlist_import_skipped", {{QStringLiteral("name"), imported.name},
                                                           {QStringLiteral("count"), imported.songs.size()},
                                                           {QStringLiteral("skipped"), imported.skipped}}),
                    SnackBarService::Error);
            else
                SnackBarService::instance().show(
                    translated("playlist_imported", {{QStringLiteral("name"), imported.name},
                                                     {QStringLiteral("count"), imported.songs.size()}}),
                    SnackBarService::Success);
        } catch (...) {
            debugLog(QStringLiteral("Playlist import failed: ") + errorText(std::current_exception()));
            SnackBarService::instance().show(
                translated("playlist_import_failed", {{QStringLiteral("name"), fileName}}),
                SnackBarService::Error);
        }
    }
    // After the loop this is the first use of a member, so the object must be checked here.
    if (self)
        _setBusy(false);
}

QCoro::Task<> PlaylistsScreenState::_pickAndExport(QString id) {
    QPointer<PlaylistsScreenState> self(this);
    const auto folder =
        co_await Platform::instance().filePicker().getDirectoryPath(translated("export_playlist"));
    if (!self || !folder)
        co_return;
    co_await exportTo(id, *folder);
}

// Answers an empty string both for an id the store lacks, which shows no message, and for a failed
// write, which does. Nothing is awaited inside, so the body runs in one go and needs no QPointer.
QCoro::Task<QString> PlaylistsScreenState::exportTo(QString id, QString folder) {
    const std::optional<Playlist> playlist = PlaylistService::instance().playlistById(id);
    if (!playlist)
        co_return QString();
    const QString path = QDir(folder).filePath(PlaylistFiles::exportFileName(playlist->name));
    // Written whole or not at all: a half-written playlist file is worse than none.
    QSaveFile file(path);
    // The steps short-circuit: write is tried only on an open file, and commit only after a write
    // that did not return -1. Until commit succeeds the data sits in a temporary file, so an
    // existing playlist file of that name keeps its content.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(PlaylistFiles::exportM3u8(*playlist)) >= 0 && file.commit();
    if (!written) {
        debugLog(QStringLiteral("Playlist export failed: ") + file.errorString());
        SnackBarService::instance().show(
            translated("playlist_export_failed", {{QStringLiteral("name"), playlist->name}}),
            SnackBarService::Error);
        co_return QString();
    }
    SnackBarService::instance().show(translated("playlist_exported", {{QStringLiteral("path"), path}}),
                                     SnackBarService::Success);
    co_return QString(path);
}
