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

#include <utility>

namespace {

/// Why entries of @p imported were left out, as a translated list.
QString reasonsText(const PlaylistImport& imported) {
    // Parts follow the order of imported.reasons, and an empty list gives an empty string. Two
    // reasons give two translated phrases with the translated separator between them. There is no
    // default case, so a new ImportRefusal value adds no text until it gets a case here.
    QStringList parts;
    for (const ImportRefusal reason : imported.reasons) {
        switch (reason) {
        case ImportRefusal::unreadable:
            parts << translated("import_reason_unreadable");
            break;
        case ImportRefusal::address:
            parts << translated("import_reason_address");
            break;
        case ImportRefusal::notAudio:
            parts << translated("import_reason_not_audio");
            break;
        case ImportRefusal::outsideHome:
            parts << translated("import_reason_outside_home");
            break;
        case ImportRefusal::tooMany:
            parts << translated("import_reason_too_many");
            break;
        }
    }
    return parts.join(translated("list_separator"));
}

} // namespace

PlaylistsScreenState::PlaylistsScreenState(QObject* parent) : QObject(parent) {}

// Emits busyChanged only on a real change, so setting the same value twice causes no second update
// in bound views.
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
    // The lambda captures nothing and takes the name as a parameter. Parameters are copied into
    // the coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement.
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
    // Taken before the dialog opens, because the user can leave the page while it is up. After the
    // await the ticket is tested before importFiles touches this object.
    const RequestTicket alive = _lifetime.ticket();
    const auto picked = co_await Platform::instance().filePicker().pickFiles(
        translated("import_playlist"), true, PlaylistFiles::importExtensions(),
        translated("playlist_files_filter"));
    if (!alive || !picked)
        co_return;
    // Picked files that come without a local path are left out. If none has one, importFiles gets
    // an empty list and returns before it turns busy on.
    QStringList paths;
    for (const PickedFile& f : *picked) {
        if (f.path)
            paths.append(*f.path);
    }
    co_await importFiles(paths);
}

QCoro::Task<> PlaylistsScreenState::importFiles(QStringList paths) {
    if (paths.isEmpty())
        co_return;
    // From here the import can outlast the page. The loop works with its own parameters, locals
    // and the services, and the ticket guards the one later use of this object, the reset of busy.
    const RequestTicket alive = _lifetime.ticket();
    _setBusy(true);
    // Local entries are matched to the songs on this computer by path.
    LocalMusicService scanner;
    // Stays empty when the scan throws; the import then goes on without matches instead of
    // stopping. The scan runs once and its result serves each file in the list.
    QList<Song> library;
    try {
        library = co_await scanner.fetchLocalSongs();
    } catch (...) {
        // Without a library every local entry plays from its path.
    }
    for (const QString& path : paths) {
        const QString fileName = QFileInfo(path).fileName();
        // The try sits inside the loop, so a file that fails gets its own message and the next one
        // is still imported.
        try {
            const PlaylistImport imported = PlaylistFiles::importFile(path, library);
            // No playlist is created for a file that yields no songs. If entries were skipped the
            // message gives the reasons, otherwise it is the general failure text.
            if (imported.songs.isEmpty()) {
                SnackBarService::instance().show(
                    imported.skipped > 0
                        ? translated("playlist_import_refused",
                                     {{QStringLiteral("name"), fileName},
                                      {QStringLiteral("reasons"), reasonsText(imported)}})
                        : translated("playlist_import_failed", {{QStringLiteral("name"), fileName}}),
                    SnackBarService::Error);
                continue;
            }
            // Awaited before any message, so success is shown only once the store has finished. If
            // it throws, the catch below reports the file by name instead.
            co_await PlaylistService::instance().createPlaylist(imported.name, imported.songs);
            const Localization& l = Localization::instance();
            const qsizetype count = imported.songs.size();
            // A partial import is still kept but shown in the error style. With 7 songs taken and
            // 3 left out, the plural form is chosen by 3, "songs" holds the counted text for 7 and
            // "skipped" holds 3.
            if (imported.skipped > 0)
                SnackBarService::instance().show(
                    l.plural(QStringLiteral("playlist_import_skipped"), imported.skipped,
                             {{QStringLiteral("name"), imported.name},
                              {QStringLiteral("songs"), l.plural(QStringLiteral("songs_count"), count)},
                              {QStringLiteral("skipped"), imported.skipped},
                              {QStringLiteral("reasons"), reasonsText(imported)}}),
                    SnackBarService::Error);
            else
                SnackBarService::instance().show(l.plural(QStringLiteral("playlist_imported"), count,
                                                          {{QStringLiteral("name"), imported.name}}),
                                                 SnackBarService::Success);
        } catch (...) {
            // The exception text goes to the log only; the user sees the file name in a translated
            // message.
            debugLog(QStringLiteral("Playlist import failed: ") + errorText(std::current_exception()));
            SnackBarService::instance().show(
                translated("playlist_import_failed", {{QStringLiteral("name"), fileName}}),
                SnackBarService::Error);
        }
    }
    // Reached on success and failure alike, since the scan and each file catch their own
    // exceptions. If the page is gone there is no flag left to reset.
    if (alive)
        _setBusy(false);
}

QCoro::Task<> PlaylistsScreenState::_pickAndExport(QString id) {
    const RequestTicket alive = _lifetime.ticket();
    // Looked up before the dialog, both to propose a file name and to avoid asking for a place for
    // a playlist that no longer exists.
    const std::optional<Playlist> playlist = PlaylistService::instance().playlistById(id);
    if (!playlist)
        co_return;
    QStringList extensions;
    extensions << QStringLiteral("m3u8") << QStringLiteral("m3u");
    const auto path = co_await Platform::instance().filePicker().saveFile(
        translated("export_playlist"), PlaylistFiles::exportFileName(playlist->name), extensions,
        translated("playlist_files_filter"));
    if (!alive || !path || path->trimmed().isEmpty())
        co_return;
    const QFileInfo target(*path);
    // exists() follows a symbolic link and answers false when its target is missing, so
    // isSymLink() is needed to ask about a dangling link too.
    if (target.exists() || target.isSymLink()) {
        // The export stops here and resumes in answerReplace. Both values are stored before the
        // signal, because a directly connected handler may answer at once.
        _pendingId = id;
        _pendingPath = *path;
        Q_EMIT replaceRequested(target.fileName());
        co_return;
    }
    co_await exportTo(id, *path);
}

void PlaylistsScreenState::answerReplace(bool replace) {
    // Both values are taken and cleared whatever the answer, so a second answer finds an empty
    // path and writes nothing.
    const QString id = std::exchange(_pendingId, QString());
    const QString path = std::exchange(_pendingPath, QString());
    if (replace && !path.isEmpty())
        fireAndForget(
            [](QPointer<PlaylistsScreenState> self, QString i, QString p) -> QCoro::Task<> {
                if (self)
                    co_await self->exportTo(i, p);
            }(this, id, path),
            QStringLiteral("Playlist export failed: "));
}

QCoro::Task<QString> PlaylistsScreenState::exportTo(QString id, QString path) {
    // Fetched again rather than passed in, because the playlist may have been edited or deleted
    // while a dialog was open. The file gets the state at the moment of writing.
    const std::optional<Playlist> playlist = PlaylistService::instance().playlistById(id);
    if (!playlist)
        co_return QString();
    // Written whole or not at all: a half-written playlist file is worse than none.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only in commit(). When open or
    // write fails, the chain stops before commit and an existing file at the path keeps its
    // content.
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
