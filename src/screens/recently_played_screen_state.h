// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"
#include "screens/song_list_model.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

class LocalMusicService;

/// The recently played tab: the local songs played last, newest first. The library is scanned when the
/// page is made (and again when it changes); the list follows every play from then on.
class RecentlyPlayedScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(SongListModel* songs READ songsModel CONSTANT)
    /// Stations and episodes played last, newest first: maps with "title", "artist", "songId",
    /// "artworkUrl" and "kind" ("radio" or "podcast").
    Q_PROPERTY(QVariantList online READ online NOTIFY onlineChanged)

public:
    explicit RecentlyPlayedScreenState(QObject* parent = nullptr);
    ~RecentlyPlayedScreenState() override;

    bool loading() const { return _loading; }
    SongListModel* songsModel() { return &_songs; }

    /// Plays the song of row @p index alone.
    Q_INVOKABLE void playAt(int index);
    QVariantList online() const;
    /// Plays the station or episode at @p index of the online list (an episode from where it was left).
    Q_INVOKABLE void playOnline(int index);

Q_SIGNALS:
    void onlineChanged();
    void changed();

private:
    /// Plays or a cleared history since the list was read: read it again.
    void _onHistoryChanged();
    QCoro::Task<> _loadHistory();
    /// The recent list over the library of the last scan.
    QCoro::Task<> _readRecent();
    std::unique_ptr<LocalMusicService> _scanner;
    bool _loading = true;
    bool _scanned = false;
    bool _readQueued = false;
    QList<Song> _library;
    SongListModel _songs;
    LatestRequest _scan;
    LatestRequest _read;
};
