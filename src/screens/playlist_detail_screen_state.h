// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/playlist.h"
#include "screens/song_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// One playlist's page: the playlist as the store holds it now, or, once the store no longer has it,
/// as it was when the page opened. A play queues the whole playlist.
class PlaylistDetailScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(int songCount READ songCount NOTIFY changed)
    /// "1 song", "2 songs", "0 songs".
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed)
    Q_PROPERTY(SongListModel* songs READ songsModel CONSTANT)

public:
    explicit PlaylistDetailScreenState(QObject* parent = nullptr);

    QString playlistId() const { return _opened.id; }
    /// Opens the playlist with @p id as the store holds it now.
    void setPlaylistId(const QString& id);
    QString name() const { return _shown.name; }
    int songCount() const { return int(_shown.songs.size()); }
    QString countText() const;
    bool canPlay() const { return !_shown.songs.isEmpty(); }
    SongListModel* songsModel() { return &_songs; }
    const Playlist& shown() const { return _shown; }

    /// Plays the whole playlist from its first song; nothing when it is empty.
    Q_INVOKABLE void playPlaylist();
    /// Plays the whole playlist from row @p index.
    Q_INVOKABLE void playAt(int index);
    /// Removes every entry of the song of row @p index from the playlist.
    Q_INVOKABLE void removeAt(int index);

    /// Renames the playlist to @p name, trimmed; a blank name is refused. Answers whether it was taken.
    Q_INVOKABLE bool rename(const QString& name);
    /// Moves the row @p from to row @p to (the keyboard's one step, the mouse's drop); answers whether
    /// both rows exist and differ.
    Q_INVOKABLE bool moveSong(int from, int to);

Q_SIGNALS:
    void changed();

private:
    void _refresh();
    Playlist _opened; ///< the copy the page was opened with
    Playlist _shown;
    SongListModel _songs;
};
