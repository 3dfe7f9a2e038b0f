// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/playlist.h"
#include "models/song.h"
#include "platform/serial_queue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;
class PreferencesStore;

/**
 * @brief The user's playlists: held in memory, stored under "playlists", and announced by changed()
 * after every change, which is always stored first.
 *
 * The stored playlists are read once per run by loadPlaylists (at start-up, after the first screen
 * shows). A change asked for before that first read loads the stored playlists first and applies the
 * change on top of them, so the few playlists made early never replace the stored ones. When the stored
 * text cannot be read, such a change keeps a copy of it under "playlists_unreadable" before it starts
 * from an empty list, so nothing the user had is thrown away unseen.
 *
 * Changes run one at a time in the order asked.
 */
class PlaylistService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Each playlist as {id, name, count}, in list order; for lists and sheets.
    Q_PROPERTY(QVariantList playlists READ playlistsVariant NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    static PlaylistService& instance();
    static PlaylistService* create(QQmlEngine*, QJSEngine*);

    const QList<Playlist>& playlists() const { return _playlists; }
    QVariantList playlistsVariant() const;
    bool loaded() const { return _loaded; }
    /// The playlist with @p id, or none.
    std::optional<Playlist> playlistById(const QString& id) const;

    /// Reads the stored playlists, once per run. Throws FormatException, changing nothing, when the
    /// stored text is not an array of valid playlists; a later call then tries again.
    QCoro::Task<> loadPlaylists();
    /// Appends a new playlist named @p name (callers trim it and refuse blanks) holding @p songs; answers
    /// its id, the creation time in milliseconds (the next free one when two are made in the same ms).
    QCoro::Task<QString> createPlaylist(QString name, QList<Song> songs = {});
    /// Appends @p song unless the playlist already holds a song with its id. Unknown ids are ignored.
    QCoro::Task<> addSongToPlaylist(QString playlistId, Song song);
    /// Removes every song with @p songId from the playlist. Unknown playlist ids are ignored.
    QCoro::Task<> removeSongFromPlaylist(QString playlistId, int64_t songId);
    /// Renames the playlist with @p playlistId to @p name (callers trim it and refuse blanks). Unknown
    /// ids and an unchanged name save nothing.
    QCoro::Task<> renamePlaylist(QString playlistId, QString name);
    /// Moves the song at row @p from of the playlist to row @p to, the rows between shifting by one.
    /// Unknown ids, rows outside the playlist and a move onto itself save nothing.
    QCoro::Task<> moveSongInPlaylist(QString playlistId, int from, int to);
    /// Removes every playlist with @p id (saves and notifies even when none has it).
    QCoro::Task<> deletePlaylist(QString id);
    /// Replaces all playlists without uploading (a sign-in restoring the server's copy).
    QCoro::Task<> replaceAll(QList<Playlist> playlists);
    /// Removes all playlists without uploading (the reset of all data).
    QCoro::Task<> clearAll();

    /// Test hook: back to the state of a fresh run (nothing loaded, no playlists).
    void resetForTest();

Q_SIGNALS:
    void changed();

private:
    PlaylistService() = default;
    static PreferencesStore& _prefs();
    /// Reads the store into memory; throws FormatException when the text does not read.
    void _readStore();
    /// The first load made on behalf of a change (see the class comment).
    void _loadBeforeChange();
    /// Writes "playlists" and, when allowed, hands the text to the account service. False when the
    /// store refused the write.
    bool _save(bool syncCloud = true);
    /// Saves @p next as the playlists; on a refused write the previous list stays. Then notifies.
    void _commit(QList<Playlist> next, bool syncCloud = true);
    /// In turn with the other changes: @p edit changes the playlist @p playlistId in a copy of the list,
    /// which is committed when it answers true (a change that changes nothing saves nothing).
    QCoro::Task<> _editPlaylist(QString playlistId, std::function<bool(Playlist&)> edit);
    QString _newId() const;

    QList<Playlist> _playlists;
    bool _loaded = false;
    SerialQueue _changes;
};
