// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"
#include "screens/song_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

class LocalMusicService;

/// The favorites tab: three folders (songs, radio, podcasts) of the favorites matched against the songs
/// on this computer. It reloads on every change of the favorites store, keeping the open folder open.
class FavoritesScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// -1 with no folder open, else the folder's source kind: 0 songs, 1 radio, 2 podcasts.
    Q_PROPERTY(int openFolder READ openFolder NOTIFY changed)
    Q_PROPERTY(int songCount READ songCount NOTIFY changed)
    Q_PROPERTY(int radioCount READ radioCount NOTIFY changed)
    Q_PROPERTY(int podcastCount READ podcastCount NOTIFY changed)
    /// The songs of the open folder.
    Q_PROPERTY(SongListModel* shownSongs READ shownSongsModel CONSTANT)

public:
    explicit FavoritesScreenState(QObject* parent = nullptr);
    ~FavoritesScreenState() override;

    bool loading() const { return _loading; }
    int openFolder() const { return _openFolder; }
    int songCount() const { return int(_local.size()); }
    int radioCount() const { return int(_radio.size()); }
    int podcastCount() const { return int(_podcast.size()); }
    SongListModel* shownSongsModel() { return &_shown; }

    Q_INVOKABLE void selectFolder(int kind);
    Q_INVOKABLE void closeFolder();
    /// The back gesture closes an open folder (answers true) and is left alone otherwise.
    Q_INVOKABLE bool handleBack();
    /// Plays the open folder as a queue from row @p index; a station or episode that cannot be played
    /// says so in a snack bar.
    Q_INVOKABLE void playAt(int index);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _loadFavorites();
    QCoro::Task<> _playRemote(QList<Song> songs, int index);
    void _showFolder();
    const QList<Song>& _folderSongs() const;

    std::unique_ptr<LocalMusicService> _scanner;
    bool _loading = true;
    int _openFolder = -1;
    QList<Song> _local, _radio, _podcast;
    SongListModel _shown;
    LatestRequest _load;
    Lifetime _lifetime;
};
